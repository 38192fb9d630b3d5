#include "core/dmDataAccess.h"

#include "system/apperror.h"
#include "core/dmDataAccessBillID.h"
#include "core/dmSchemaShape.h"
#include "dataset/datasetloader.h"
#include "db/dberror.h"
#include "db/integritycheck.h"
#include "db/transaction.h"
#include "ui/modal.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>

namespace {
const QString CRLF = QStringLiteral("\r\n");

const QString NotRead = QStringLiteral("数据未能读取。");
const QString NotWritten = QStringLiteral("数据未能写入。");

// A failure of the database itself reaches the operator as its reason and what was
// not done; the statement that met it goes to the log only.
[[noreturn]] void raiseUnavailable(const DbUnavailable &e, const QString &sql, bool reading)
{
    qCWarning(lcDatabase).noquote() << e.reasonText() << "| statement:" << sql;
    throw e.asReading(reading).withNotDone(reading ? NotRead : NotWritten);
}

// The module reached through frmDataAccess(): the one made last, until it goes.
TfrmDataAccess *g_module = nullptr;

// A delta value that carries rows to apply (not Null, not Empty, not an empty packet).
bool hasDelta(const QVariant &delta)
{
    if (dsIsNullOrEmpty(delta))
        return false;
    return !DataPacket::fromVariant(delta).isNull();
}

// Raises the error of a failed save: "字段值不能为空！,不能保存!" and the like; a
// missing value also names its column ("…,不能保存!（字段：BillID）"), which the
// error carries for a window to put its caption in place of the name. A failure of
// the database itself keeps its kind: its reason followed by ",不能保存!".
[[noreturn]] void raiseSaveError(const std::exception &e)
{
    if (const auto *unavailable = dynamic_cast<const DbUnavailable *>(&e)) {
        qCWarning(lcDatabase).noquote() << unavailable->reasonText() << "| a save";
        // A reason that is a sentence of its own (a damaged or read-only file, what to
        // do included) is followed by what was not done, as reading and writing are.
        const QString reason = unavailable->reasonText();
        if (reason.endsWith(QStringLiteral("。")))
            throw unavailable->asReading(false).withNotDone(QStringLiteral("数据未能保存。"));
        throw unavailable->asReading(false).withText(reason + QStringLiteral(",不能保存!"));
    }
    const QString msg = exceptionMessage(e);
    const QString text = TfrmDataAccess::TranslateDBError(msg) + QStringLiteral(",不能保存!");
    const QString field = TfrmDataAccess::NullField(msg);
    if (field.isEmpty())
        throw AppError(text);
    throw AppError(text + QStringLiteral("（字段：") + field + QStringLiteral("）"), field);
}

void installHooks(DataSetProvider &provider)
{
    provider.onUpdateData = &TfrmDataAccess::AProviderUpdateData;
    provider.onUpdateError = &TfrmDataAccess::AProviderUpdateError;
}

void applyToTable(DataSetProvider &provider, DbConnection &conn, const QVariant &delta, const QString &tableName)
{
    const DataPacket packet = DataPacket::fromVariant(delta);
    if (packet.isNull())
        throw AppError(QStringLiteral("无效的数据变更包"));
    if (tableName.trimmed().isEmpty())
        throw AppError(QStringLiteral("没有指定保存数据的表名"));
    provider.setCommandText(QStringLiteral("SELECT * FROM ") + tableName + QStringLiteral(" WHERE 1=2"));
    provider.applyUpdates(conn, packet, 0);
}
} // namespace

TfrmDataAccess::TfrmDataAccess(QObject *parent) : QObject(parent), m_cdsRestore(new ClientDataSet(this))
{
    setObjectName(QStringLiteral("frmDataAccess"));
    m_cdsRestore->setObjectName(QStringLiteral("cdsRestore"));
    g_module = this;
    // A write that comes before the check of the file has ended waits for it, and
    // the clerk sees why.
    IntegrityCheck::setWaiter([](const QString &file, const std::function<bool()> &done) {
        Modal::waitUntil(QStringLiteral("正在检查数据库文件 %1 是否完好（每次启动时检查），检查完毕即继续保存，请稍候……")
                             .arg(QDir::toNativeSeparators(file)),
                         done);
    });
}

TfrmDataAccess::~TfrmDataAccess()
{
    IntegrityCheck::stopAll();
    if (g_module == this)
        g_module = nullptr;
}

TfrmDataAccess *frmDataAccess() { return g_module; }

DbConnection &TfrmDataAccess::adocnConnection() { return *m_current; }

DbConnection &TfrmDataAccess::connectionFor(const QString &connStr)
{
    auto it = m_connections.find(connStr);
    if (it == m_connections.end()) {
        auto conn = std::make_unique<DbConnection>();
        conn->setConnectionString(connStr);
        conn->open(); // a string that cannot be opened is not kept
        // The whole file is checked once per run, in the background: its first
        // write waits for the verdict, and a damaged file is written no more.
        IntegrityCheck::start(conn->fileName(), DbConnection::busyTimeout());
        it = m_connections.emplace(connStr, std::move(conn)).first;
    }
    DbConnection &conn = *it->second;
    m_current = &conn;
    const int connects = conn.connects();
    conn.open();
    // Every operation starts without a transaction, as on a fresh connection.
    conn.rollback();
    // The file was replaced while the program ran (connected anew): it must be of
    // the program's shape again before anything is read from it or written to it.
    if (conn.connects() != connects) {
        try {
            RequireDatabaseShape(conn);
        } catch (const DbUnavailable &) {
            conn.close();
            throw;
        } catch (const std::exception &e) {
            const QString file = conn.fileName();
            conn.close();
            throw DbUnavailable(DbUnavailable::Reason::CannotOpen, file, QString()).withReason(exceptionMessage(e));
        }
    }
    return conn;
}
ClientDataSet *TfrmDataAccess::cdsRestore() { return m_cdsRestore; }

void TfrmDataAccess::ExecSQL(const QString &connStr, const QString &sql)
{
    try {
        DbConnection &conn = connectionFor(connStr);
        Transaction tr(conn);
        conn.exec(sql);
        tr.commit();
    } catch (const DbUnavailable &e) {
        raiseUnavailable(e, sql, false);
    } catch (const std::exception &e) {
        // A failed statement was rolled back when its transaction went out of scope.
        throw AppError(QStringLiteral("Error in ExecSQL:") + CRLF + sql + CRLF + exceptionMessage(e));
    }
}

void TfrmDataAccess::ExecSQLs(const QString &connStr, const QList<SqlStatement> &statements)
{
    QString current;
    try {
        DbConnection &conn = connectionFor(connStr);
        Transaction tr(conn);
        for (const SqlStatement &s : statements) {
            current = s.sql;
            conn.exec(s.sql, s.params);
        }
        tr.commit();
    } catch (const DbUnavailable &e) {
        raiseUnavailable(e, current, false);
    } catch (const std::exception &e) {
        // Every statement was rolled back when the transaction went out of scope.
        throw AppError(QStringLiteral("Error in ExecSQL:") + CRLF + current + CRLF + exceptionMessage(e));
    }
}

void TfrmDataAccess::GetDataSet(const QString &connStr, const QString &sql, DataPacket &data)
{
    try {
        data = connectionFor(connStr).query(sql);
    } catch (const DbUnavailable &e) {
        raiseUnavailable(e, sql, true);
    } catch (const std::exception &e) {
        throw AppError(QStringLiteral("Error in GetDataSet") + CRLF + exceptionMessage(e) + CRLF + sql);
    }
}

void TfrmDataAccess::GetDataForUpdate(const QString &connStr, const QString &sql, DataPacket &data,
                                      const QStringList &noUpdateFields)
{
    try {
        DataPacket packet = connectionFor(connStr).query(sql);
        for (const QString &name : noUpdateFields) {
            const int i = packet.fieldIndex(name.trimmed());
            if (i < 0)
                throw AppError(QStringLiteral("Field '%1' not found").arg(name));
            packet.fieldsRef()[i].providerFlags = {};
        }
        data = packet;
    } catch (const DbUnavailable &e) {
        raiseUnavailable(e, sql, true);
    } catch (const std::exception &e) {
        throw AppError(QStringLiteral("Error in GetDataForUpdate ") + CRLF + exceptionMessage(e) + CRLF + sql);
    }
}

ClientDataSet *TfrmDataAccess::OpenClientDataSet(const QString &connStr, const QString &sql)
{
    auto ds = std::make_unique<ClientDataSet>();
    loadDataSet(connStr, sql, *ds, false);
    return ds.release();
}

void TfrmDataAccess::ReloadClientDataSet(const QString &connStr, const QString &sql, ClientDataSet &dataSet)
{
    loadDataSet(connStr, sql, dataSet, true);
}

void TfrmDataAccess::loadDataSet(const QString &connStr, const QString &sql, ClientDataSet &dataSet, bool replacing)
{
    // GetDataSet's rows go straight into the dataset, without a packet in between.
    try {
        DataSetLoader loader(dataSet, replacing);
        connectionFor(connStr).query(sql, {}, loader);
        loader.finish();
    } catch (const DbUnavailable &e) {
        raiseUnavailable(e, sql, true);
    } catch (const std::exception &e) {
        throw AppError(QStringLiteral("Error in GetDataSet") + CRLF + exceptionMessage(e) + CRLF + sql);
    }
}

QString TfrmDataAccess::GetTableList(const QString &connStr)
{
    try {
        DbConnection &conn = connectionFor(connStr);
        QStringList names;
        QSet<QString> seen;
        for (const QString &n : conn.tableNames()) {
            const QString key = n.toUpper();
            if (seen.contains(key))
                continue;
            seen.insert(key);
            names << n;
        }
        QStringList usable;
        for (const QString &n : names) {
            try {
                conn.query(QStringLiteral("Select * From  ") + n.trimmed() + QStringLiteral("   Where 1 = 2  "));
                usable << n;
            } catch (const std::exception &) {
                // a table or view that cannot be queried is left out
            }
        }
        return usable.join(QLatin1Char(','));
    } catch (const std::exception &) {
        return {};
    }
}

void TfrmDataAccess::NewBillID(const QString &connStr, const QString &billClassSID, QString &billID)
{
    BillIDAccess access;
    access.openQuery = [this, &connStr](const QString &sql) {
        return std::unique_ptr<ClientDataSet>(OpenClientDataSet(connStr, sql));
    };
    access.connection = [this, &connStr]() -> DbConnection & { return connectionFor(connStr); };
    billID = DrawNewBillID(access, billClassSID);
}

bool TfrmDataAccess::ApplyDelta(const QString &connStr, const QVariant &delta, const QString &keyField,
                                const QString &tableName)
{
    Q_UNUSED(keyField);
    if (dsIsNullOrEmpty(delta))
        return false;
    // Connecting and starting the transaction report their own errors.
    DbConnection &conn = connectionFor(connStr);
    Transaction tr(conn);
    try {
        DataSetProvider provider;
        installHooks(provider);
        if (!tableName.isEmpty()) {
            applyToTable(provider, conn, delta, tableName);
        } else if (hasDelta(delta)) {
            // Changes without a table would be lost while the caller merges its log.
            throw AppError(QStringLiteral("没有指定保存数据的表名"));
        }
        tr.commit();
    } catch (const std::exception &e) {
        tr.rollback();
        raiseSaveError(e);
    }
    return true;
}

bool TfrmDataAccess::ApplyDeltas(const QString &connStr, const QVariant &deltas, const QStringList &tableNames)
{
    return ApplyDeltas(connStr, deltas, tableNames, {});
}

bool TfrmDataAccess::ApplyDeltas(const QString &connStr, const QVariant &deltas, const QStringList &tableNames,
                                 const std::function<void(DbConnection &)> &before)
{
    if (dsIsNullOrEmpty(deltas))
        return false;
    if (!before) {
        const QVariantList list = DataPacket::isPacket(deltas) ? QVariantList{deltas} : deltas.toList();
        DbConnection &conn = connectionFor(connStr);
        Transaction tr(conn);
        try {
            applyAll(conn, list, tableNames);
            tr.commit();
        } catch (const std::exception &e) {
            tr.rollback();
            raiseSaveError(e);
        }
        return true;
    }
    ApplyDeltasLocked(
        connStr,
        [&](DbConnection &conn) {
            before(conn);
            return deltas;
        },
        tableNames);
    return true;
}

bool TfrmDataAccess::ApplyDeltasLocked(const QString &connStr, const std::function<QVariant(DbConnection &)> &deltas,
                                       const QStringList &tableNames, const std::function<void(DbConnection &)> &after)
{
    DbConnection &conn = connectionFor(connStr);
    bool applied = false;
    try {
        // Waiting for another program's lock ends like any refused save.
        Transaction tr(conn, TransactionMode::Immediate);
        try {
            const QVariant all = deltas ? deltas(conn) : QVariant();
            if (!dsIsNullOrEmpty(all)) {
                applyAll(conn, DataPacket::isPacket(all) ? QVariantList{all} : all.toList(), tableNames);
                applied = true;
            }
            if (after)
                after(conn);
            tr.commit();
        } catch (...) {
            tr.rollback();
            throw;
        }
    } catch (const SaveRefusal &) {
        throw;
    } catch (const std::exception &e) {
        raiseSaveError(e);
    }
    return applied;
}

void TfrmDataAccess::applyAll(DbConnection &conn, const QVariantList &list, const QStringList &tableNames)
{
    DataSetProvider provider;
    installHooks(provider);
    for (int i = 0; i < list.size(); ++i) {
        const QVariant &el = list.at(i);
        if (dsIsNullOrEmpty(el))
            continue;
        if (i >= tableNames.size())
            throw AppError(QStringLiteral("没有指定第 %1 个数据集保存数据的表名").arg(i + 1));
        applyToTable(provider, conn, el, tableNames.at(i));
    }
}

void TfrmDataAccess::AProviderUpdateData(const QString &commandText, DataPacket &delta)
{
    if (!commandText.toUpper().contains(QStringLiteral("PIAOJU")))
        return;
    QList<FieldDef> &fields = delta.fieldsRef();
    for (FieldDef &f : fields)
        if (f.providerFlags)
            f.providerFlags = pfInUpdate;
    const int key = delta.fieldIndex(QStringLiteral("BillID"));
    if (key < 0)
        throw AppError(QStringLiteral("Field 'BillID' not found"));
    fields[key].providerFlags = pfInUpdate | pfInWhere;
}

void TfrmDataAccess::AProviderUpdateError(const QString &message, UpdateErrorResponse &response)
{
    if (message.contains(QStringLiteral("缺少 SET 关键字")) || message.contains(QStringLiteral("missing SET keyword")))
        response = UpdateErrorResponse::Skip;
    else
        response = UpdateErrorResponse::Abort;
}

QString TfrmDataAccess::NullField(const QString &msg)
{
    static const QRegularExpression re(QStringLiteral("字段\\s*(\\S+)\\s*的值不能为 NULL"));
    const QRegularExpressionMatch m = re.match(msg);
    if (!m.hasMatch())
        return {};
    const QString column = m.captured(1);
    return column.mid(column.lastIndexOf(QLatin1Char('.')) + 1);
}

QString TfrmDataAccess::TranslateDBError(const QString &msg)
{
    const QString m = msg.trimmed();
    if (m.contains(QStringLiteral("NULL")))
        return QStringLiteral("字段值不能为空！");
    if (m.contains(QStringLiteral("重复键")))
        return QStringLiteral("字段值不能重复！");
    return m;
}
