// The database file itself failing, as an office meets it: damaged by a disk or a
// copy cut short, no database at all, on a full disk or a read-only share, held by
// another program. Each reason reaches the operator in one Chinese wording with the
// system's own words in brackets and what was not done, never the statement; a
// damaged file is written no more; the start looks before it writes.
#include "bills/BaseToolPiaoJuFrm.h"
#include "core/MainFrm.h"
#include "core/QXPubFuncSettings.h"
#include "core/SelectDirectoryFrm.h"
#include "core/Login2Frm.h"
#include "system/safefile.h"
#include "core/dmConnection.h"
#include "core/dmConnectionBackup.h"
#include "core/dmDataAccess.h"
#include "core/dmSchemaFixes.h"
#include "core/uPubVar.h"
#include "dataset/clientdataset.h"
#include "db/dbconnection.h"
#include "db/dberror.h"
#include "db/integritycheck.h"
#include "support/billfields.h"
#include "support/diskfault.h"
#include "support/files.h"
#include "support/testfixture.h"
#include "support/windows.h"
#include "system/apperror.h"
#include "system/clock.h"
#include "ui/modal.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtEndian>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

namespace {

const QDate kToday(2026, 3, 5);

QString errorOf(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const std::exception &e) {
        return exceptionMessage(e);
    }
    return QStringLiteral("<no error>");
}

// The wordings of the reasons, in the test's own words (%1: the database file).
const QString kFull = QStringLiteral("磁盘空间不足 (database or disk is full)");
const QString kReadOnly = QStringLiteral("数据库文件 %1 是只读的 (attempt to write a readonly database)，不能写入。"
                                         "请管理员检查这个文件和它所在文件夹的写入权限。");
const QString kLocked = QStringLiteral("数据库正被其他程序使用，请稍后再试 (database is locked)");

// A fault of the database file for the length of a scope: "full", "read-only",
// another program "writing" or holding the file ("exclusive"). Another program's
// lock is waited for briefly (50 ms: the lock outlasts any wait) while it lasts.
class FileFault
{
public:
    FileFault(const QString &file, const QString &fault)
    {
        DbConnection::setBusyTimeout(50);
        if (fault == u"full")
            m_disk = std::make_unique<DiskFault>(file, DiskFault::Kind::Full);
        else if (fault == u"read-only")
            m_disk = std::make_unique<DiskFault>(file, DiskFault::Kind::ReadOnly);
        else
            m_lock = std::make_unique<DatabaseLock>(file, fault == u"writing" ? DatabaseLock::Mode::Writing
                                                                              : DatabaseLock::Mode::Exclusive);
    }
    ~FileFault() { DbConnection::setBusyTimeout(DbConnection::DefaultBusyTimeoutMs); }

private:
    std::unique_ptr<DiskFault> m_disk;
    std::unique_ptr<DatabaseLock> m_lock;
};

// The one wording of a damaged file (CORRUPT), in the test's own words.
QString damagedText(const QString &file)
{
    return QStringLiteral("数据库文件 %1 已经损坏 (database disk image is malformed)。为免损坏扩大，"
                          "程序重新启动之前不再写入这个文件。请管理员用最近的备份还原数据库。")
        .arg(QDir::toNativeSeparators(file));
}

// A file with bills whose freelist points one of its entries at a page still in
// use (PiaoJu's first page), as one flipped bit leaves it: nothing the start reads
// meets it, the next page the engine takes for a new row would overwrite bills.
void flipFreelistEntry(const TestProgramFolder &folder)
{
    folder.exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
        "INSERT INTO PiaoJu (BillID, PJTypeID, State, XiaoxieJiner, Remark) "
        "SELECT printf('ZP-2026-03-01-%04d', i), '001', '1', i * 10, printf('%0250d', i) FROM n"));
    folder.exec(QStringLiteral("DELETE FROM PiaoJu WHERE BillID > 'ZP-2026-03-01-0100'"));
    const int pageSize = folder.value(QStringLiteral("PRAGMA page_size")).toInt();
    const quint32 live = folder.value(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'PiaoJu'")).toUInt();
    QByteArray file = readFile(folder.dbPath());
    const quint32 trunk = qFromBigEndian<quint32>(file.constData() + 32);
    QVERIFY(trunk > 1 && pageSize > 0);
    const qsizetype at = qsizetype(trunk - 1) * pageSize;
    QVERIFY(qFromBigEndian<quint32>(file.constData() + at + 4) > 0); // the trunk lists free pages
    qToBigEndian<quint32>(live, file.data() + at + 8);
    QVERIFY(writeFile(folder.dbPath(), file));
    const QString check = folder.value(QStringLiteral("PRAGMA quick_check")).toString();
    QVERIFY2(check != QStringLiteral("ok"), qPrintable(check));
}

// Records what the program logs while it lives.
class LogRecorder
{
public:
    LogRecorder()
    {
        s_current = this;
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &text) {
            if (s_current)
                s_current->lines << QString::fromUtf8(context.category ? context.category : "") + QStringLiteral(": ") + text;
        });
    }
    ~LogRecorder()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QStringList lines;

private:
    static inline LogRecorder *s_current = nullptr;
    QtMessageHandler m_previous;
};

} // namespace

class TestDbFaults : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestProgramFolder> m_folder;
    std::unique_ptr<MsgBoxRecorder> m_boxes;

private Q_SLOTS:
    void init()
    {
        m_folder = std::make_unique<TestProgramFolder>();
        m_boxes = std::make_unique<MsgBoxRecorder>();
        Clock::setNow(QDateTime(kToday, QTime(9, 30)));
        CurrentOperatorID = QStringLiteral("0001");
        CurrentOperatorName = QStringLiteral("系统管理员");
    }
    void cleanup()
    {
        m_boxes.reset();
        m_folder.reset();
    }

    // ---- a damaged file --------------------------------------------------

    void damagedFileIsNamedAndWrittenNoMore_data()
    {
        QTest::addColumn<bool>("header"); // the file's header overwritten, else a table's pages
        QTest::addColumn<QString>("reason");
        QTest::newRow("a table's pages") << false
                                         << QStringLiteral("已经损坏 (database disk image is malformed)");
        QTest::newRow("the header: no database any more")
            << true << QStringLiteral("不是有效的数据库，可能已经损坏 (file is not a database)");
    }

    void damagedFileIsNamedAndWrittenNoMore()
    {
        QFETCH(bool, header);
        QFETCH(QString, reason);
        std::unique_ptr<ClientDataSet> km(OpenQuery(QStringLiteral("Select * From KM")));
        km->first();
        km->edit();
        km->fieldByName(QStringLiteral("Remark"))->setAsString(QStringLiteral("changed"));
        km->post();
        if (header)
            QVERIFY(writeFile(m_folder->dbPath(), QByteArray(100, char(0x5a)) + readFile(m_folder->dbPath()).mid(100)));
        else
            m_folder->damage(QStringLiteral("CPDanWei"), 2);
        const QByteArray damaged = readFile(m_folder->dbPath());
        const QString text = QStringLiteral("数据库文件 %1 %2。为免损坏扩大，程序重新启动之前不再写入这个文件。"
                                            "请管理员用最近的备份还原数据库。")
                                 .arg(QDir::toNativeSeparators(m_folder->dbPath()), reason);

        // Reading it: the file named, what to do, what was not done; no statement.
        QCOMPARE(errorOf([] { QueryData(QStringLiteral("Select * From CPDanWei")); }), text + QStringLiteral("\n数据未能读取。"));
        // What is still sound can be read.
        if (!header)
            QCOMPARE(QueryValue(QStringLiteral("Select count(*) From KM")).toInt(),
                     m_folder->value(QStringLiteral("Select count(*) From KM")).toInt());

        // Nothing more is written to it, whichever way.
        QCOMPARE(errorOf([&] { ApplyDataSet(km.get(), QStringLiteral("KM")); }), text + QStringLiteral("\n数据未能保存。"));
        QCOMPARE(km->changeCount(), 1);
        QCOMPARE(errorOf([] { RunSQL(QStringLiteral("Update KM Set Remark = 'x'")); }), text + QStringLiteral("\n数据未能写入。"));
        QCOMPARE(errorOf([] { GetNewBillID(QStringLiteral("001")); }), text + QStringLiteral("\n未能取得票据编号。"));
        // Nor on a connection of its own (as the restore makes one).
        DbConnection other;
        other.open(m_folder->connectionString());
        QCOMPARE(errorOf([&] { other.exec(QStringLiteral("Delete From KM")); }), text);
        QCOMPARE(readFile(m_folder->dbPath()), damaged);
    }

    // The damage met where the clerk works: said once per action, and nothing more
    // written. The start's check of the whole file finds it before the cheque
    // window draws its first number.
    void damageMetWhileWorking()
    {
        m_folder->damage(QStringLiteral("CPDanWei"), 2);
        auto main = makeMain();
        QCOMPARE(m_boxes->texts(), QStringList());
        QAction *cheque = main->BarItem(QStringLiteral("dxBarLargeButton2"));
        const QString damaged = damagedText(m_folder->dbPath());
        const QByteArray found = readFile(m_folder->dbPath());

        // Nothing is written: the bill gets no number, and its save is refused.
        auto *w = qobject_cast<TfrmBaseToolPiaoJu *>(
            main->OpenChild(QStringLiteral("TfrmZhiPiao"), QStringLiteral("TfrmZhiPiao"), cheque));
        QVERIFY(w);
        QCOMPARE(m_boxes->texts(), QStringList{damaged + QStringLiteral("\n未能取得票据编号。")});
        m_boxes->clear();
        setField(w, "XiaoxieJiner", 300.0);
        w->UpdateControls();
        w->bbtnSave->trigger();
        QCOMPARE(m_boxes->texts(), QStringList{damaged + QStringLiteral("\n未能取得票据编号，不能保存票据。")});
        QCOMPARE(fieldText(w, "XiaoxieJiner"), QStringLiteral("300"));
        QCOMPARE(readFile(m_folder->dbPath()), found);
        w->SetAskOnClose(false);
    }

    // ---- damage the start has not met ----------------------------------------

    // A freelist entry pointing at bills: the start reads nothing there, but the
    // check of the whole file that every start runs in the background finds it, and
    // no write reaches the file, whichever way it comes.
    void damageNotYetMetIsNotWrittenInto_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("notDone");
        QTest::newRow("a save") << "save" << "\n数据未能保存。";
        QTest::newRow("a statement") << "statement" << "\n数据未能写入。";
        QTest::newRow("a bill number") << "number" << "\n未能取得票据编号。";
    }

    void damageNotYetMetIsNotWrittenInto()
    {
        QFETCH(QString, call);
        QFETCH(QString, notDone);
        flipFreelistEntry(*m_folder);
        const QByteArray damaged = readFile(m_folder->dbPath());
        std::unique_ptr<ClientDataSet> km(OpenQuery(QStringLiteral("Select * From KM")));
        km->append();
        km->fieldByName(QStringLiteral("SID"))->setAsString(QStringLiteral("900001"));
        km->fieldByName(QStringLiteral("KMName"))->setAsString(QString(200, QChar(u'科')));
        km->post();
        const QString error = errorOf([&] {
            if (call == u"save")
                ApplyDataSet(km.get(), QStringLiteral("KM"));
            else if (call == u"statement")
                RunSQL(QStringLiteral("Insert Into KM (SID, KMName) Values ('900002', 'x')"));
            else
                GetNewBillID(QStringLiteral("001"));
        });
        QCOMPARE(error, damagedText(m_folder->dbPath()) + notDone);
        QCOMPARE(readFile(m_folder->dbPath()), damaged);
        QCOMPARE(km->changeCount(), 1);
    }

    // The cheque window on such a file: one box as it opens (no number drawn),
    // one at 保存, the bill kept; the file as it was. The next start finds the
    // damage again.
    void damageNotYetMetInTheBillWindow()
    {
        flipFreelistEntry(*m_folder);
        const QByteArray damaged = readFile(m_folder->dbPath());
        auto main = makeMain();
        auto *w = qobject_cast<TfrmBaseToolPiaoJu *>(main->OpenChild(
            QStringLiteral("TfrmZhiPiao"), QStringLiteral("TfrmZhiPiao"), main->BarItem(QStringLiteral("dxBarLargeButton2"))));
        QVERIFY(w);
        const auto closeQuietly = qScopeGuard([w] { w->SetAskOnClose(false); });
        const QString text = damagedText(m_folder->dbPath());
        QCOMPARE(m_boxes->texts(), QStringList{text + QStringLiteral("\n未能取得票据编号。")});
        m_boxes->clear();
        setField(w, "XiaoxieJiner", 300.0);
        w->UpdateControls();
        w->bbtnSave->trigger();
        QCOMPARE(m_boxes->texts(), QStringList{text + QStringLiteral("\n未能取得票据编号，不能保存票据。")});
        QCOMPARE(fieldText(w, "XiaoxieJiner"), QStringLiteral("300"));
        QCOMPARE(readFile(m_folder->dbPath()), damaged);

        // A new run checks again and reaches the same verdict.
        IntegrityCheck::stopAll();
        QCOMPARE(IntegrityCheck::verdict(m_folder->dbPath()), IntegrityCheck::Verdict::None);
        TfrmDataAccess again;
        QCOMPARE(QueryValue(QStringLiteral("Select count(*) From PiaoJu")).toInt(), 100);
        QTRY_VERIFY(IntegrityCheck::verdict(m_folder->dbPath()) != IntegrityCheck::Verdict::Running);
        QCOMPARE(IntegrityCheck::verdict(m_folder->dbPath()), IntegrityCheck::Verdict::Damaged);
        QCOMPARE(readFile(m_folder->dbPath()), damaged);
    }

    // A write that comes while the check still reads the file waits for it, the
    // clerk told why, and goes on once the file is found sound.
    void aWriteWaitsForTheCheck()
    {
        auto lock = std::make_unique<DatabaseLock>(m_folder->dbPath());
        QStringList waits;
        Modal::setWaitHandler([&](const QString &text, const std::function<bool()> &done) {
            waits << text;
            QVERIFY(!done());
            lock.reset(); // the other program lets go: the check reads the file
            QTRY_VERIFY_WITH_TIMEOUT(done(), 5000);
        });
        const auto noHandler = qScopeGuard([] { Modal::setWaitHandler({}); });
        // The module connects (reading nothing); the check begins once events are handled.
        frmDataAccess()->connectionFor(m_folder->connectionString());
        QCoreApplication::processEvents();
        RunSQL(QStringLiteral("Update KM Set Remark = 'checked first' Where SID = '000001'"));
        QCOMPARE(waits, QStringList{QStringLiteral("正在检查数据库文件 %1 是否完好（每次启动时检查），检查完毕即继续保存，请稍候……")
                                        .arg(QDir::toNativeSeparators(m_folder->dbPath()))});
        QCOMPARE(IntegrityCheck::verdict(m_folder->dbPath()), IntegrityCheck::Verdict::Intact);
        QCOMPARE(m_folder->value(QStringLiteral("Select Remark From KM Where SID = '000001'")).toString(),
                 QStringLiteral("checked first"));
    }

    // The start's check gave up on another program's lock, which has long been let
    // go when the clerk first saves (重试 at the start, then the login): the save
    // checks the file itself and is stored, not refused for a lock no longer held.
    void aLockAtTheStartsCheckNoLongerHeldAtTheFirstWrite()
    {
        auto lock = std::make_unique<DatabaseLock>(m_folder->dbPath());
        DbConnection::setBusyTimeout(300);
        const auto timeout = qScopeGuard([] { DbConnection::setBusyTimeout(DbConnection::DefaultBusyTimeoutMs); });
        frmDataAccess()->connectionFor(m_folder->connectionString());
        QTRY_VERIFY(IntegrityCheck::verdict(m_folder->dbPath()) != IntegrityCheck::Verdict::Running);
        QCOMPARE(IntegrityCheck::verdict(m_folder->dbPath()), IntegrityCheck::Verdict::Unknown);
        lock.reset();

        RunSQL(QStringLiteral("Update KM Set Remark = 'after the lock' Where SID = '000001'"));
        QCOMPARE(m_folder->value(QStringLiteral("Select Remark From KM Where SID = '000001'")).toString(),
                 QStringLiteral("after the lock"));
        QCOMPARE(IntegrityCheck::verdict(m_folder->dbPath()), IntegrityCheck::Verdict::Intact);
        QVERIFY2(m_boxes->boxes.isEmpty(), qPrintable(m_boxes->texts().join('|')));
    }

    // A damaged file whose start's check met a lock: the first write, once the lock
    // is let go, finds the damage itself and writes nothing.
    void aLockAtTheStartsCheckThenDamageFoundByTheFirstWrite()
    {
        flipFreelistEntry(*m_folder);
        const QByteArray damaged = readFile(m_folder->dbPath());
        auto lock = std::make_unique<DatabaseLock>(m_folder->dbPath());
        DbConnection::setBusyTimeout(300);
        const auto timeout = qScopeGuard([] { DbConnection::setBusyTimeout(DbConnection::DefaultBusyTimeoutMs); });
        frmDataAccess()->connectionFor(m_folder->connectionString());
        QTRY_VERIFY(IntegrityCheck::verdict(m_folder->dbPath()) != IntegrityCheck::Verdict::Running);
        lock.reset();

        bool refused = false;
        try {
            RunSQL(QStringLiteral("Update KM Set Remark = 'into damage' Where SID = '000001'"));
        } catch (const DbUnavailable &e) {
            refused = e.reason() == DbUnavailable::Reason::Damaged;
        }
        QVERIFY(refused);
        QCOMPARE(readFile(m_folder->dbPath()), damaged);
    }

    // ---- the file replaced while the program runs -------------------------------

    // Another program's database put in place of the file: the reconnection looks at
    // the shape again, so that nothing is read from it or written to it and a backup
    // does not save the other program's tables as this program's.
    void replacedByAnotherProgramsDatabase()
    {
        QCOMPARE(QueryValue(QStringLiteral("Select count(*) From KM")).toInt(),
                 m_folder->value(QStringLiteral("Select count(*) From KM")).toInt());
        const QString other = m_folder->path() + QStringLiteral("other.db");
        QVERIFY(writeFile(other, QByteArray()));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        db.setDatabaseName(other);
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("CREATE TABLE Customers (id INTEGER PRIMARY KEY, name TEXT)")));
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("INSERT INTO Customers (name) VALUES ('Contoso')")));
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        QVERIFY(QFile::remove(m_folder->dbPath()));
        QVERIFY(QFile::rename(other, m_folder->dbPath()));
        const QByteArray replaced = readFile(m_folder->dbPath());
        const QString foreign = QStringLiteral("数据库文件 %1 不是本系统的数据库（其中没有本系统的任何一个表）。")
                                    .arg(QDir::toNativeSeparators(m_folder->dbPath()));

        QCOMPARE(errorOf([] { QueryData(QStringLiteral("Select A.* From SPDanWei A")); }), foreign + QStringLiteral("\n数据未能读取。"));
        QCOMPARE(errorOf([] { RunSQL(QStringLiteral("Update KM Set Remark = 'x'")); }), foreign + QStringLiteral("\n数据未能写入。"));

        QTemporaryDir out;
        QVERIFY(out.isValid());
        Modal::setExecHandler([&](QDialog *d) {
            auto *dlg = qobject_cast<TfrmSelectDirectory *>(d);
            if (!dlg || !dlg->SetTreePath(out.path()))
                return int(QDialog::Rejected);
            QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("btnOK")), Qt::LeftButton);
            return dlg->result();
        });
        const auto noHandler = qScopeGuard([] { Modal::setExecHandler({}); });
        QCOMPARE(errorOf([] { BackupDatabase(true); }), QStringLiteral("数据导出失败！") + foreign);
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(QDir(out.path() + QStringLiteral("/20260305")).entryList(QDir::Files), QStringList());
        QCOMPARE(readFile(m_folder->dbPath()), replaced);
    }

    // ---- one fault, one box ------------------------------------------------

    // A full disk at the login: the login says it once; the main window still
    // opens whole (its own note of the version written or not) without a second box.
    void fullDiskAtTheLoginSaysItOnce()
    {
        // A start made before: the settings hold the caption and the fixes done.
        ReadAppCaption(false);
        makeMain();
        m_boxes->clear();
        SafeFile::setDiskSpaceHandler([](const QString &, qint64) { return qint64(0); });
        const auto realDisk = qScopeGuard([] { SafeFile::setDiskSpaceHandler({}); });
        const FileFault full(m_folder->dbPath(), QStringLiteral("full"));
        {
            TfrmLogin2 login;
            login.findChild<QComboBox *>(QStringLiteral("cmbOperator"))->setEditText(QStringLiteral("0001"));
            login.findChild<QLineEdit *>(QStringLiteral("edtPassword"))->setText(QString());
            login.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
            QCOMPARE(login.result(), int(QDialog::Accepted));
        }
        auto main = makeMain();
        QCOMPARE(m_boxes->texts(), QStringList{QStringLiteral("无法写入文件 %1：磁盘空间不足 (No space left on device)")
                                                   .arg(QDir::toNativeSeparators(m_folder->iniPath()))});
        // The creation went on to its last step: the fixes were looked at.
        QVERIFY(main->BarItem(QStringLiteral("dxBarLargeButton2")));
    }

    // One 保存 on a full disk: one box, the bill kept.
    void fullDiskAtASaveSaysItOnce()
    {
        auto main = makeMain();
        auto *w = qobject_cast<TfrmBaseToolPiaoJu *>(main->OpenChild(
            QStringLiteral("TfrmZhiPiao"), QStringLiteral("TfrmZhiPiao"), main->BarItem(QStringLiteral("dxBarLargeButton2"))));
        QVERIFY(w);
        const auto closeQuietly = qScopeGuard([w] { w->SetAskOnClose(false); });
        setField(w, "XiaoxieJiner", 512.0);
        const QByteArray before = readFile(m_folder->dbPath());
        {
            SafeFile::setDiskSpaceHandler([](const QString &, qint64) { return qint64(0); });
            const auto realDisk = qScopeGuard([] { SafeFile::setDiskSpaceHandler({}); });
            const FileFault full(m_folder->dbPath(), QStringLiteral("full"));
            w->UpdateControls();
            w->bbtnSave->trigger();
        }
        QCOMPARE(m_boxes->texts(), QStringList{kFull + QStringLiteral(",不能保存!")});
        QCOMPARE(readFile(m_folder->dbPath()), before);
        QCOMPARE(fieldText(w, "XiaoxieJiner"), QStringLiteral("512"));
    }

    // ---- the start -------------------------------------------------------

    // The start looks before it writes: on a sound database that needs no fix,
    // nothing is written, and the fixes are recorded as done.
    void startWritesNothingToASoundDatabase()
    {
        const QByteArray before = readFile(m_folder->dbPath());
        auto main = makeMain();
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(readFile(m_folder->dbPath()), before);
        for (const char *fix : {"PubMaxIDPrimaryKey", "BillClassNullField", "NewPiaoJuBillIDIndex", "PiaoJuDateIndex",
                                "NewPiaoJuSIDNumberIndex"})
            QCOMPARE(ReadIniString(QStringLiteral("AlterTable"), QLatin1String(fix)), QStringLiteral("1"));
    }

    void startLeavesADamagedFileAsItIs_data()
    {
        QTest::addColumn<QString>("fixNeeded"); // what makes a fix needed before the damage
        QTest::addColumn<QString>("fix");
        QTest::newRow("no fix needed") << QString() << QString();
        QTest::newRow("a kind counting elsewhere")
            << "UPDATE BillClass SET TableName = NULL WHERE BillClassSID = '003'" << "BillClassNullField";
        QTest::newRow("a counter without its table")
            << "INSERT INTO PubMaxID (TableName, FieldName, CurValue, ObjectValue) VALUES ('', 'BillID', '4', '2026-03-01')"
            << "PubMaxIDPrimaryKey";
        QTest::newRow("the register's index missing") << "DROP INDEX NewPiaoJu_BillID_Index" << "NewPiaoJuBillIDIndex";
        QTest::newRow("the bills' date index missing") << "DROP INDEX PiaoJu_Date" << "PiaoJuDateIndex";
        QTest::newRow("the register's key index missing")
            << "DROP INDEX NewPiaoJu_SID_Number" << "NewPiaoJuSIDNumberIndex";
    }

    void startLeavesADamagedFileAsItIs()
    {
        QFETCH(QString, fixNeeded);
        QFETCH(QString, fix);
        if (!fixNeeded.isEmpty())
            m_folder->exec(fixNeeded);
        m_folder->damage(QStringLiteral("CPDanWei"), 2);
        const QByteArray damaged = readFile(m_folder->dbPath());
        auto main = makeMain();
        // A damage no fix needs to look at says nothing at the start (the check of
        // the whole file runs in the background; a write would be refused).
        if (fix.isEmpty())
            QCOMPARE(m_boxes->texts(), QStringList());
        else
            QCOMPARE(m_boxes->texts(), QStringList{damagedText(m_folder->dbPath())});
        QCOMPARE(readFile(m_folder->dbPath()), damaged);
        // The fix that was needed waits for a start on a sound file.
        if (!fix.isEmpty())
            QCOMPARE(ReadIniString(QStringLiteral("AlterTable"), fix), QString());
    }

    // ---- a full disk, a read-only file, another program's lock -------------

    // Every way of writing says the system's reason in one wording, with what was
    // not done; the database is as it was and the changes are kept.
    void everyWriteSaysTheReason_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("expected"); // %1: the database file
        const QList<std::pair<QString, QString>> faults{{"full", kFull}, {"read-only", kReadOnly}, {"writing", kLocked}};
        for (const auto &[fault, reason] : faults) {
            // A reason that is a sentence of its own is followed by what was not done.
            const QString notSaved = reason.endsWith(u'。') ? QStringLiteral("\n数据未能保存。") : QStringLiteral(",不能保存!");
            QTest::addRow("%s, a save", qPrintable(fault)) << fault << "save" << reason + notSaved;
            QTest::addRow("%s, a save with the lock", qPrintable(fault)) << fault << "locked save" << reason + notSaved;
            QTest::addRow("%s, a keyed save", qPrintable(fault)) << fault << "keyed save" << reason + notSaved;
            QTest::addRow("%s, a statement", qPrintable(fault)) << fault << "statement" << reason + "\n数据未能写入。";
            QTest::addRow("%s, a bill number", qPrintable(fault)) << fault << "number" << reason + "\n未能取得票据编号。";
        }
    }

    void everyWriteSaysTheReason()
    {
        QFETCH(QString, fault);
        QFETCH(QString, call);
        QFETCH(QString, expected);
        std::unique_ptr<ClientDataSet> km(OpenQuery(QStringLiteral("Select * From KM Where SID = '000001'")));
        km->edit();
        km->fieldByName(QStringLiteral("Remark"))->setAsString(QStringLiteral("saved"));
        km->post();
        const QByteArray before = readFile(m_folder->dbPath());
        {
            const FileFault faulty(m_folder->dbPath(), fault);
            const QString error = errorOf([&] {
                if (call == u"save")
                    ApplyDataSet(km.get(), QStringLiteral("KM"));
                else if (call == u"locked save")
                    ApplyDataSetsLocked({km.get()}, {QStringLiteral("KM")}, {});
                else if (call == u"keyed save")
                    ApplyDataSetKeyed(km.get(), QStringLiteral("KM"), QStringLiteral("SID"));
                else if (call == u"statement")
                    RunSQL(QStringLiteral("Update KM Set Remark = 'x'"));
                else
                    GetNewBillID(QStringLiteral("001"));
            });
            QCOMPARE(error, expected.arg(QDir::toNativeSeparators(m_folder->dbPath())));
            // No statement or table shown (the file's path, a random folder name, left out).
            const QString words = QString(error).remove(QDir::toNativeSeparators(m_folder->dbPath()));
            QVERIFY2(!words.contains(QStringLiteral("KM")) && !words.contains(QStringLiteral("PubMaxID")), qPrintable(error));
        }
        QCOMPARE(readFile(m_folder->dbPath()), before);
        QCOMPARE(km->changeCount(), 1);
    }

    // The cheque window's 新增 and 保存: one box each, the reason and what was not
    // done, no statement (the log keeps it); the bill keeps what was typed.
    void billWindowSaysTheReasonOnce_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("expected");  // %1: the database file
        QTest::addColumn<QString>("statement"); // what the log keeps of it
        const QString &full = kFull, &readOnly = kReadOnly, &locked = kLocked;
        const QString counter = QStringLiteral("Select * From PubMaxID  Where TableName = 'PiaoJu'");
        QTest::newRow("full, 新增") << "full" << "新增" << full + "\n未能取得票据编号。" << counter;
        QTest::newRow("full, 保存") << "full" << "保存" << full + ",不能保存!" << QString();
        QTest::newRow("read-only, 新增") << "read-only" << "新增" << readOnly + "\n未能取得票据编号。" << counter;
        QTest::newRow("read-only, 保存") << "read-only" << "保存" << readOnly + "\n数据未能保存。" << QString();
        QTest::newRow("another program writing, 新增") << "writing" << "新增" << locked + "\n未能取得票据编号。" << QString();
        QTest::newRow("another program writing, 保存") << "writing" << "保存" << locked + ",不能保存!" << QString();
        QTest::newRow("another program writing, 复制") << "writing" << "复制" << locked + "\n未能取得票据编号。" << QString();
        QTest::newRow("read-only, 复制") << "read-only" << "复制" << readOnly + "\n未能取得票据编号。" << counter;
        QTest::newRow("another program's exclusive lock, 新增") << "exclusive" << "新增" << locked + "\n未能取得票据编号。" << QString();
        QTest::newRow("another program's exclusive lock, 保存") << "exclusive" << "保存" << locked + ",不能保存!" << QString();
    }

    void billWindowSaysTheReasonOnce()
    {
        QFETCH(QString, fault);
        QFETCH(QString, action);
        QFETCH(QString, expected);
        QFETCH(QString, statement);
        auto main = makeMain();
        auto *w = qobject_cast<TfrmBaseToolPiaoJu *>(main->OpenChild(
            QStringLiteral("TfrmZhiPiao"), QStringLiteral("TfrmZhiPiao"), main->BarItem(QStringLiteral("dxBarLargeButton2"))));
        QVERIFY(w);
        const auto closeQuietly = qScopeGuard([w] { w->SetAskOnClose(false); });
        setField(w, "XiaoxieJiner", 512.0);
        QAction *click = action == u"新增" ? w->bbtnAdd : action == u"复制" ? w->bbtnCopy : w->bbtnSave;
        if (action != u"保存") {
            // The bill on show is saved: 新增 and 复制 ask nothing before they start the next.
            w->UpdateControls();
            w->bbtnSave->trigger();
            QCOMPARE(m_boxes->texts(), QStringList());
        }
        const QByteArray before = readFile(m_folder->dbPath());
        const QString billID = fieldText(w, "BillID");
        QStringList logged;
        {
            const FileFault faulty(m_folder->dbPath(), fault);
            const LogRecorder log;
            w->UpdateControls();
            click->trigger();
            logged = log.lines;
        }
        QCOMPARE(m_boxes->texts(), QStringList{expected.arg(QDir::toNativeSeparators(m_folder->dbPath()))});
        if (!statement.isEmpty())
            QVERIFY2(logged.join('\n').contains(statement), qPrintable(logged.join('\n')));
        QCOMPARE(readFile(m_folder->dbPath()), before);
        // The bill on show as it was: a 新增 or 复制 that could not draw a number
        // leaves the saved bill (not a copy of it under its number), a refused save
        // keeps the bill with what was typed.
        QCOMPARE(fieldText(w, "BillID"), billID);
        QCOMPARE(fieldText(w, "XiaoxieJiner"), QStringLiteral("512"));
        QCOMPARE(w->Modified(), action == u"保存");

        // Once the fault is gone the same click goes through.
        m_boxes->clear();
        w->UpdateControls();
        click->trigger();
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(m_folder->rows(QStringLiteral("Select BillID, XiaoxieJiner, State From PiaoJu")),
                 (QList<QVariantList>{{billID, 512.0, QStringLiteral("1")}}));
        if (action != u"保存")
            QCOMPARE(fieldText(w, "BillID"), QStringLiteral("ZP-2026-03-05-0002"));
        if (action == u"复制")
            QCOMPARE(fieldText(w, "XiaoxieJiner"), QStringLiteral("512"));
    }

    // A window whose data another program's lock keeps from it does not open
    // half-empty but says so; 刷新 in an open one says the reason once and keeps
    // the rows on show.
    void windowsUnderAnExclusiveLock_data()
    {
        QTest::addColumn<QString>("formClass");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("title");
        QTest::newRow("客户信息") << "TfrmCustomer" << "bbtnBanks" << "客户信息";
        QTest::newRow("会计科目") << "TfrmKM" << "dxBarLargeButton48" << "会计科目";
        QTest::newRow("地区分类") << "TfrmDiQuType" << "bbtnItemList" << "地区分类";
        QTest::newRow("票据查询") << "TfrmPJQuery" << "bbtnDaiyReport" << "票据查询";
        QTest::newRow("新票据登记") << "TfrmNewPiaoJu" << "bbtnMyAccounts" << "新票据登记";
    }

    void windowsUnderAnExclusiveLock()
    {
        QFETCH(QString, formClass);
        QFETCH(QString, command);
        QFETCH(QString, title);
        auto main = makeMain();
        QAction *item = main->BarItem(command);
        QVERIFY(item);
        {
            const FileFault faulty(m_folder->dbPath(), QStringLiteral("exclusive"));
            QVERIFY(!main->OpenChild(formClass, formClass, item));
        }
        QCOMPARE(m_boxes->texts(), QStringList{kLocked + QStringLiteral("\n窗口“%1”未能打开。").arg(title)});
        settle();
        QVERIFY(main->ChildForms().isEmpty());

        m_boxes->clear();
        TfrmBase *w = main->OpenChild(formClass, formClass, item);
        QVERIFY(w);
        QCOMPARE(m_boxes->texts(), QStringList());
        auto *refresh = w->findChild<QAction *>(QStringLiteral("bbtnRefresh"));
        QVERIFY(refresh);
        {
            const FileFault faulty(m_folder->dbPath(), QStringLiteral("exclusive"));
            w->UpdateControls();
            refresh->trigger();
        }
        QCOMPARE(m_boxes->texts(), QStringList{kLocked + QStringLiteral("\n数据未能读取。")});
        QVERIFY(main->ChildForms().contains(w));
    }
};

QTEST_MAIN(TestDbFaults)
#include "tst_dbfaults.moc"
