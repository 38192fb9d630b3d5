#include "db/dbconnection.h"

#include "system/apperror.h"
#include "db/dberror.h"
#include "settings/formatsettings.h"
#include "db/sqldialect.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <sqlite3.h>

// ---------------------------------------------------------------- connection string

ConnectionString ConnectionString::parse(const QString &cs)
{
    ConnectionString out;
    for (const QString &part : cs.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = part.left(eq).trimmed();
        const QString value = part.mid(eq + 1).trimmed();
        if (key.compare(QLatin1String("Provider"), Qt::CaseInsensitive) == 0)
            out.provider = value;
        else if (key.compare(QLatin1String("Data Source"), Qt::CaseInsensitive) == 0)
            out.dataSource = value;
    }
    // The one place that decides the engine.
    if (out.provider.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) != 0)
        throw AppError(QStringLiteral("不支持的数据库提供程序: \"%1\" (连接字符串须为 Provider=SQLite;Data Source=<文件>)")
                           .arg(out.provider));
    if (out.dataSource.isEmpty())
        throw AppError(QStringLiteral("连接字符串中没有数据源 (Data Source)"));
    return out;
}

// ---------------------------------------------------------------- connection

namespace {
QAtomicInt connectionCounter;

// How long a locked database is waited for before an operation fails.
constexpr int BusyTimeoutMs = 5000;

[[noreturn]] void raiseEngine(sqlite3 *h)
{
    const QString msg = QString::fromUtf8(sqlite3_errmsg(h));
    throw AppError(DbError::reword(sqlite3_extended_errcode(h), msg));
}

void bindValue(sqlite3 *h, sqlite3_stmt *st, int pos, const QVariant &v)
{
    int rc = SQLITE_OK;
    if (v.isNull()) {
        rc = sqlite3_bind_null(st, pos);
    } else {
        switch (v.typeId()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int(st, pos, v.toBool() ? 1 : 0);
            break;
        case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
        case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
            rc = sqlite3_bind_int64(st, pos, v.toLongLong());
            break;
        case QMetaType::Double: case QMetaType::Float:
            rc = sqlite3_bind_double(st, pos, v.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            rc = sqlite3_bind_blob(st, pos, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            QString s;
            if (v.typeId() == QMetaType::QDate)
                s = FormatSettings::formatDate(v.toDate());
            else if (v.typeId() == QMetaType::QDateTime)
                s = FormatSettings::formatDateTime(v.toDateTime());
            else
                s = v.toString();
            rc = sqlite3_bind_text16(st, pos, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
        }
        }
    }
    if (rc != SQLITE_OK)
        raiseEngine(h);
}

struct Statement
{
    sqlite3_stmt *st = nullptr;
    ~Statement() { sqlite3_finalize(st); }
};

FieldType typeFromDecl(const QByteArray &declRaw, int &size)
{
    const QByteArray decl = declRaw.toUpper();
    size = 0;
    static const QRegularExpression width(QStringLiteral(R"(\(\s*(\d+))"));
    const auto m = width.match(QString::fromLatin1(decl));
    if (decl.contains("INT"))
        return FieldType::Integer;
    if (decl.contains("CHAR") || decl.contains("CLOB") || decl.contains("TEXT")) {
        if (m.hasMatch())
            size = m.captured(1).toInt();
        return FieldType::String;
    }
    if (decl.contains("BLOB"))
        return FieldType::Blob;
    if (decl.contains("REAL") || decl.contains("FLOA") || decl.contains("DOUB") || decl.contains("NUMERIC")
        || decl.contains("DECIMAL") || decl.contains("MONEY") || decl.contains("CURRENCY"))
        return FieldType::Float;
    if (decl.contains("DATETIME") || decl.contains("TIMESTAMP"))
        return FieldType::DateTime;
    if (decl.contains("DATE"))
        return FieldType::Date;
    if (decl.contains("BOOL") || decl == "BIT")
        return FieldType::Boolean;
    return FieldType::String;
}

FieldType typeFromStorage(int storage)
{
    switch (storage) {
    case SQLITE_INTEGER: return FieldType::Integer;
    case SQLITE_FLOAT: return FieldType::Float;
    case SQLITE_BLOB: return FieldType::Blob;
    default: return FieldType::String;
    }
}

// The text after a statement holds nothing but blanks, ";" and comments.
bool onlyBlanks(QStringView rest)
{
    qsizetype i = 0;
    const qsizetype n = rest.size();
    while (i < n) {
        const QChar c = rest.at(i);
        if (c.isSpace() || c == u';') {
            ++i;
        } else if (c == u'-' && i + 1 < n && rest.at(i + 1) == u'-') {
            while (i < n && rest.at(i) != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && rest.at(i + 1) == u'*') {
            const qsizetype close = rest.indexOf(u"*/", i + 2);
            if (close < 0)
                return false;
            i = close + 2;
        } else {
            return false;
        }
    }
    return true;
}

// One call runs one statement: text after it is refused before anything runs,
// so that a second statement is never run (nor silently left out).
void requireOneStatement(QStringView rest)
{
    if (onlyBlanks(rest))
        return;
    QString shown = rest.trimmed().toString();
    if (shown.size() > 60)
        shown = shown.left(60) + QStringLiteral("…");
    throw AppError(QStringLiteral("SQL 文本只能包含一条语句，第一条语句之后的内容不予执行：%1").arg(shown));
}

inline int digit(char16_t c) { return c >= u'0' && c <= u'9' ? c - u'0' : -1; }

// "yyyy-MM-dd" at the start of s (the stored date form).
QDate fastDate(const char16_t *s, int len)
{
    if (len < 10 || s[4] != u'-' || s[7] != u'-')
        return {};
    int v[8];
    const int pos[8] = {0, 1, 2, 3, 5, 6, 8, 9};
    for (int i = 0; i < 8; ++i)
        if ((v[i] = digit(s[pos[i]])) < 0)
            return {};
    return QDate(v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], v[4] * 10 + v[5], v[6] * 10 + v[7]);
}

void addCell(RowValues::Builder &b, sqlite3_stmt *st, int c, FieldType type)
{
    const int storage = sqlite3_column_type(st, c);
    switch (storage) {
    case SQLITE_NULL:
        b.addNull();
        return;
    case SQLITE_INTEGER:
        if (type == FieldType::Float)
            b.addDouble(double(sqlite3_column_int64(st, c)));
        else if (type == FieldType::Boolean)
            b.addBool(sqlite3_column_int64(st, c) != 0);
        else if (type == FieldType::String) {
            const QString s = QString::number(sqlite3_column_int64(st, c));
            b.addText(s);
        } else
            b.addInt(sqlite3_column_int64(st, c));
        return;
    case SQLITE_FLOAT:
        if (type == FieldType::String)
            b.addText(QString::number(sqlite3_column_double(st, c), 'g', 15));
        else
            b.addDouble(sqlite3_column_double(st, c));
        return;
    case SQLITE_BLOB:
        b.addBytes(QByteArray(static_cast<const char *>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c)));
        return;
    default: {
        const auto *s = static_cast<const char16_t *>(sqlite3_column_text16(st, c));
        const int len = sqlite3_column_bytes16(st, c) / 2;
        if (type == FieldType::Date) {
            const QDate d = fastDate(s, len);
            if (d.isValid() && (len == 10 || s[10] == u' ' || s[10] == u'T')) {
                b.addDate(d);
                return;
            }
        } else if (type == FieldType::DateTime) {
            const QString text(reinterpret_cast<const QChar *>(s), len);
            QDateTime dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            if (!dt.isValid())
                dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd"));
            if (dt.isValid()) {
                b.addDateTime(dt);
                return;
            }
        } else if (type == FieldType::Float || type == FieldType::Integer) {
            // Text in a numeric column stays text (shown as stored).
        }
        b.addText(reinterpret_cast<const QChar *>(s), len);
    }
    }
}
} // namespace

struct DbConnection::Private
{
    QString connectionString;
    QString name;
    QSqlDatabase db;
    sqlite3 *handle = nullptr;
};

DbConnection::DbConnection() : p(new Private)
{
    p->name = QStringLiteral("qxdb-%1").arg(connectionCounter.fetchAndAddRelaxed(1));
}

DbConnection::~DbConnection()
{
    close();
    delete p;
}

void DbConnection::setConnectionString(const QString &cs)
{
    close();
    p->connectionString = cs;
}

QString DbConnection::connectionString() const { return p->connectionString; }

void DbConnection::open(const QString &cs)
{
    setConnectionString(cs);
    open();
}

void DbConnection::open()
{
    if (isOpen())
        return;
    const ConnectionString cs = ConnectionString::parse(p->connectionString);
    const QFileInfo fi(cs.dataSource);
    if (!fi.exists() || !fi.isFile())
        throw AppError(QStringLiteral("无法打开数据库: 文件 \"%1\" 不存在").arg(cs.dataSource));
    p->db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), p->name);
    p->db.setDatabaseName(cs.dataSource);
    p->db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
    if (!p->db.open()) {
        const QString msg = p->db.lastError().text();
        close();
        throw AppError(QStringLiteral("无法打开数据库 \"%1\": %2").arg(cs.dataSource, msg));
    }
    const QVariant h = p->db.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0) {
        close();
        throw AppError(QStringLiteral("无法打开数据库 \"%1\"").arg(cs.dataSource));
    }
    p->handle = *static_cast<sqlite3 *const *>(h.constData());
    sqlite3_busy_timeout(p->handle, BusyTimeoutMs);
}

void DbConnection::close()
{
    if (p->handle && !sqlite3_get_autocommit(p->handle))
        sqlite3_exec(p->handle, "ROLLBACK", nullptr, nullptr, nullptr);
    p->handle = nullptr;
    if (p->db.isValid()) {
        p->db.close();
        p->db = QSqlDatabase();
    }
    if (QSqlDatabase::contains(p->name))
        QSqlDatabase::removeDatabase(p->name);
}

bool DbConnection::isOpen() const { return p->handle != nullptr; }

void DbConnection::beginTransaction(TransactionMode mode)
{
    if (!isOpen())
        open();
    if (inTransaction())
        throw AppError(QStringLiteral("事务已经开始"));
    execNative(mode == TransactionMode::Immediate ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
}

void DbConnection::commit()
{
    if (!inTransaction())
        return;
    execNative(QStringLiteral("COMMIT"));
}

void DbConnection::rollback()
{
    if (p->handle && !sqlite3_get_autocommit(p->handle))
        sqlite3_exec(p->handle, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool DbConnection::inTransaction() const { return p->handle && !sqlite3_get_autocommit(p->handle); }

DataPacket DbConnection::query(const QString &sql, const QVariantList &params)
{
    if (!isOpen())
        open();
    sqlite3 *h = p->handle;
    const QString native = SqlDialect::toSqlite(sql);
    Statement s;
    const void *tail = nullptr;
    if (sqlite3_prepare16_v2(h, native.utf16(), int(native.size() * 2), &s.st, &tail) != SQLITE_OK)
        raiseEngine(h);
    if (!s.st)
        throw AppError(QStringLiteral("没有要执行的查询语句"));
    if (tail)
        requireOneStatement(QStringView(native).mid(
            (static_cast<const char *>(tail) - reinterpret_cast<const char *>(native.utf16())) / 2));
    for (int i = 0; i < params.size(); ++i)
        bindValue(h, s.st, i + 1, params.at(i));
    const int cols = sqlite3_column_count(s.st);
    QList<FieldDef> defs;
    QList<bool> typeFromFirstRow;
    for (int c = 0; c < cols; ++c) {
        FieldDef d;
        d.name = QString::fromUtf8(sqlite3_column_name(s.st, c));
        const char *decl = sqlite3_column_decltype(s.st, c);
        d.type = typeFromDecl(decl ? QByteArray(decl) : QByteArray(), d.size);
        typeFromFirstRow << !decl;
        if (const char *t = sqlite3_column_table_name(s.st, c))
            d.originTable = QString::fromUtf8(t);
        if (const char *o = sqlite3_column_origin_name(s.st, c))
            d.originColumn = QString::fromUtf8(o);
        defs << d;
    }
    DataPacket pk;
    QList<PacketRow> &rows = pk.rowsRef();
    bool first = true;
    for (;;) {
        const int rc = sqlite3_step(s.st);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            raiseEngine(h);
        if (first) {
            for (int c = 0; c < cols; ++c)
                if (typeFromFirstRow.at(c) && sqlite3_column_type(s.st, c) != SQLITE_NULL)
                    defs[c].type = typeFromStorage(sqlite3_column_type(s.st, c));
            first = false;
        }
        RowValues::Builder b(cols);
        for (int c = 0; c < cols; ++c)
            addCell(b, s.st, c, defs.at(c).type);
        PacketRow r;
        r.values = b.finish();
        rows.append(std::move(r));
    }
    if (defs.isEmpty())
        throw AppError(QStringLiteral("语句没有返回结果集"));
    pk.setFields(defs);
    return pk;
}

int DbConnection::exec(const QString &sql, const QVariantList &params)
{
    return execNative(SqlDialect::toSqlite(sql), params);
}

int DbConnection::execNative(const QString &sql, const QVariantList &params)
{
    if (!isOpen())
        open();
    sqlite3 *h = p->handle;
    // Runs the one statement of the text (blanks and comments around it aside).
    const QByteArray utf8 = sql.toUtf8();
    const char *tail = utf8.constData();
    const char *end = tail + utf8.size();
    while (tail < end) {
        Statement s;
        const char *next = nullptr;
        if (sqlite3_prepare_v2(h, tail, int(end - tail), &s.st, &next) != SQLITE_OK)
            raiseEngine(h);
        tail = next;
        if (!s.st)
            continue; // only blanks or a comment
        requireOneStatement(QString::fromUtf8(tail, end - tail));
        for (int i = 0; i < params.size(); ++i)
            bindValue(h, s.st, i + 1, params.at(i));
        int rc;
        while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            raiseEngine(h);
        return sqlite3_changes(h);
    }
    return 0;
}

QStringList DbConnection::tableNames()
{
    const DataPacket pk = query(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type IN ('table','view') AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"));
    QStringList out;
    for (const PacketRow &r : pk.rows())
        out << r.values.at(0).toString();
    return out;
}

QSqlDatabase DbConnection::database() const { return p->db; }
