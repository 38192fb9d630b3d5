#include "core/dmDataAccess.h"

#include "system/apperror.h"
#include "core/dmDataAccessBillID.h"
#include "db/transaction.h"

#include <QRegularExpression>
#include <QSet>

namespace {
const QString CRLF = QStringLiteral("\r\n");

// The module reached through frmDataAccess(): the one made last, until it goes.
TfrmDataAccess *g_module = nullptr;

// A delta value that carries rows to apply (not Null, not Empty, not an empty packet).
bool hasDelta(const QVariant &delta)
{
    if (dsIsNullOrEmpty(delta))
        return false;
    return !DataPacket::fromVariant(delta).isNull();
}

// The error of a failed save: "字段值不能为空！,不能保存!" and the like; a missing
// value also names its column ("…,不能保存!（字段：BillID）"), which the error
// carries for a window to put its caption in place of the name.
AppError saveError(const std::exception &e)
{
    const QString msg = exceptionMessage(e);
    const QString text = TfrmDataAccess::TranslateDBError(msg) + QStringLiteral(",不能保存!");
    const QString field = TfrmDataAccess::NullField(msg);
    if (field.isEmpty())
        return AppError(text);
    return AppError(text + QStringLiteral("（字段：") + field + QStringLiteral("）"), field);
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
}

TfrmDataAccess::~TfrmDataAccess()
{
    if (g_module == this)
        g_module = nullptr;
}

TfrmDataAccess *frmDataAccess() { return g_module; }

DbConnection &TfrmDataAccess::adocnConnection() { return m_connection; }
ClientDataSet *TfrmDataAccess::cdsRestore() { return m_cdsRestore; }

void TfrmDataAccess::ExecSQL(const QString &connStr, const QString &sql)
{
    try {
        m_connection.close();
        m_connection.setConnectionString(connStr);
        m_connection.open();
        {
            Transaction tr(m_connection);
            m_connection.exec(sql);
            tr.commit();
        }
        m_connection.close();
    } catch (const std::exception &e) {
        // A failed statement was rolled back when its transaction went out of scope.
        throw AppError(QStringLiteral("Error in ExecSQL:") + CRLF + sql + CRLF + exceptionMessage(e));
    }
}

void TfrmDataAccess::ExecSQLs(const QString &connStr, const QList<SqlStatement> &statements)
{
    QString current;
    try {
        m_connection.close();
        m_connection.setConnectionString(connStr);
        m_connection.open();
        m_connection.beginTransaction();
        for (const SqlStatement &s : statements) {
            current = s.sql;
            m_connection.exec(s.sql, s.params);
        }
        m_connection.commit();
        m_connection.close();
    } catch (const std::exception &e) {
        if (m_connection.isOpen())
            m_connection.rollback();
        throw AppError(QStringLiteral("Error in ExecSQL:") + CRLF + current + CRLF + exceptionMessage(e));
    }
}

void TfrmDataAccess::GetDataSet(const QString &connStr, const QString &sql, DataPacket &data)
{
    try {
        m_connection.close();
        m_connection.setConnectionString(connStr);
        data = m_connection.query(sql);
    } catch (const std::exception &e) {
        throw AppError(QStringLiteral("Error in GetDataSet") + CRLF + exceptionMessage(e) + CRLF + sql);
    }
}

void TfrmDataAccess::GetDataForUpdate(const QString &connStr, const QString &sql, DataPacket &data,
                                      const QStringList &noUpdateFields)
{
    try {
        m_connection.close();
        m_connection.setConnectionString(connStr);
        DataPacket packet = m_connection.query(sql);
        for (const QString &name : noUpdateFields) {
            const int i = packet.fieldIndex(name.trimmed());
            if (i < 0)
                throw AppError(QStringLiteral("Field '%1' not found").arg(name));
            packet.fieldsRef()[i].providerFlags = {};
        }
        data = packet;
    } catch (const std::exception &e) {
        throw AppError(QStringLiteral("Error in GetDataForUpdate ") + CRLF + exceptionMessage(e) + CRLF + sql);
    }
}

ClientDataSet *TfrmDataAccess::OpenClientDataSet(const QString &connStr, const QString &sql)
{
    DataPacket data;
    GetDataSet(connStr, sql, data);
    auto *ds = new ClientDataSet;
    ds->setData(data);
    return ds;
}

QString TfrmDataAccess::GetTableList(const QString &connStr)
{
    try {
        m_connection.close();
        m_connection.setConnectionString(connStr);
        m_connection.open();
        QStringList names;
        QSet<QString> seen;
        for (const QString &n : m_connection.tableNames()) {
            const QString key = n.toUpper();
            if (seen.contains(key))
                continue;
            seen.insert(key);
            names << n;
        }
        QStringList usable;
        for (const QString &n : names) {
            try {
                m_connection.query(QStringLiteral("Select * From  ") + n.trimmed() + QStringLiteral("   Where 1 = 2  "));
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
    billID = DrawNewBillID(*this, connStr, billClassSID);
}

bool TfrmDataAccess::ApplyDelta(const QString &connStr, const QVariant &delta, const QString &keyField,
                                const QString &tableName)
{
    Q_UNUSED(keyField);
    if (dsIsNullOrEmpty(delta))
        return false;
    // Connecting and starting the transaction report their own errors.
    m_connection.close();
    m_connection.setConnectionString(connStr);
    m_connection.open();
    Transaction tr(m_connection);
    try {
        DataSetProvider provider;
        installHooks(provider);
        if (!tableName.isEmpty()) {
            applyToTable(provider, m_connection, delta, tableName);
        } else if (hasDelta(delta)) {
            // Changes without a table would be lost while the caller merges its log.
            throw AppError(QStringLiteral("没有指定保存数据的表名"));
        }
        tr.commit();
    } catch (const std::exception &e) {
        tr.rollback();
        throw saveError(e);
    }
    return true;
}

bool TfrmDataAccess::ApplyDeltas(const QString &connStr, const QVariant &deltas, const QStringList &tableNames)
{
    if (dsIsNullOrEmpty(deltas))
        return false;
    const QVariantList list = DataPacket::isPacket(deltas) ? QVariantList{deltas} : deltas.toList();
    DbConnection conn;
    conn.open(connStr);
    Transaction tr(conn);
    try {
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
        tr.commit();
    } catch (const std::exception &e) {
        tr.rollback();
        throw saveError(e);
    }
    return true;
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
