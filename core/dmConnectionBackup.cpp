#include "core/dmConnectionBackup.h"

#include "core/QXPubFunc.h"
#include "core/SelectDirectoryFrm.h"
#include "core/dmConnection.h"
#include "core/dmDataAccess.h"
#include "core/MainFrm.h"
#include "core/uPubVar.h"
#include "db/dbconnection.h"
#include "db/resolver.h"
#include "system/apperror.h"
#include "system/clock.h"
#include "ui/msgbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <memory>

namespace {

const QString SectionBackupPath = QStringLiteral("BackupPath");
const QString KeyBackupPathDirectory = QStringLiteral("BackupPathDirectory");

// Backups hold operators' and payment passwords: the day folder and its files
// are the owner's alone.
constexpr QFile::Permissions OwnerFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions OwnerFile = QFile::ReadOwner | QFile::WriteOwner;

// Lets the window repaint what was just shown; input waits until the work is done.
void processPaint() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

// The hourglass cursor for the length of a scope.
struct WaitCursor
{
    bool shown = false;
    WaitCursor()
    {
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            shown = true;
        }
    }
    ~WaitCursor()
    {
        if (shown)
            QGuiApplication::restoreOverrideCursor();
    }
};

// The day folder, made (or kept) readable by the owner only.
bool makeDayFolder(const QString &folder)
{
    const QFileInfo fi(folder);
    if (fi.isDir()) {
        // A second backup of the day: closed again. A file system without modes keeps its own.
        QFile::setPermissions(folder, OwnerFolder);
        return true;
    }
    if (fi.exists())
        return false;
    return QDir().mkdir(folder, OwnerFolder);
}

QString quoteIdentifier(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// The table's name as the database spells it, when it is a table (not a view)
// that the data layer lists; empty otherwise.
QString restorableTable(const QString &name, DbConnection &conn)
{
    const QString wanted = name.trimmed();
    if (wanted.isEmpty())
        return {};
    QString table;
    for (const QString &t : frmDataAccess()->GetTableList(DBConnectionString).split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (t.compare(wanted, Qt::CaseInsensitive) == 0)
            table = t;
    if (table.isEmpty())
        return {};
    conn.open(DBConnectionString);
    for (const QString &v : conn.database().tables(QSql::Views))
        if (v.compare(table, Qt::CaseInsensitive) == 0)
            return {};
    return table;
}

} // namespace

QString DefaultBackupFolder() { return QDir::homePath(); }

QString BackupDayFolder(const QString &Chosen, const QDate &Day)
{
    QString base = Chosen;
    // A drive root ("D:\") loses its separator so the day folder is "D:\yyyymmdd".
    static const QRegularExpression driveRoot(QStringLiteral(R"(^[A-Za-z]:[\\/]$)"));
    if (driveRoot.match(base.trimmed()).hasMatch())
        base = base.trimmed().left(2);
    const bool endsWithSeparator = base.endsWith(QLatin1Char('/'))
#ifdef Q_OS_WIN
                                   || base.endsWith(QLatin1Char('\\'))
#endif
        ;
    if (!endsWithSeparator)
        base += QLatin1Char('/');
    return base + Day.toString(QStringLiteral("yyyyMMdd"));
}

bool BackupDatabase(bool ShowResult)
{
    // 1. The folder of the last backup, or the default.
    QString start = ReadIniString(SectionBackupPath, KeyBackupPathDirectory);
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = DefaultBackupFolder();

    // 2., 3.
    QString chosen;
    {
        TfrmSelectDirectory dlg;
        dlg.SetTreePath(start);
        dlg.SelectPath(chosen);
    }
    if (chosen.isEmpty())
        return false;

    // 4.
    WriteIniString(SectionBackupPath, KeyBackupPathDirectory, chosen);

    // 5.
    const QDate today = Clock::today();
    const QString day = today.toString(QStringLiteral("yyyyMMdd"));
    const QString dayFolder = BackupDayFolder(chosen, today);
    if (!makeDayFolder(dayFolder))
        throw AppError(QStringLiteral("Cannot create ") + QDir::toNativeSeparators(dayFolder));
    const QString filePrefix = dayFolder + QLatin1Char('/') + day + QLatin1Char('_');

    // 6.
    TfrmMain *mainWindow = frmMain();
    auto notice = [mainWindow](const QString &text) {
        if (mainWindow)
            mainWindow->setNoticeText(text);
    };
    const QString oldNotice = mainWindow ? mainWindow->noticeText() : QString();
    if (mainWindow)
        mainWindow->setNoticeLabelVisible(false);
    notice(QStringLiteral("正在连接数据库......！"));
    processPaint();

    try {
        notice(QStringLiteral("准备导出数据......！"));
        // 7.
        if (!frmDataAccess())
            throw AppError(QStringLiteral("数据访问模块未创建"));
        const QStringList tables =
            frmDataAccess()->GetTableList(DBConnectionString).split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (tables.isEmpty())
            throw AppError(QStringLiteral("未能取得数据库中的表"));
        // 8.
        for (const QString &table : tables) {
            notice(QStringLiteral("正在备份: ") + table + QStringLiteral(" 数据..."));
            processPaint();
            std::unique_ptr<ClientDataSet> ds(OpenQuery(QStringLiteral("Select * From ") + table));
            const QString file = filePrefix + table + QStringLiteral(".cds");
            ds->saveToFile(file);
            QFile::setPermissions(file, OwnerFile);
            ds->close();
        }
        // 9.
        notice(oldNotice);
        if (mainWindow && oldNotice.isEmpty())
            mainWindow->setNoticeLabelVisible(true);
        // 10.
        if (ShowResult)
            MsgBox::plain(mainWindow, QStringLiteral("      数据备份成功！   "));
    } catch (const std::exception &e) {
        throw AppError(QStringLiteral("数据导出失败！") + exceptionMessage(e));
    }
    return true;
}

bool RestoreTable(const QString &TableName, const QString &FileName)
{
    processPaint();
    WaitCursor wait;
    try {
        if (!frmDataAccess())
            return false;
        // The restore has a connection of its own, so nothing done on the shared
        // one while the window repaints can end its transaction.
        DbConnection conn;
        const QString table = restorableTable(TableName, conn);
        if (table.isEmpty())
            return false;

        ClientDataSet *cds = frmDataAccess()->cdsRestore();
        cds->loadFromFile(FileName);
        // The file must come from this very table: customers and own accounts
        // share their columns, so a swapped file would otherwise fit.
        const QList<FieldDef> fileFields = cds->data().fields();
        for (const FieldDef &f : fileFields)
            if (f.originTable.compare(table, Qt::CaseInsensitive) != 0)
                return false;

        // The file's rows as inserts of every field, by the field's name.
        QList<FieldDef> fields = fileFields;
        for (FieldDef &f : fields) {
            f.providerFlags = pfInUpdate;
            f.originTable.clear();
            f.originColumn.clear();
        }
        DataPacket rows;
        rows.setFields(fields);
        const int count = cds->recordCount();
        rows.rowsRef().reserve(count);
        for (int r = 0; r < count; ++r) {
            QVector<QVariant> values(fields.size());
            for (int c = 0; c < fields.size(); ++c)
                values[c] = cds->valueAt(r, c);
            PacketRow row;
            row.values = RowValues(values);
            row.status = RowStatus::Inserted;
            row.changeOrder = r + 1;
            rows.rowsRef().append(std::move(row));
        }

        // All of the file's rows, or the table as it was.
        conn.beginTransaction(TransactionMode::Immediate);
        try {
            const QString quoted = quoteIdentifier(table);
            conn.execNative(QStringLiteral("DELETE FROM ") + quoted);
            DataSetProvider provider;
            provider.setCommandText(QStringLiteral("SELECT * FROM ") + quoted + QStringLiteral(" WHERE 1=2"));
            provider.applyUpdates(conn, rows, 0);
            conn.commit();
        } catch (...) {
            conn.rollback();
            throw;
        }
    } catch (...) {
        return false;
    }
    processPaint();
    return true;
}
