#include "db/dbconnection.h"

#include "system/apperror.h"
#include "db/dberror.h"
#include "db/integritycheck.h"
#include "settings/formatsettings.h"
#include "db/sqldialect.h"

#include "dataset/rowvalues_p.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QVarLengthArray>
#include <sqlite3.h>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include <atomic>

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

// How long a locked database is waited for before an operation fails (setBusyTimeout).
std::atomic<int> busyTimeoutMs{DbConnection::DefaultBusyTimeoutMs};

// Database files found damaged (or no database at all) since the program started,
// with the engine's words and code: nothing more is written to them until it is
// started again, so that the damage is not spread.
struct Damage
{
    QString message;
    int code = 0;
};
QMutex damagedLock;
QHash<QString, Damage> damagedFiles;
std::atomic<int> damagedCount{0};

QString fileOf(sqlite3 *h)
{
    const char *f = h ? sqlite3_db_filename(h, "main") : nullptr;
    return f ? QString::fromUtf8(f) : QString();
}

void rememberDamage(const QString &file, const QString &message, int code)
{
    if (file.isEmpty())
        return;
    QMutexLocker locker(&damagedLock);
    if (!damagedFiles.contains(file)) {
        damagedFiles.insert(file, {message, code});
        damagedCount.fetch_add(1);
    }
}

bool damageOf(const QString &file, Damage *damage = nullptr)
{
    if (damagedCount.load(std::memory_order_relaxed) == 0 || file.isEmpty())
        return false;
    QMutexLocker locker(&damagedLock);
    const auto it = damagedFiles.constFind(file);
    if (it == damagedFiles.constEnd())
        return false;
    if (damage)
        *damage = it.value();
    return true;
}

// An engine failure: a failure of the database itself (DbUnavailable, a damaged file
// marked as such) or of the statement (AppError with the engine's reworded text).
[[noreturn]] void raiseCode(sqlite3 *h, int code, const QString &msg)
{
    DbUnavailable::Reason reason;
    if (DbUnavailable::reasonOf(code, reason)) {
        const QString file = fileOf(h);
        if (reason == DbUnavailable::Reason::Damaged)
            rememberDamage(file, msg, code);
        throw DbUnavailable(reason, file, msg, code);
    }
    throw AppError(DbError::reword(code, msg));
}

[[noreturn]] void raiseEngine(sqlite3 *h)
{
    raiseCode(h, sqlite3_extended_errcode(h), QString::fromUtf8(sqlite3_errmsg(h)));
}

// PRAGMA quick_check of the whole file on the connection: a damaged file is
// remembered and raised as such; what the check found goes to the log.
void quickCheck(sqlite3 *h)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(h, "PRAGMA quick_check", -1, &st, nullptr) != SQLITE_OK)
        raiseEngine(h);
    QStringList found;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        found << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        raiseEngine(h);
    if (found.size() == 1 && found.first().compare(QLatin1String("ok"), Qt::CaseInsensitive) == 0)
        return;
    qCWarning(lcDatabase).noquote() << "quick_check of" << fileOf(h) << "found:" << found.mid(0, 20).join(QLatin1String("; "));
    raiseCode(h, SQLITE_CORRUPT, QString::fromUtf8(sqlite3_errstr(SQLITE_CORRUPT)));
}

// Before the first write to the file: the check of the whole file begun at the start
// is waited for (through the waiter with mayShowWait); one not begun, or one that
// could not read the file, is made here, outside any transaction. Damage it finds
// is remembered (and refused by the write itself).
void awaitCheck(sqlite3 *h, bool mayShowWait)
{
    using IntegrityCheck::Verdict;
    const QString file = fileOf(h);
    if (IntegrityCheck::verdict(file) == Verdict::Intact || IntegrityCheck::verdict(file) == Verdict::None)
        return;
    // Only a write that waited for the check fails for the lock the check met; a
    // lock met before this write came (at the start, long let go since) is looked
    // at again by the check this write makes itself.
    const bool waited = IntegrityCheck::verdict(file) == Verdict::Running;
    IntegrityCheck::wait(file, mayShowWait);
    Damage d;
    if (IntegrityCheck::takeBusy(file, &d.message, &d.code) && waited)
        raiseCode(h, d.code, d.message);
    Verdict verdict = IntegrityCheck::verdict(file, &d.message, &d.code);
    if (verdict == Verdict::Running && !IntegrityCheck::claim(file)) { // begun meanwhile
        IntegrityCheck::wait(file, false);
        verdict = IntegrityCheck::verdict(file, &d.message, &d.code);
    }
    if (verdict == Verdict::Damaged) {
        rememberDamage(file, d.message, d.code);
    } else if (verdict != Verdict::Intact && sqlite3_get_autocommit(h)) {
        try {
            quickCheck(h);
        } catch (const DbUnavailable &e) {
            IntegrityCheck::settle(file, false);
            if (e.reason() != DbUnavailable::Reason::Damaged)
                throw;
            return;
        }
        IntegrityCheck::settle(file, true);
    }
}

// Raises the refusal of a write to a damaged file (the start's check waited for first).
void refuseWriteIfDamaged(sqlite3 *h, bool mayShowWait = false)
{
    awaitCheck(h, mayShowWait);
    const QString file = fileOf(h);
    Damage damage;
    if (damageOf(file, &damage))
        throw DbUnavailable(DbUnavailable::Reason::Damaged, file, damage.message, damage.code);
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

inline int digit(char c) { return c >= '0' && c <= '9' ? c - '0' : -1; }

// "yyyy-MM-dd" at the start of s (the stored date form).
QDate fastDate(const char *s, int len)
{
    if (len < 10 || s[4] != '-' || s[7] != '-')
        return {};
    int v[8];
    const int pos[8] = {0, 1, 2, 3, 5, 6, 8, 9};
    for (int i = 0; i < 8; ++i)
        if ((v[i] = digit(s[pos[i]])) < 0)
            return {};
    return QDate(v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], v[4] * 10 + v[5], v[6] * 10 + v[7]);
}

// One value of the current row, read as the database holds it (texts as UTF-8). The
// cell is taken once (sqlite3_column_value) and read through the value routines: each
// sqlite3_column_* call looks the column up and checks the statement again. The value
// is read on the connection's own thread only, as the statement is.
void addCell(RowValues::Builder &b, sqlite3_stmt *st, int c, FieldType type)
{
    sqlite3_value *v = sqlite3_column_value(st, c);
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        b.addNull();
        return;
    case SQLITE_INTEGER: {
        const qint64 i = sqlite3_value_int64(v);
        if (type == FieldType::Float)
            b.addDouble(double(i));
        else if (type == FieldType::Boolean)
            b.addBool(i != 0);
        else if (type == FieldType::String)
            b.addText(QString::number(i));
        else
            b.addInt(i);
        return;
    }
    case SQLITE_FLOAT:
        if (type == FieldType::String)
            b.addText(QString::number(sqlite3_value_double(v), 'g', 15));
        else
            b.addDouble(sqlite3_value_double(v));
        return;
    case SQLITE_BLOB: {
        const void *blob = sqlite3_value_blob(v);
        b.addBytes(static_cast<const char *>(blob), sqlite3_value_bytes(v));
        return;
    }
    default: {
        const auto *s = reinterpret_cast<const char *>(sqlite3_value_text(v));
        const int len = sqlite3_value_bytes(v);
        if (type == FieldType::Date) {
            const QDate d = fastDate(s, len);
            if (d.isValid() && (len == 10 || s[10] == ' ' || s[10] == 'T')) {
                b.addDate(d);
                return;
            }
        } else if (type == FieldType::DateTime) {
            const QString text = QString::fromUtf8(s, len);
            QDateTime dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            if (!dt.isValid())
                dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd"));
            if (dt.isValid()) {
                b.addDateTime(dt);
                return;
            }
        }
        // Text in a column of another type stays text (shown as stored).
        b.addUtf8(s, len);
    }
    }
}

// The result's fields from a statement (valid once it has been stepped); fromFirstRow
// marks computed columns, whose type the first row's values give.
void describe(sqlite3_stmt *st, QList<FieldDef> &defs, QList<bool> &fromFirstRow)
{
    defs.clear();
    fromFirstRow.clear();
    const int cols = sqlite3_column_count(st);
    for (int c = 0; c < cols; ++c) {
        FieldDef d;
        d.name = QString::fromUtf8(sqlite3_column_name(st, c));
        const char *decl = sqlite3_column_decltype(st, c);
        d.type = typeFromDecl(decl ? QByteArray(decl) : QByteArray(), d.size);
        fromFirstRow << !decl;
        if (const char *t = sqlite3_column_table_name(st, c))
            d.originTable = QString::fromUtf8(t);
        if (const char *o = sqlite3_column_origin_name(st, c))
            d.originColumn = QString::fromUtf8(o);
        defs << d;
    }
}

// A prepared statement kept for reuse, with the description of its result.
struct CachedStatement
{
    sqlite3_stmt *st = nullptr;
    quint64 lastUse = 0;
    bool busy = false;           // in use by a running call
    int describedAt = -1;        // re-preparation count the description was made at
    QList<FieldDef> defs;
    QList<bool> fromFirstRow;
};

// How many prepared statements a connection keeps.
constexpr int KeptStatements = 48;

// A statement for the length of one call: a kept one is reset (so that it holds no lock
// and no parameters) when the call ends, any other is finalized.
struct StatementUse
{
    sqlite3_stmt *st = nullptr;
    CachedStatement *kept = nullptr;
    StatementUse() = default;
    StatementUse(const StatementUse &) = delete;
    StatementUse &operator=(const StatementUse &) = delete;
    ~StatementUse()
    {
        if (!st)
            return;
        if (kept) {
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
            kept->busy = false;
        } else {
            sqlite3_finalize(st);
        }
    }
};

bool blank(const char *s, const char *end)
{
    for (; s < end; ++s)
        if (*s != ' ' && *s != '\t' && *s != '\r' && *s != '\n')
            return false;
    return true;
}

// The file a connection is made to, to tell when it has been replaced.
struct FileId
{
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileId &o) const { return exists == o.exists && device == o.device && inode == o.inode; }
};

FileId fileId(const QByteArray &path)
{
    FileId id;
#ifdef Q_OS_UNIX
    struct stat st;
    if (::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode)) {
        id.exists = true;
        id.device = quint64(st.st_dev);
        id.inode = quint64(st.st_ino);
    }
#else
    const QFileInfo fi(QFile::decodeName(path));
    id.exists = fi.exists() && fi.isFile();
#endif
    return id;
}

class PacketSink : public RowSink
{
public:
    DataPacket packet;
    void begin(const QList<FieldDef> &fields) override { packet.setFields(fields); }
    void addRow(RowValues &&values) override
    {
        PacketRow r;
        r.values = std::move(values);
        packet.rowsRef().append(std::move(r));
    }
};
} // namespace

struct DbConnection::Private
{
    QString connectionString;
    QString name;
    QSqlDatabase db;
    sqlite3 *handle = nullptr;
    QByteArray file;   // the database file, as the system names it
    FileId opened;     // that file when it was opened
    QHash<QString, CachedStatement *> kept;
    quint64 uses = 0;
    int busyMs = -1;   // the busy time-out the handle was given
    int connects = 0;  // connections made (connected())

    // Gives the handle the busy time-out in force when it differs from its own.
    void applyBusyTimeout();
    // The first statement of sql, prepared or taken from the kept ones. rest receives
    // what follows it when that is more than blanks (further statements, comments).
    void acquire(const QString &sql, bool translate, StatementUse &use);
    void dropStatements();
};

void DbConnection::Private::applyBusyTimeout()
{
    const int ms = busyTimeoutMs.load(std::memory_order_relaxed);
    if (handle && ms != busyMs) {
        sqlite3_busy_timeout(handle, ms);
        busyMs = ms;
    }
}

void DbConnection::Private::acquire(const QString &sql, bool translate, StatementUse &use)
{
    applyBusyTimeout();
    QString key;
    key.reserve(sql.size() + 1);
    key.append(translate ? QLatin1Char('T') : QLatin1Char('N'));
    key.append(sql);
    const auto found = kept.constFind(key);
    if (found != kept.constEnd() && !found.value()->busy) {
        CachedStatement *c = found.value();
        c->busy = true;
        c->lastUse = ++uses;
        use.st = c->st;
        use.kept = c;
        return;
    }
    const QByteArray utf8 = (translate ? SqlDialect::toSqlite(sql) : sql).toUtf8();
    const char *tail = nullptr;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v3(handle, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &st, &tail)
        != SQLITE_OK)
        raiseEngine(handle);
    const char *end = utf8.constData() + utf8.size();
    if (tail && !blank(tail, end)) {
        // One call runs one statement: text after it (but blanks, ";" and comments)
        // is refused before anything runs.
        const QString restText = QString::fromUtf8(tail, qsizetype(end - tail));
        if (!SqlDialect::onlyBlanks(restText)) {
            sqlite3_finalize(st);
            SqlDialect::requireOneStatement(restText);
        }
    }
    use.st = st;
    if (!st || found != kept.constEnd())
        return;
    if (kept.size() >= KeptStatements) {
        // The least recently used idle statement makes room.
        auto victim = kept.end();
        for (auto it = kept.begin(); it != kept.end(); ++it)
            if (!it.value()->busy && (victim == kept.end() || it.value()->lastUse < victim.value()->lastUse))
                victim = it;
        if (victim == kept.end())
            return;
        sqlite3_finalize(victim.value()->st);
        delete victim.value();
        kept.erase(victim);
    }
    auto *c = new CachedStatement;
    c->st = st;
    c->busy = true;
    c->lastUse = ++uses;
    kept.insert(key, c);
    use.kept = c;
}

void DbConnection::Private::dropStatements()
{
    for (CachedStatement *c : std::as_const(kept)) {
        sqlite3_finalize(c->st);
        delete c;
    }
    kept.clear();
}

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
    if (isOpen()) {
        if (fileId(p->file) == p->opened) {
            p->applyBusyTimeout();
            return;
        }
        close(); // the file was removed or replaced: connect to what is there now
    }
    const ConnectionString cs = ConnectionString::parse(p->connectionString);
    if (const QString why = DbError::unopenable(cs.dataSource); !why.isEmpty())
        throw AppError(why);
    p->file = QFile::encodeName(cs.dataSource);
    p->opened = fileId(p->file);
    p->db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), p->name);
    p->db.setDatabaseName(cs.dataSource);
    p->db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeout()));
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
    ++p->connects;
    p->busyMs = -1;
    p->applyBusyTimeout();
}

void DbConnection::close()
{
    p->dropStatements();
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
int DbConnection::connects() const { return p->connects; }

void DbConnection::beginTransaction(TransactionMode mode)
{
    if (!isOpen())
        open();
    if (inTransaction())
        throw AppError(QStringLiteral("事务已经开始"));
    // A write waits for the check of the file before it holds any lock.
    awaitCheck(p->handle, true);
    execNative(mode == TransactionMode::Immediate ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
}

void DbConnection::commit()
{
    if (!inTransaction())
        return;
    // What a transaction wrote before its file was found damaged is not kept.
    if (sqlite3_txn_state(p->handle, nullptr) == SQLITE_TXN_WRITE) {
        try {
            refuseWriteIfDamaged(p->handle);
        } catch (...) {
            rollback();
            throw;
        }
    }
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
    PacketSink sink;
    query(sql, params, sink);
    return sink.packet;
}

void DbConnection::query(const QString &sql, const QVariantList &params, RowSink &sink)
{
    if (!isOpen())
        open();
    sqlite3 *h = p->handle;
    StatementUse s;
    p->acquire(sql, true, s);
    if (!s.st)
        throw AppError(QStringLiteral("没有要执行的查询语句"));
    if (!sqlite3_stmt_readonly(s.st))
        refuseWriteIfDamaged(h);
    for (int i = 0; i < params.size(); ++i)
        bindValue(h, s.st, i + 1, params.at(i));
    int rc = sqlite3_step(s.st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        raiseEngine(h);
    // The result's description, made once per preparation of a kept statement (after
    // the first step, which prepares it anew when the schema changed).
    QList<FieldDef> defs;
    QList<bool> fromFirstRow;
    const int prepared = sqlite3_stmt_status(s.st, SQLITE_STMTSTATUS_REPREPARE, 0);
    if (s.kept && s.kept->describedAt == prepared) {
        defs = s.kept->defs;
        fromFirstRow = s.kept->fromFirstRow;
    } else {
        describe(s.st, defs, fromFirstRow);
        if (s.kept) {
            s.kept->defs = defs;
            s.kept->fromFirstRow = fromFirstRow;
            s.kept->describedAt = prepared;
        }
    }
    const int cols = int(defs.size());
    if (cols == 0)
        throw AppError(QStringLiteral("语句没有返回结果集"));
    if (rc == SQLITE_ROW)
        for (int c = 0; c < cols; ++c)
            if (fromFirstRow.at(c) && sqlite3_column_type(s.st, c) != SQLITE_NULL)
                defs[c].type = typeFromStorage(sqlite3_column_type(s.st, c));
    QVarLengthArray<FieldType, 80> types(cols);
    for (int c = 0; c < cols; ++c)
        types[c] = defs.at(c).type;
    auto *layout = new rowstore::RowLayout(defs);
    RowValues::Builder b(cols, layout); // holds the layout from here on
    sink.begin(defs);
    while (rc == SQLITE_ROW) {
        for (int c = 0; c < cols; ++c)
            addCell(b, s.st, c, types[c]);
        sink.addRow(b.finish());
        rc = sqlite3_step(s.st);
    }
    if (rc != SQLITE_DONE)
        raiseEngine(h);
    layout->freeze();
}

int DbConnection::exec(const QString &sql, const QVariantList &params)
{
    return run(sql, true, params);
}

int DbConnection::execNative(const QString &sql, const QVariantList &params)
{
    return run(sql, false, params);
}

int DbConnection::run(const QString &sql, bool translate, const QVariantList &params)
{
    if (!isOpen())
        open();
    sqlite3 *h = p->handle;
    // Runs the one statement of the text (blanks and comments around it aside);
    // acquiring it refused any further statement.
    StatementUse s;
    p->acquire(sql, translate, s);
    if (!s.st)
        return 0; // only blanks or a comment
    if (!sqlite3_stmt_readonly(s.st))
        refuseWriteIfDamaged(h, sqlite3_get_autocommit(h) != 0);
    for (int i = 0; i < params.size(); ++i)
        bindValue(h, s.st, i + 1, params.at(i));
    int rc;
    while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        raiseEngine(h);
    return sqlite3_changes(h);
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

QString DbConnection::fileName() const { return fileOf(p->handle); }

void DbConnection::requireIntact()
{
    if (!isOpen())
        open();
    quickCheck(p->handle);
}

void DbConnection::raise(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    const QString msg = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    if (ok && code != 0)
        raiseCode(p->handle, code, msg);
    throw AppError(msg);
}

QSqlDatabase DbConnection::database() const
{
    p->applyBusyTimeout();
    return p->db;
}

void DbConnection::setBusyTimeout(int ms)
{
    busyTimeoutMs.store(ms > 0 ? ms : DefaultBusyTimeoutMs, std::memory_order_relaxed);
}

int DbConnection::busyTimeout() { return busyTimeoutMs.load(std::memory_order_relaxed); }
