// Database backup and restore, template backup and restore, and the main
// window's four commands that run them.
#include "core/QXPubDataCenterTemplates.h"
#include "core/QXPubFuncSettings.h"
#include "core/SelectDirectoryFrm.h"
#include "core/TiShiFrm.h"
#include "core/dmConnection.h"
#include "core/dmConnectionBackup.h"
#include "core/MainFrm.h"
#include "core/uPubVar.h"
#include "dataset/clientdataset.h"
#include "db/dbconnection.h"
#include "support/files.h"
#include "support/testfixture.h"
#include "support/windows.h"
#include "system/appdirs.h"
#include "system/apperror.h"
#include "system/clock.h"
#include "ui/modal.h"

#include <QAction>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QGuiApplication>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>
#include <atomic>
#include <memory>
#include <thread>

#ifndef Q_OS_WIN
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Names both the day folder and the prefix of every backup file. init pins the clock to the same
// day, so the folder BackupDatabase makes carries exactly this text.
const QString Day = QStringLiteral("20260305");
// The five bank names whose template folders a program folder made with templates holds, under
// Report/<bank> and Backup/<bank>. The seeded Banks table holds these five, which is why a restore
// test expects a count of 5.
const QStringList Banks{QStringLiteral("中国工商银行"), QStringLiteral("中国农业银行"), QStringLiteral("中国银行"),
                        QStringLiteral("中国建设银行"), QStringLiteral("交通银行")};
// The template names in the order TemplateNames() must return them. Each one is a <name>.rmf file
// inside every bank's Report folder.
const QStringList Templates{
    QStringLiteral("现金支票"),       QStringLiteral("转帐支票"),     QStringLiteral("银行进帐单贷方凭证"),
    QStringLiteral("银行进帐单回单"), QStringLiteral("信汇凭证"),     QStringLiteral("电汇凭证"),
    QStringLiteral("汇票申请书"),     QStringLiteral("内部转账结算单"), QStringLiteral("商业承兑汇票"),
    QStringLiteral("银行承兑汇票"),   QStringLiteral("委托收款凭证"), QStringLiteral("现金交纳单"),
    QStringLiteral("贷记凭证"),       QStringLiteral("汇票委托书")};

// How the folder dialog is answered, and what it showed.
struct FolderAnswer
{
    // An empty pick makes the handler click btnCancel, so the backup sees a cancelled dialog. A
    // pick that SetTreePath cannot select rejects the dialog without any click.
    QString pick;      // folder chosen with 确定; empty: 取消
    // Counts the folder dialogs handled, so a test can tell that the backup asked exactly once.
    int shown = 0;
    QString caption;
    // Read with TreePath() before any pick is applied, so it shows where the dialog opened: the
    // saved backup folder, or the home folder.
    QString startedOn; // the folder selected when it opened
};

// Returns a handler that answers every modal dialog shown while it lives. It holds a by reference,
// so a must outlive it, and the caller keeps the handler in scope across the backup call. A dialog
// that is not a TfrmSelectDirectory is rejected untouched.
std::unique_ptr<ModalHandler> answerFolder(FolderAnswer &a)
{
    return std::make_unique<ModalHandler>([&a](QDialog *d) {
        auto *dlg = qobject_cast<TfrmSelectDirectory *>(d);
        if (!dlg)
            return int(QDialog::Rejected);
        ++a.shown;
        a.caption = dlg->windowTitle();
        a.startedOn = dlg->TreePath();
        // Any failure to select the pick is reported as a rejection, so a test that expected a
        // backup fails instead of writing somewhere else.
        if (!a.pick.isEmpty() && !dlg->SetTreePath(a.pick))
            return int(QDialog::Rejected);
        // Clicks the dialog's real button, so its own slot decides the result; the handler returns
        // that result rather than one of its own.
        QTest::mouseClick(dlg->findChild<QPushButton *>(a.pick.isEmpty() ? QStringLiteral("btnCancel")
                                                                          : QStringLiteral("btnOK")),
                          Qt::LeftButton);
        return dlg->result();
    });
}

// Lists the user tables in sqlite_master's rowid order. Views fall out because of the type filter,
// and the engine's own tables fall out because of the name filter. The failed-backup test takes
// the last name of this list as the table whose file it blocks.
QStringList userTables(const TestProgramFolder &f)
{
    QStringList names;
    for (const QVariantList &r : f.rows(QStringLiteral(
             "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY rowid")))
        names << r.at(0).toString();
    return names;
}

// Every row of a table as one text of its values quoted by the engine (so 1, 1.0
// and '1' differ), sorted.
QStringList dumpTable(const TestProgramFolder &f, const QString &table)
{
    // Column 1 of each table_info row is the column name. Wrapping each column in quote() makes
    // the engine print values with their type: 1 gives 1, 1.0 gives 1.0, '1' gives '1', NULL gives
    // NULL, and a blob gives X'..'.
    QStringList cols;
    for (const QVariantList &r : f.rows(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table)))
        cols << QStringLiteral("quote(\"%1\")").arg(r.at(1).toString());
    QStringList out;
    // Joins a row's quoted values with '|' into one text. A row (1, 'a', NULL) becomes 1|'a'|NULL.
    for (const QVariantList &r :
         f.rows(QStringLiteral("SELECT %1 FROM \"%2\"").arg(cols.join(QStringLiteral(" || '|' || ")), table)))
        out << r.at(0).toString();
    // Sorting makes two dumps equal whatever order the rows were inserted in, so a restore that
    // writes rows in another order still compares equal.
    out.sort();
    return out;
}

// Dumps every user table, keyed by name. QMap keeps its keys sorted, so comparing two dumps
// compares the set of tables as well as every row of each.
QMap<QString, QStringList> dumpDatabase(const TestProgramFolder &f)
{
    QMap<QString, QStringList> all;
    for (const QString &t : userTables(f))
        all.insert(t, dumpTable(f, t));
    return all;
}

// Every group and other permission bit. ANDed with a file's permissions it must give an empty set
// for a file or folder that only its owner may use.
constexpr QFile::Permissions GroupOrOther = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                            | QFile::WriteOther | QFile::ExeOther;

// A dataset file of a query's result, changed by change before it is written.
void writeDataSetFile(const QString &sql, const QString &file, const std::function<void(DataPacket &)> &change = {})
{
    // OpenQuery hands over a dataset that the unique_ptr deletes when the function returns.
    std::unique_ptr<ClientDataSet> ds(OpenQuery(sql));
    // The change runs on this copy of the packet. A second dataset then writes the changed packet,
    // so the file holds exactly what the change left, row states and original values included.
    DataPacket pk = ds->data();
    if (change)
        change(pk);
    ClientDataSet out;
    out.setData(pk);
    out.saveToFile(file);
}

// A file's bytes for a comparison: a small one in hex (a failure shows them), a
// large one (a crafted restore file of many MB) by its size and BLAKE2b digest.
QString contentsOf(const QByteArray &bytes)
{
    // Up to 4096 bytes, the whole content is shown as hex (at most 8192 characters in a failure
    // message). Anything larger is shown as its size and a 256-bit BLAKE2b digest, so a one-byte
    // difference still shows.
    if (bytes.size() <= 4096)
        return QString::fromLatin1(bytes.toHex());
    return QStringLiteral("%1 bytes, BLAKE2b %2")
        .arg(bytes.size())
        .arg(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Blake2b_256).toHex()));
}

// Everything below a folder, links and pipes included, never followed: each
// entry's relative path with its bytes, its link target or its kind, and its
// permission bits.
QStringList folderState(const QString &root)
{
    // Without QDirIterator::FollowSymlinks the walk never descends into a linked folder. What a
    // link points at must be snapshotted separately, which the tests do for each outside folder.
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo fi(path);
        QString what;
        // Tested first because QFileInfo's isDir and isFile follow links; a link to a folder would
        // otherwise be listed as a folder.
        if (fi.isSymLink())
            what = QStringLiteral("link to ") + fi.symLinkTarget();
        else if (fi.isDir())
            what = QStringLiteral("folder");
        else if (fi.isFile())
            what = contentsOf(readFile(path));
        else
            what = QStringLiteral("special");
        // Each line is the relative path, the kind or bytes, and Qt's permission flags in hex. A
        // write, a new or removed entry, or any change of mode therefore changes the list.
        out << QDir(root).relativeFilePath(path) + QStringLiteral(": ") + what + QStringLiteral(" mode ")
                   + QString::number(int(fi.permissions()), 16);
    }
    // Sorted because QDirIterator gives no fixed order, and two snapshots must compare equal when
    // nothing changed.
    out.sort();
    return out;
}

// The database as the engine's shell dumps it; empty when the shell is missing.
QString sqliteDump(const QString &db)
{
    // Looks the shell up on PATH. An empty result lets the caller skip the test rather than fail
    // it.
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty())
        return {};
    QProcess p;
    p.start(shell, {db, QStringLiteral(".dump")});
    // Allows 30 seconds. A failure returns a marked, non-empty text, so a failed run is never
    // taken for a missing shell.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<sqlite3 failed: %1>").arg(QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

bool runningAsRoot()
{
#ifndef Q_OS_WIN
    // Only an effective uid of 0 can hand a file or folder to another uid with chown, which the
    // "foreign" cases need.
    return ::geteuid() == 0;
#else
    return false;
#endif
}

// A dataset file written byte by byte as the file format lays it out: magic,
// version, fields, a row count and the rows given.
struct RawDataSetFile
{
    // The stream appends to bytes as it writes. These files are built without ClientDataSet, so
    // tests can make files it would never write: short rows, rows with originals, or huge row
    // counts.
    QByteArray bytes;
    QDataStream out{&bytes, QIODevice::WriteOnly};
    RawDataSetFile(const QString &table, const QStringList &fields)
    {
        // Pinned to the Qt 6.0 stream format so that the bytes, for example how a QString's length
        // is written, do not depend on the Qt version running the test.
        out.setVersion(QDataStream::Qt_6_0);
        // The header: a 32-bit magic number, format version 1, and the number of fields.
        out << quint32(0x51584344) << quint16(1) << quint32(fields.size());
        for (const QString &f : fields)
            out << f << qint32(0) << qint32(50) << QString() << true << false << false << qint32(3) << table << f;
    }
    // The row count, then rows of texts (a null QString is written as NULL).
    void rows(const QList<QStringList> &rows, int withOriginal = -1)
    {
        // The row count comes first, so a reader can check it against the file's size before
        // reading any rows.
        out << quint32(rows.size());
        for (int i = 0; i < rows.size(); ++i) {
            // Every row is written with status 0 and change order 0, the values of a plain row.
            out << qint32(0) << qint64(0);
            // The row numbered withOriginal writes its value list twice; the second copy stands
            // where the original values go. withOriginal = 1 makes the second row a plain row that
            // carries an original, the case the restore reports as row 2.
            for (int pass = 0; pass < (i == withOriginal ? 2 : 1); ++pass) {
                out << quint32(rows.at(i).size());
                for (const QString &v : rows.at(i)) {
                    // Each value gets a tag: 1 for a null QString, read back as NULL, or 2
                    // followed by the text.
                    if (v.isNull())
                        out << quint8(1);
                    else
                        out << quint8(2) << v;
                }
            }
            // Every other row ends with a count of 0 original values. The row with an original
            // already wrote its second list in that place.
            if (i != withOriginal)
                out << quint32(0);
        }
    }
};

} // namespace

// Each test gets its own program folder, message box recorder and output folder. init makes them,
// and cleanup drops them in reverse order after deferred deletes have run.
class TestBackup : public QObject
{
    Q_OBJECT

private:
    // Owns the program folder whose database the data layer uses. newFolder swaps it for a fresh
    // one within a test.
    std::unique_ptr<TestProgramFolder> m_folder;
    // Records every message box shown and supplies the answer queued with answer(). Because a test
    // can clear() it between commands, its list holds only the boxes since then.
    std::unique_ptr<MsgBoxRecorder> m_boxes;
    std::unique_ptr<QTemporaryDir> m_out; // the folder chosen for backups

    // The folder BackupDatabase makes inside the chosen folder, for example <m_out>/<Day>.
    QString dayFolder() const { return m_out->path() + QLatin1Char('/') + Day; }
    // For Banks this is <day folder>/<Day>_Banks.cds. The restore loop reads the table name back
    // from this pattern by dropping the first nine characters: Day's eight and the underscore.
    QString backupFile(const QString &table) const { return dayFolder() + QLatin1Char('/') + Day + '_' + table + ".cds"; }

    // Rows of many kinds: amounts, dates, NULLs, quotes, text in a number column,
    // a payment password; a seeded currency removed; a view over customers and
    // one that can no longer be opened.
    void fillFixture()
    {
        // Covers a doubled quote inside a text, an amount with cents, NULL next to an empty
        // Remark, and the payment password column.
        m_folder->exec(QStringLiteral(
            "INSERT INTO PiaoJu (BillID, PJID, PJTypeID, PJTypeName, State, CPDate, XiaoxieJiner, DaxieJiner, ZhaiYao, "
            "ZFPassword, ZSNum1, ZSMoney1, HPDaoQiRi, Remark) VALUES ('ZP-2026-03-05-0001', 'X1234567', '001', '支票', "
            "'1', '2026-03-05', 1234567.89, '壹佰贰拾叁万肆仟伍佰陆拾柒元捌角玖分', 'O''Brien 货款', 'A1B2C3', 3, 0.1, "
            "NULL, '')"));
        // A second bill with 0.1, which has no exact binary form, and a negative count. Restores
        // must give these back bit for bit.
        m_folder->exec(QStringLiteral("INSERT INTO PiaoJu (BillID, State, CPDate, XiaoxieJiner, ZSNum2) VALUES "
                                      "('ZP-2026-03-05-0002', '2', '2026-03-04', 0.1, -7)"));
        m_folder->exec(QStringLiteral(
            "INSERT INTO SPDanWei (CustomID, CustomName, ZongBankName, BankName, BankAcc, ZFPassword) VALUES "
            "('000901', '客户甲', '中国银行', '中国银行北京分行', '6222 0000 1111', 'S3CR3T')"));
        // Leaves BiZhong one row short of a fresh folder's, so a restored copy can be told from an
        // untouched one.
        m_folder->exec(QStringLiteral("DELETE FROM BiZhong WHERE SID = '006'"));
        m_folder->exec(QStringLiteral("UPDATE Banks SET Remark = '总行' WHERE SID = '003'"));
        m_folder->exec(QStringLiteral("CREATE VIEW vCustomers AS SELECT CustomID, CustomName FROM SPDanWei"));
        // Gone exists only so that vBroken can be created. Once Gone is dropped the view cannot be
        // opened, and the backup must skip it instead of failing.
        m_folder->exec(QStringLiteral("CREATE TABLE Gone (A INTEGER)"));
        m_folder->exec(QStringLiteral("CREATE VIEW vBroken AS SELECT * FROM Gone"));
        m_folder->exec(QStringLiteral("DROP TABLE Gone"));
    }

    // A backup of the folder's database into m_out, without the success note.
    void backup()
    {
        FolderAnswer a;
        // The pick makes the dialog select m_out and press 确定, so the day folder is dayFolder().
        a.pick = m_out->path();
        // The handler must stay alive until BackupDatabase has shown and closed its dialog; it is
        // released when backup() returns.
        auto h = answerFolder(a);
        QVERIFY(BackupDatabase(false));
    }

    // A fresh program folder in place of the test's, with the operator logged in.
    void newFolder(bool withTemplates)
    {
        // The old folder is released before the new one is made, so two program folders never
        // exist at once.
        m_folder.reset();
        m_folder = std::make_unique<TestProgramFolder>(withTemplates);
        // Sets the operator globals afresh each time, because a new folder is used as a fresh
        // start of the program.
        CurrentOperatorID = QStringLiteral("0001");
        CurrentOperatorName = QStringLiteral("系统管理员");
    }

private Q_SLOTS:
    void init()
    {
        // Without templates. Tests that need the .rmf files call newFolder(true) themselves.
        newFolder(false);
        m_boxes = std::make_unique<MsgBoxRecorder>();
        m_out = std::make_unique<QTemporaryDir>();
        QVERIFY(m_out->isValid());
        // Pins the clock to 09:30 on the day that Day names, so every backup in a test lands in
        // dayFolder().
        Clock::setNow(QDateTime(QDate(2026, 3, 5), QTime(9, 30)));
    }

    void cleanup()
    {
        // Deletes windows and dialogs queued with deleteLater while the folder and recorder they
        // may use still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Clears the fixed time so the next test or program starts from the real clock, unless
        // init pins it again.
        Clock::setNow(QDateTime());
        // Removes any file dialog answerer, so a later test never gets an earlier test's file
        // list.
        Modal::setFileHandler({});
        m_boxes.reset();
        m_folder.reset();
        m_out.reset();
    }

    // ---- the day folder ------------------------------------------------

    void dayFolderName_data()
    {
        // The folder text as the dialog gives it, and the day folder expected from it.
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("expected");
        // A drive root keeps its own separator, turned to '/'; no second slash is added before the
        // day's name.
        QTest::newRow("drive root") << "D:\\" << "D:/20260305";
        QTest::newRow("drive root with slash") << "c:/" << "c:/20260305";
        // The blanks are trimmed before the root is recognised.
        QTest::newRow("drive root with blanks") << " D:\\ " << "D:/20260305";
        // Only three characters, like "D:\", yet it is a plain folder, so a '/' is added before
        // the day's name.
        QTest::newRow("three-character folder") << "/tm" << "/tm/20260305";
        QTest::newRow("file-system root") << "/" << "/20260305";
        QTest::newRow("folder") << "/srv/backup" << "/srv/backup/20260305";
        // A trailing separator is not doubled.
        QTest::newRow("folder with separator") << "/srv/backup/" << "/srv/backup/20260305";
    }

    void dayFolderName()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, expected);
        // The date is passed in, so this case does not depend on the pinned clock.
        QCOMPARE(BackupDayFolder(chosen, QDate(2026, 3, 5)), expected);
    }

    // ---- backup --------------------------------------------------------

    void backupWritesOneOwnerOnlyFilePerTable()
    {
        // Adds the view that opens and the view that does not, so the listing of written files
        // below checks both.
        fillFixture();
        FolderAnswer a;
        a.pick = m_out->path();
        auto h = answerFolder(a);
        // true asks for the success note, which the recorder must then hold as the only box.
        QVERIFY(BackupDatabase(true));
        QCOMPARE(a.shown, 1);
        QCOMPARE(a.caption, QStringLiteral("选择目录"));
        QCOMPARE(m_boxes->texts(), QStringList{QStringLiteral("      数据备份成功！   ")});
        // The chosen folder is saved in the ini file; dialogStartsOnTheSavedFolder shows the next
        // dialog opening on it.
        QCOMPARE(ReadIniString(QStringLiteral("BackupPath"), QStringLiteral("BackupPathDirectory")), m_out->path());

        // Every table and the view that opens; not the broken view.
        QStringList expected;
        // One file per user table, plus one for each view that can be opened. The broken view must
        // have none.
        for (const QString &t : userTables(*m_folder) + QStringList{QStringLiteral("vCustomers")})
            expected << Day + '_' + t + ".cds";
        expected.sort();
        // Hidden files are listed too, so a leftover temporary file (their names start with a dot)
        // would make the lists differ.
        QStringList written = QDir(dayFolder()).entryList(QDir::Files | QDir::Hidden);
        written.sort();
        QCOMPARE(written, expected);
        QVERIFY(expected.contains(QStringLiteral("20260305_PiaoJu.cds")));
        // Only the day folder is made in the chosen folder; nothing is written beside it.
        QCOMPARE(QDir(m_out->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{Day});

        // The day folder itself must carry no group or other bits either.
        QCOMPARE(QFileInfo(dayFolder()).permissions() & GroupOrOther, QFile::Permissions());
        for (const QString &f : written) {
            const QFile::Permissions p = QFileInfo(dayFolder() + '/' + f).permissions();
            QVERIFY2((p & GroupOrOther) == QFile::Permissions(), qPrintable(f));
            // The owner must still be able to read the file, or a later restore could not open it.
            QVERIFY(p & QFile::ReadOwner);
        }

        // The customer file holds the rows with their field names and types.
        ClientDataSet ds;
        ds.loadFromFile(backupFile(QStringLiteral("SPDanWei")));
        QVERIFY(ds.locate(QStringLiteral("CustomID"), QStringLiteral("000901")));
        QCOMPARE(ds.fieldByName(QStringLiteral("ZFPassword"))->asString(), QStringLiteral("S3CR3T"));
        // The column's declared width is kept in the file's field, not only the values.
        QCOMPARE(ds.fieldByName(QStringLiteral("CustomName"))->size(), 100);

        // A second backup the same day overwrites the day's files and closes an opened folder again.
        QFile(dayFolder()).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                          | QFile::ExeOther);
        m_folder->exec(QStringLiteral("DELETE FROM SPDanWei WHERE CustomID = '000901'"));
        // false: no success note, so the recorder still holds only the first backup's box.
        QVERIFY(BackupDatabase(false));
        ds.loadFromFile(backupFile(QStringLiteral("SPDanWei")));
        // The deleted customer is gone from the file, so the day's earlier file was overwritten,
        // not kept.
        QVERIFY(!ds.locate(QStringLiteral("CustomID"), QStringLiteral("000901")));
        QCOMPARE(QFileInfo(dayFolder()).permissions() & GroupOrOther, QFile::Permissions());
    }

    void cancelledDialogWritesNothing()
    {
        // No pick, so the handler presses 取消.
        FolderAnswer a; // 取消
        auto h = answerFolder(a);
        QVERIFY(!BackupDatabase(true));
        QCOMPARE(a.shown, 1);
        // Nothing was saved in the ini yet, so the dialog opens on the home folder.
        QCOMPARE(a.startedOn, QDir::homePath()); // nothing saved: the home folder
        QVERIFY(m_boxes->boxes.isEmpty());
        QVERIFY(QDir(m_out->path()).isEmpty());
        // Either the ini file was never written, or it holds no backup folder: a cancelled dialog
        // saves nothing.
        QVERIFY(!QFile::exists(m_folder->iniPath())
                || !readFile(m_folder->iniPath()).contains("BackupPathDirectory"));
    }

    void dialogStartsOnTheSavedFolder()
    {
        QTemporaryDir saved;
        // Saves a folder that exists, as an earlier backup would have.
        WriteIniString(QStringLiteral("BackupPath"), QStringLiteral("BackupPathDirectory"), saved.path());
        FolderAnswer a;
        {
            auto h = answerFolder(a);
            // The result is ignored: the empty pick cancels, and only where the dialog opened
            // matters here.
            BackupDatabase(false);
        }
        QCOMPARE(a.startedOn, saved.path());

        // A saved folder that is gone, or none saved: the home folder.
        const QString gone = saved.path();
        // Removes the saved folder while it stays named in the ini.
        saved.remove();
        {
            auto h = answerFolder(a);
            BackupDatabase(false);
        }
        QCOMPARE(a.startedOn, QDir::homePath());
        // A cancelled run leaves the saved entry as it was, even though the dialog could not open
        // on it.
        QCOMPARE(ReadIniString(QStringLiteral("BackupPath"), QStringLiteral("BackupPathDirectory")), gone);
    }

    void backupFailuresAreReported()
    {
        // A main window exposes the notice panel and the progress callback the command would pass,
        // without going through the command.
        auto w = makeMain();
        const QString before = w->noticeText();
        QCOMPARE(before, QStringLiteral("当前最新版本: V1.49"));
        FolderAnswer a;
        a.pick = m_out->path();
        auto h = answerFolder(a);

        // A file of the day that is no regular file stops the backup before anything
        // is written; the panel shows its own text again.
        QVERIFY(QDir().mkpath(backupFile(QStringLiteral("Banks"))));
        try {
            BackupDatabase(true, w->backupProgress());
            QFAIL("the backup went through");
        } catch (const AppError &e) {
            // The path is given in native separators.
            QCOMPARE(e.message(), QStringLiteral("数据导出失败！备份文件 ") + QDir::toNativeSeparators(backupFile("Banks"))
                                      + QStringLiteral(" 不是一个普通文件，不能写入"));
        }
        QVERIFY(m_boxes->boxes.isEmpty());
        // PiaoJu's file is absent, so the check ran before any table was written.
        QVERIFY(!QFile::exists(backupFile(QStringLiteral("PiaoJu"))));
        QCOMPARE(w->noticeText(), before);

        // No table to back up (the database cannot be reached) is a failure too.
        QVERIFY(QDir(backupFile(QStringLiteral("Banks"))).removeRecursively());
        // Points the data layer at a database in m_out that does not exist, so no table can be
        // listed.
        DBConnectionString = QStringLiteral("Provider=SQLite;Data Source=") + m_out->path() + QStringLiteral("/none.db");
        try {
            BackupDatabase(true, w->backupProgress());
            QFAIL("the backup went through");
        } catch (const AppError &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("数据导出失败！")), qPrintable(e.message()));
        }
        QVERIFY(m_boxes->boxes.isEmpty());
        QCOMPARE(w->noticeText(), before);

        // A day folder that cannot be made: nothing written, the panel untouched.
        DBConnectionString = m_folder->connectionString();
        w->setNoticeText(before);
        QVERIFY(QDir(dayFolder()).removeRecursively());
        // A plain file where the day folder should be, so the folder cannot be made.
        QVERIFY(writeFile(dayFolder(), "not a folder"));
        try {
            BackupDatabase(true, w->backupProgress());
            QFAIL("the backup went through");
        } catch (const AppError &e) {
            QCOMPARE(e.message(), QStringLiteral("Cannot create ") + QDir::toNativeSeparators(dayFolder()));
        }
        // Whatever the failure, the panel is back to its own text.
        QCOMPARE(w->noticeText(), before);
    }

    void backupCommandShowsProgressPlace()
    {
        auto w = makeMain();
        auto *lb = w->findChild<QLabel *>(QStringLiteral("lbNotice"));
        QVERIFY(lb);
        FolderAnswer a;
        a.pick = m_out->path();
        auto h = answerFolder(a);
        // Runs the backup as the toolbar does. Unlike a direct call, the command turns the outcome
        // into a box.
        w->BarItem(QStringLiteral("btnBackup"))->trigger();
        QCOMPARE(m_boxes->texts(), QStringList{QStringLiteral("      数据备份成功！   ")});
        // The success note carries no icon.
        QCOMPARE(m_boxes->boxes.first().icon, QMessageBox::NoIcon);
        QVERIFY(QFile::exists(backupFile(QStringLiteral("PiaoJu"))));
        // The panel shows its text again; the label stays hidden under a text.
        QCOMPARE(w->noticeText(), QStringLiteral("当前最新版本: V1.49"));
        // The notice label is not visible after the command.
        QVERIFY(!lb->isVisible());
        // The command's busy cursor is removed once it is done.
        QVERIFY(!QGuiApplication::overrideCursor());

        // A failing backup reaches the error box; the cursor is back.
        m_boxes->clear();
        QVERIFY(QDir(dayFolder()).removeRecursively());
        // The same blocked day folder as in backupFailuresAreReported. Here the command catches
        // the exception and shows it as one critical box.
        QVERIFY(writeFile(dayFolder(), "not a folder"));
        w->BarItem(QStringLiteral("btnBackup"))->trigger();
        QCOMPARE(m_boxes->boxes.size(), 1);
        QCOMPARE(m_boxes->boxes.first().icon, QMessageBox::Critical);
        QVERIFY(m_boxes->boxes.first().text.startsWith(QStringLiteral("Cannot create ")));
        // The cursor is removed on the failing path too.
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // ---- restore -------------------------------------------------------

    void restoreGivesBackEveryTable()
    {
        fillFixture();
        backup();
        const QMap<QString, QStringList> source = dumpDatabase(*m_folder);
        // Both bills of fillFixture are in the source dump.
        QCOMPARE(source.value(QStringLiteral("PiaoJu")).size(), 2);

        // A fresh copy of the program: its tables differ before the restore.
        newFolder(false);
        // Proves the fresh folder differs, so equal dumps afterwards can only come from the
        // restore.
        QVERIFY(dumpDatabase(*m_folder) != source);
        QCOMPARE(dumpTable(*m_folder, QStringLiteral("BiZhong")).size(), 6); // one more than the file
        int restored = 0;
        for (const QString &file : QDir(dayFolder()).entryList({QStringLiteral("*.cds")}, QDir::Files)) {
            // Drops the day prefix of nine characters. For example, "<Day>_Banks.cds" has the
            // complete base name "<Day>_Banks" and yields "Banks".
            const QString table = QFileInfo(file).completeBaseName().mid(9);
            // In this fixture only the view's name starts with a lowercase v, and restoring a view
            // is refused.
            const bool view = table.startsWith(QLatin1Char('v'));
            // The name as a file of another system may spell it.
            const QString asked = table == QLatin1String("PiaoJu") ? QStringLiteral("piaojU") : table;
            QCOMPARE(RestoreTable(asked, dayFolder() + '/' + file), !view);
            restored += view ? 0 : 1;
        }
        // As many files restored as the source had tables, so none was skipped.
        QCOMPARE(restored, source.size());
        const QMap<QString, QStringList> copy = dumpDatabase(*m_folder);
        QCOMPARE(copy.keys(), source.keys());
        for (const QString &t : source.keys())
            QCOMPARE(copy.value(t), source.value(t));
        // quote() prints REALs exactly, so "|0.1|" between separators shows that the amount came
        // back as the same REAL, not as text.
        QVERIFY(copy.value(QStringLiteral("PiaoJu")).join('\n').contains(QStringLiteral("|0.1|")));
        QVERIFY(copy.value(QStringLiteral("PiaoJu")).join('\n').contains(QStringLiteral("1234567.89")));
    }

    void failingRestoreLeavesTheTable_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("table");
        // The file's rows carry a column that Banks lacks.
        QTest::newRow("a column the table lacks") << "extra column" << "Banks";
        QTest::newRow("a key twice: third row") << "duplicate" << "Banks";
        QTest::newRow("a text too wide: last row") << "too wide" << "Banks";
        QTest::newRow("a damaged file") << "damaged" << "Banks";
        QTest::newRow("no file") << "missing" << "Banks";
        // A customers' file restored under the own-accounts table. The check at the start of the
        // test proves the two tables differ, so a wrongful restore would show.
        QTest::newRow("customers' file named for own accounts") << "other table" << "CPDanWei";
        QTest::newRow("no such table") << "plain" << "Nope";
        // The table name is itself SQL. The dump afterwards shows that no statement in it ran.
        QTest::newRow("a name that is SQL") << "plain" << "Banks; DELETE FROM PiaoJu";
        QTest::newRow("empty name") << "plain" << "";
        QTest::newRow("a view") << "view" << "vCustomers";
    }

    void failingRestoreLeavesTheTable()
    {
        QFETCH(QString, kind);
        QFETCH(QString, table);
        fillFixture();
        // Without a difference here, the "other table" case could pass even if the restore went
        // through.
        QVERIFY(dumpTable(*m_folder, QStringLiteral("SPDanWei")) != dumpTable(*m_folder, QStringLiteral("CPDanWei")));
        const QString file = m_out->path() + QStringLiteral("/20260305_x.cds");
        const QString banks = QStringLiteral("Select * From Banks");
        if (kind == QLatin1String("extra column")) {
            // Appends a field that claims Banks as its origin and gives every row the value "x".
            writeDataSetFile(banks, file, [](DataPacket &pk) {
                FieldDef extra;
                extra.name = QStringLiteral("Extra");
                extra.originTable = QStringLiteral("Banks");
                extra.originColumn = QStringLiteral("Extra");
                pk.fieldsRef().append(extra);
                for (PacketRow &r : pk.rowsRef())
                    r.values.set(pk.fields().size() - 1, QStringLiteral("x"));
            });
        } else if (kind == QLatin1String("duplicate")) {
            writeDataSetFile(banks, file, [](DataPacket &pk) {
                // Rows 1, 2, 1, 3: the third row repeats the first row's key.
                pk.rowsRef() = {pk.rows().at(0), pk.rows().at(1), pk.rows().at(0), pk.rows().at(2)};
            });
        } else if (kind == QLatin1String("too wide")) {
            writeDataSetFile(banks, file, [](DataPacket &pk) {
                // A copy of the last row, given a five-character SID. The first row is dropped so
                // the too-wide row comes last and every row before it would insert. The unchanged
                // table then shows the restore is all or nothing.
                PacketRow r = pk.rows().last();
                r.values.set(pk.fieldIndex(QStringLiteral("SID")), QStringLiteral("12345"));
                pk.rowsRef().removeFirst();
                pk.rowsRef().append(r);
            });
        } else if (kind == QLatin1String("damaged")) {
            writeDataSetFile(banks, file);
            QFile f(file);
            // Cuts the file to two thirds of its size, ending it in the middle of its rows.
            QVERIFY(f.resize(f.size() * 2 / 3));
        } else if (kind == QLatin1String("other table")) {
            writeDataSetFile(QStringLiteral("Select * From SPDanWei"), file);
        } else if (kind == QLatin1String("plain")) {
            writeDataSetFile(banks, file);
        } else if (kind == QLatin1String("view")) {
            writeDataSetFile(QStringLiteral("Select * From vCustomers"), file);
        }
        const QMap<QString, QStringList> before = dumpDatabase(*m_folder);
        QVERIFY(!RestoreTable(table, file));
        // The whole database is compared, not only the named table.
        QCOMPARE(dumpDatabase(*m_folder), before);
        // The data layer goes on working.
        QCOMPARE(QueryValue(QStringLiteral("Select Count(*) From Banks")).toInt(), 5);
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void restoreCommandListsWhatWasNotRestored()
    {
        backup();
        // The dump of what the backup holds, to compare the restored tables with.
        const QMap<QString, QStringList> saved = dumpDatabase(*m_folder);
        m_folder->exec(QStringLiteral("DELETE FROM ZhaiYao"));
        m_folder->exec(QStringLiteral("UPDATE BiZhong SET BZName = '人民币元' WHERE SID = '001'"));
        m_folder->exec(QStringLiteral("INSERT INTO Banks (SID, BankName) VALUES ('009', '新银行')"));
        // The changed state, which the Banks table must keep because its file fails.
        const QMap<QString, QStringList> changed = dumpDatabase(*m_folder);
        // A damaged Banks file; the purpose texts under a name with a blank before ".cds".
        QFile f(backupFile(QStringLiteral("Banks")));
        // Ten bytes are left: too short for the fields the file declares, hence the reason named
        // below.
        QVERIFY(f.resize(10));
        const QString zhaiYao = dayFolder() + QStringLiteral("/20260305_ZhaiYao .cds");
        // The blank before ".cds" must still lead to the ZhaiYao table, as the check after the
        // restore shows.
        QVERIFY(QFile::rename(backupFile(QStringLiteral("ZhaiYao")), zhaiYao));

        auto w = makeMain();
        QStringList asked;
        // Answers the file dialog with several paths joined by '\n', the form the restore command
        // reads a multiple selection in.
        Modal::setFileHandler([&](const Modal::FileRequest &r) {
            asked << r.caption << r.filter;
            return QStringList{backupFile(QStringLiteral("BiZhong")), backupFile(QStringLiteral("Banks")), zhaiYao}.join('\n');
        });
        // Answers the confirmation question with Yes.
        m_boxes->answer(QMessageBox::Yes);
        w->BarItem(QStringLiteral("btnRestore"))->trigger();
        QCOMPARE(asked, (QStringList{QStringLiteral("选择备份文件[“全部选择Ctrl+A” ]"), QStringLiteral("备份文件 (*.cds)")}));
        QCOMPARE(m_boxes->boxes.size(), 2);
        QCOMPARE(m_boxes->boxes[0].title, QStringLiteral("确认"));
        QCOMPARE(m_boxes->boxes[0].text, QStringLiteral("是否真的还原数据库？，现有数据将被覆盖，请谨慎操作！"));
        QCOMPARE(m_boxes->boxes[1].icon, QMessageBox::Critical);
        QCOMPARE(m_boxes->boxes[1].title, QStringLiteral("提示"));
        // Only the damaged file is listed, each entry after "\n\r", with the reason given by the
        // file check.
        QCOMPARE(m_boxes->boxes[1].text,
                 QStringLiteral("下列备份文件未还原成功：    \n\r\n\r  20260305_Banks.cds：文件已损坏：字段数与文件的大小不符"));
        // The renamed purpose file and the currency file were restored despite the other file's
        // failure.
        QCOMPARE(dumpTable(*m_folder, QStringLiteral("ZhaiYao")), saved.value(QStringLiteral("ZhaiYao")));
        QCOMPARE(dumpTable(*m_folder, QStringLiteral("BiZhong")), saved.value(QStringLiteral("BiZhong")));
        // Banks keeps its changes, including the added bank, because its file was refused.
        QCOMPARE(dumpTable(*m_folder, QStringLiteral("Banks")), changed.value(QStringLiteral("Banks")));

        // Every file restored: the success note.
        m_boxes->clear();
        // A single path restores cleanly, so the command ends with its success note.
        Modal::setFileHandler([&](const Modal::FileRequest &) { return backupFile(QStringLiteral("PiaoJu")); });
        m_boxes->answer(QMessageBox::Yes);
        w->BarItem(QStringLiteral("btnRestore"))->trigger();
        QCOMPARE(m_boxes->texts(), (QStringList{QStringLiteral("是否真的还原数据库？，现有数据将被覆盖，请谨慎操作！"),
                                                QStringLiteral("数据库还原成功!")}));
        // The success note carries the information icon.
        QCOMPARE(m_boxes->boxes[1].icon, QMessageBox::Information);

        // No: no file is asked for.
        m_boxes->clear();
        asked.clear();
        Modal::setFileHandler([&](const Modal::FileRequest &r) {
            asked << r.caption;
            return QString();
        });
        // No to the question, so the command stops before asking for files.
        m_boxes->answer(QMessageBox::No);
        w->BarItem(QStringLiteral("btnRestore"))->trigger();
        QVERIFY(asked.isEmpty());
        // Only the question was shown.
        QCOMPARE(m_boxes->boxes.size(), 1);
    }

    // ---- what cannot be turned against the office ----------------------

    // Another user's link (or anything but a regular file) in the day folder: the
    // backup writes nothing, names the file, and the database, the file the link
    // points at and every file of the folder are as they were.
    void backupRefusesALinkInTheDayFolder_data()
    {
        QTest::addColumn<QString>("kind");
        // The day folder's BillClass file replaced by a link to the database itself.
        QTest::newRow("link to the database") << "database";
        QTest::newRow("link to another file") << "other";
        QTest::newRow("dangling link") << "dangling";
        // A named pipe, which is neither a regular file nor a link.
        QTest::newRow("named pipe") << "fifo";
    }

    void backupRefusesALinkInTheDayFolder()
    {
        QFETCH(QString, kind);
        // A first backup fills the day folder, so the check below covers the files the refused
        // backup would overwrite.
        backup();
        QTemporaryDir elsewhere;
        const QString victim = elsewhere.path() + QStringLiteral("/secret.txt");
        QVERIFY(writeFile(victim, "another user's file"));
        const QString file = backupFile(QStringLiteral("BillClass"));
        // Frees BillClass's name for the link or pipe.
        QVERIFY(QFile::remove(file));
        if (kind == "database")
            QVERIFY(QFile::link(m_folder->dbPath(), file));
        else if (kind == "other")
            QVERIFY(QFile::link(victim, file));
        else if (kind == "dangling")
            QVERIFY(QFile::link(elsewhere.path() + QStringLiteral("/new.db"), file));
        else
            QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        // Changes the database after the first backup. A second backup that did write would change
        // BiZhong's file, which folderState would show.
        m_folder->exec(QStringLiteral("INSERT INTO BiZhong (SID, BZName) VALUES ('009', '新币')"));
        auto w = makeMain();
        const QByteArray db = readFile(m_folder->dbPath());
        // Reads the whole file, so the later comparison proves that the refused backup did not
        // touch it.
        QVERIFY(db.startsWith("SQLite format 3")); // a database read, so that "unchanged" means something
        const QStringList out = folderState(m_out->path());
        const QStringList other = folderState(elsewhere.path());
        const QStringList program = folderState(m_folder->path());

        FolderAnswer a;
        a.pick = m_out->path();
        auto h = answerFolder(a);
        w->BarItem(QStringLiteral("btnBackup"))->trigger();
        // One box names the file: pipes as "not a regular file", links as "a symbolic link".
        QCOMPARE(m_boxes->texts(),
                 QStringList{QStringLiteral("数据导出失败！备份文件 ") + QDir::toNativeSeparators(file)
                             + (kind == "fifo" ? QStringLiteral(" 不是一个普通文件，不能写入")
                                               : QStringLiteral(" 是一个符号链接，不能写入"))});
        QCOMPARE(w->noticeText(), QStringLiteral("当前最新版本: V1.49"));
        QCOMPARE(readFile(m_folder->dbPath()), db);
        // Every other file of the day folder is unchanged too, so the check came before any file
        // was written.
        QCOMPARE(folderState(m_out->path()), out);
        QCOMPARE(folderState(elsewhere.path()), other);
        QCOMPARE(folderState(m_folder->path()), program);
    }

    // A day folder that is not the operator's own is refused, naming it; a new one
    // is made for the owner alone.
    void backupRefusesADayFolderOfOthers_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        // A day folder owned by another uid, made only when running as root.
        QTest::newRow("another user's") << "foreign" << QStringLiteral(" 不属于当前用户，不能在其中备份");
        QTest::newRow("group may write") << "group" << QStringLiteral(" 其他用户可以写入，不能在其中备份");
        QTest::newRow("anyone may write") << "world" << QStringLiteral(" 其他用户可以写入，不能在其中备份");
        // The day folder is a link to a folder elsewhere, which the backup must not enter.
        QTest::newRow("a link to another folder") << "link" << QStringLiteral(" 是一个符号链接，不能在其中备份");
    }

    void backupRefusesADayFolderOfOthers()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        if (kind == "foreign" && !runningAsRoot())
            QSKIP("only root can give a folder to another user");
        QTemporaryDir elsewhere;
        if (kind == "link") {
            // The link takes the day folder's own name inside the chosen folder.
            QVERIFY(QFile::link(elsewhere.path(), dayFolder()));
        } else {
            QVERIFY(QDir().mkdir(dayFolder()));
            // What the other user left there, among it a swapped operators' file.
            QVERIFY(writeFile(backupFile(QStringLiteral("PUBOperator")), "swapped operators"));
            QFile::Permissions p = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
            if (kind == "group")
                p |= QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup;
            if (kind == "world")
                p |= QFile::WriteOther | QFile::ExeOther;
            QVERIFY(QFile::setPermissions(dayFolder(), p));
#ifndef Q_OS_WIN
            if (kind == "foreign")
                QCOMPARE(::chown(QFile::encodeName(dayFolder()).constData(), 65534, 65534), 0);
#endif
        }
        auto w = makeMain();
        const QByteArray db = readFile(m_folder->dbPath());
        QVERIFY(db.startsWith("SQLite format 3")); // a database read, so that "unchanged" means something
        const QStringList out = folderState(m_out->path());
        const QStringList other = folderState(elsewhere.path());

        FolderAnswer a;
        a.pick = m_out->path();
        auto h = answerFolder(a);
        w->BarItem(QStringLiteral("btnBackup"))->trigger();
        // A single box naming the day folder in native separators, followed by the reason of the
        // case.
        QCOMPARE(m_boxes->texts(), QStringList{QStringLiteral("备份目录 ") + QDir::toNativeSeparators(dayFolder()) + reason});
        QCOMPARE(w->noticeText(), QStringLiteral("当前最新版本: V1.49"));
        // A byte comparison of the database: nothing was written to it.
        QCOMPARE(readFile(m_folder->dbPath()), db);
        QCOMPARE(folderState(m_out->path()), out);
        // The folder behind the link is unchanged, so nothing was written through it.
        QCOMPARE(folderState(elsewhere.path()), other);
    }

    // In a backup folder shared with other users (no sticky bit), another user
    // swaps the day folder for a link to a folder of his own, again and again,
    // while the operator backs up: nothing is ever written into his folder, its
    // mode is never changed, and every file the backup wrote is the operator's
    // alone. Backups that meet the link are refused; the others go through.
    void backupNeverFollowsADayFolderSwappedForALink()
    {
#ifdef Q_OS_WIN
        QSKIP("folders are used by path on Windows");
#else
        // Makes the real day folder with its files before the swapping starts.
        backup();
        // Opens the chosen folder to everyone without the sticky bit, so another user could rename
        // entries inside it.
        QVERIFY(QFile::setPermissions(m_out->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | GroupOrOther));
        QTemporaryDir attacker;
        // The other user's folder: others may read and enter it, but not write.
        QVERIFY(QFile::setPermissions(attacker.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                           | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                           | QFile::ExeOther));
        if (runningAsRoot())
            QCOMPARE(::chown(QFile::encodeName(attacker.path()).constData(), 65534, 65534), 0);
        const QStringList attackersBefore = folderState(attacker.path());
        // Byte paths for the system calls: the day folder, the link "swap", and "real", the name
        // the fallback swap parks the folder under.
        const QByteArray day = QFile::encodeName(dayFolder());
        const QByteArray swap = QFile::encodeName(m_out->path() + QStringLiteral("/swap"));
        const QByteArray real = QFile::encodeName(m_out->path() + QStringLiteral("/real"));
        // The link that takes turns with the day folder under the day folder's name.
        QVERIFY(QFile::link(attacker.path(), m_out->path() + QStringLiteral("/swap")));

        std::atomic<bool> stop{false};
        std::atomic<int> swaps{0};
        std::thread other([&] {
            while (!stop) {
                // The folder and the link change places at once; where the system
                // cannot exchange two names, in two renames.
                if (::renameat2(AT_FDCWD, day.constData(), AT_FDCWD, swap.constData(), RENAME_EXCHANGE) == 0) {
                    ++swaps;
                } else if (::rename(day.constData(), real.constData()) == 0) {
                    ::rename(swap.constData(), day.constData());
                    ::rename(day.constData(), swap.constData());
                    ::rename(real.constData(), day.constData());
                    ++swaps;
                }
            }
        });
        int done = 0;
        int refused = 0;
        // 200 backups during the swapping, and more (up to 2,000) until one has gone
        // through: a busy machine can leave the link in place for a while.
        for (int i = 0; i < 2000 && (i < 200 || done == 0); ++i) {
            FolderAnswer a;
            a.pick = m_out->path();
            auto h = answerFolder(a);
            try {
                // Each backup either throws or returns a result. A true result is counted as done;
                // anything thrown is counted as refused.
                if (BackupDatabase(false))
                    ++done;
            } catch (const std::exception &) {
                ++refused;
            }
        }
        // Stops the swapping thread and waits for it before anything is checked, so no rename runs
        // during the checks.
        stop = true;
        other.join();
        // The day folder back in its place.
        struct stat st;
        // lstat does not follow the link. If the day name ends on the link, one more exchange puts
        // the folder back.
        if (::lstat(day.constData(), &st) == 0 && S_ISLNK(st.st_mode))
            QCOMPARE(::renameat2(AT_FDCWD, day.constData(), AT_FDCWD, swap.constData(), RENAME_EXCHANGE), 0);

        // More than 100 swaps, so the backups really did run during the swapping.
        QVERIFY(swaps > 100);
        // Both contents and modes of the other user's folder are compared, so neither a write nor
        // a change of mode got through.
        QCOMPARE(folderState(attacker.path()), attackersBefore);
        // On failure the message gives the number of refused backups.
        QVERIFY2(done > 0, qPrintable(QStringLiteral("%1 backups refused").arg(refused)));
        QDirIterator it(m_out->path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        int files = 0;
        while (it.hasNext()) {
            const QString f = it.next();
            // The backup's temporaries have names starting with a dot. None may be left anywhere
            // under the chosen folder.
            QVERIFY2(!f.contains(QStringLiteral("/.")), qPrintable(f)); // no temporary file left behind
            // Every file the backups left is the owner's alone, whichever folder it ended up in.
            QCOMPARE(QFileInfo(f).permissions() & GroupOrOther, QFile::Permissions());
            ++files;
        }
        // At least one file exists, so the loop above checked something.
        QVERIFY(files > 0);
#endif
    }

    void newDayFolderIsTheOwnersAlone()
    {
        backup();
#ifndef Q_OS_WIN
        struct stat st;
        // lstat, so a link in the folder's place would be seen as a link and not as its target.
        QCOMPARE(::lstat(QFile::encodeName(dayFolder()).constData(), &st), 0);
        // The mask keeps the setuid, setgid and sticky bits, so they must be clear as well:
        // exactly owner read, write and enter.
        QCOMPARE(int(st.st_mode & 07777), 0700);
        QCOMPARE(st.st_uid, ::geteuid());
        QCOMPARE(::lstat(QFile::encodeName(backupFile(QStringLiteral("PiaoJu"))).constData(), &st), 0);
        // Exactly owner read and write for each backup file.
        QCOMPARE(int(st.st_mode & 07777), 0600);
#endif
    }

    // Template backup and restore neither write nor read through a link.
    void templateCopiesRefuseLinks_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("toBackup");
        // The backup copy of the first template is a link to another user's file, so the backup
        // would write through it.
        QTest::newRow("backup copy is a link") << "backup target" << true;
        QTest::newRow("backup copy is a link to a secret, restoring") << "restore source" << false;
        QTest::newRow("template is a link, restoring") << "restore target" << false;
        QTest::newRow("template is a link, backing up") << "backup source" << true;
        QTest::newRow("bank's backup folder is a link") << "backup folder" << true;
        QTest::newRow("Report/ itself is a link, restoring") << "report folder" << false;
        QTest::newRow("Report/ itself is a link, backing up") << "report folder" << true;
        // The template is read-only. The restore must refuse to overwrite it rather than change
        // its mode.
        QTest::newRow("a read-only template, restoring") << "read-only template" << false;
        QTest::newRow("a read-only backup copy, backing up") << "read-only copy" << true;
    }

    void templateCopiesRefuseLinks()
    {
        QFETCH(QString, kind);
        QFETCH(bool, toBackup);
        // With templates, so Report/<bank> holds the .rmf files.
        newFolder(true);
        const QString dir = m_folder->path();
        const QString bank = Banks.first();
        for (const QString &b : Banks)
            QVERIFY(QDir().mkpath(dir + "Backup/" + b));
        QTemporaryDir elsewhere;
        const QString secret = elsewhere.path() + QStringLiteral("/secret.txt");
        QVERIFY(writeFile(secret, "another user's secret"));
        // The first bank's first template, and its copy in Backup.
        const QString report = dir + "Report/" + bank + QStringLiteral("/现金支票.rmf");
        const QString copy = dir + "Backup/" + bank + QStringLiteral("/现金支票.rmf");
        QString expected;
        if (kind == "backup target") {
            QVERIFY(QFile::link(secret, copy));
            // %1 stands for the template path and %2 for the copy path, filled in after the
            // branches.
            expected = QStringLiteral("复制模版文件[%1]到[%2]失败！无法写入文件 %2：这是一个符号链接，不能写入");
        } else if (kind == "restore source") {
            QVERIFY(QFile::link(secret, copy));
            expected = QStringLiteral("复制模版文件[%2]到[%1]失败！无法读取文件 %2：这是一个符号链接");
        } else if (kind == "restore target") {
            QVERIFY(writeFile(copy, "the backup copy"));
            QVERIFY(QFile::remove(report));
            QVERIFY(QFile::link(secret, report));
            expected = QStringLiteral("复制模版文件[%2]到[%1]失败！无法写入文件 %1：这是一个符号链接，不能写入");
        } else if (kind == "backup source") {
            QVERIFY(QFile::remove(report));
            QVERIFY(QFile::link(secret, report));
            expected = QStringLiteral("复制模版文件[%1]到[%2]失败！无法读取文件 %1：这是一个符号链接");
        } else if (kind == "report folder") {
            // Another bank's templates (or anyone's folder) behind a link in Report/'s place.
            QVERIFY(writeFile(copy, "the backup copy"));
            // Moves Report out of the program folder and puts a link in its place.
            QVERIFY(QDir().rename(dir + "Report", elsewhere.path() + "/Report"));
            QVERIFY(QFile::link(elsewhere.path() + "/Report", dir + "Report"));
            expected = QStringLiteral("目录[%1]是一个符号链接，不能使用！");
        } else if (kind == "read-only template" || kind == "read-only copy") {
            // Kept as it is, as a copy by hand would keep it.
            const QString target = kind == "read-only template" ? report : copy;
            QVERIFY(writeFile(copy, "the backup copy"));
            // Read bits only, for owner, user, group and others.
            QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup | QFile::ReadOther));
            expected = kind == "read-only template"
                           ? QStringLiteral("复制模版文件[%2]到[%1]失败！无法写入文件 %1：文件是只读的，不能覆盖")
                           : QStringLiteral("复制模版文件[%1]到[%2]失败！无法写入文件 %2：文件是只读的，不能覆盖");
        } else {
            QVERIFY(QDir(dir + "Backup/" + bank).removeRecursively());
            // The first bank's backup folder replaced by a link to the outside folder.
            QVERIFY(QFile::link(elsewhere.path(), dir + "Backup/" + bank));
            expected = QStringLiteral("目录[%1]是一个符号链接，不能使用！");
        }
        if (kind == "backup folder")
            expected = expected.arg(QDir::toNativeSeparators(dir + "Backup/" + bank));
        else if (kind == "report folder")
            expected = expected.arg(QDir::toNativeSeparators(dir + "Report"));
        else
            expected = expected.arg(QDir::toNativeSeparators(report), QDir::toNativeSeparators(copy));
        auto w = makeMain();
        const QStringList program = folderState(dir);
        const QStringList other = folderState(elsewhere.path());

        m_boxes->answer(QMessageBox::Yes);
        // dxBarLargeButton51 backs the templates up and dxBarLargeButton52 restores them, as the
        // confirmation texts in templatesRoundTrip show.
        w->BarItem(toBackup ? QStringLiteral("dxBarLargeButton51") : QStringLiteral("dxBarLargeButton52"))->trigger();
        // The confirmation and one critical box, which names the refused path and its reason.
        QCOMPARE(m_boxes->boxes.size(), 2);
        QCOMPARE(m_boxes->boxes[1].icon, QMessageBox::Critical);
        QCOMPARE(m_boxes->boxes[1].text, expected);
        // The whole program folder, links and modes included, is unchanged, and so is the outside
        // folder.
        QCOMPARE(folderState(dir), program);
        QCOMPARE(folderState(elsewhere.path()), other);
    }

    // A restore file that is damaged, crafted, not a regular file or open to
    // others is refused whole, with its reason, quickly; the database is
    // byte-identical afterwards.
    void restoreRefusesABadFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        // Rows are counted from 1: the second row has one value fewer than the seven fields.
        QTest::newRow("a short row") << "short" << QStringLiteral("文件已损坏：第 2 行有 6 个值，文件有 7 个字段");
        QTest::newRow("a row flagged deleted") << "deleted" << QStringLiteral("文件已损坏：第 3 行标记为已删除");
        // With every row deleted, the first row is named.
        QTest::newRow("every row flagged deleted") << "all deleted" << QStringLiteral("文件已损坏：第 1 行标记为已删除");
        QTest::newRow("a modified row") << "modified" << QStringLiteral("文件已损坏：第 1 行带有未保存的修改");
        QTest::newRow("an inserted row") << "inserted" << QStringLiteral("文件已损坏：第 4 行带有未保存的修改");
        // A row with plain status that still carries original values, made by RawDataSetFile with
        // withOriginal = 1.
        QTest::newRow("a plain row with an original") << "original" << QStringLiteral("文件已损坏：第 2 行带有修改前的值");
        QTest::newRow("a value left out") << "empty value" << QStringLiteral("文件已损坏：第 1 行缺少字段 BankName 的值");
        QTest::newRow("a number in a text column") << "number as text"
                                                  << QStringLiteral("表 Banks 第 5 行的字段 BankName 应为文本，文件中是整数“123”");
        QTest::newRow("a blob in a text column") << "blob" << QStringLiteral("表 Banks 第 3 行的字段 Remark 应为文本，文件中是二进制数据");
        QTest::newRow("a number as text in a number column")
            << "text as number" << QStringLiteral("表 Banks 第 1 行的字段 LevelNum 应为整数，文件中是文本“12”");
        QTest::newRow("data after the last row") << "trailing" << QStringLiteral("文件已损坏：最后一行之后还有数据");
        // A count of 4294967295 rows, which a file of about 20 MB cannot hold. The file is refused
        // by its size without the rows being read.
        QTest::newRow("a row count far beyond the file") << "huge count" << QStringLiteral("文件已损坏：行数与文件的大小不符");
        // A million rows with no values, with enough bytes appended that the count passes. The
        // first row then fails on its value count.
        QTest::newRow("a million empty rows") << "empty rows"
                                             << QStringLiteral("文件已损坏：第 1 行有 0 个值，文件有 7 个字段");
        // Cutting three bytes breaks the fifth row, the last of the five banks.
        QTest::newRow("truncated") << "truncated" << QStringLiteral("文件已损坏：第 5 行不完整");
        QTest::newRow("a named pipe") << "fifo" << QStringLiteral("这不是一个普通文件，不予还原");
        QTest::newRow("a folder") << "folder" << QStringLiteral("这不是一个普通文件，不予还原");
        // /dev/zero: no regular file, and one that never ends.
        QTest::newRow("a device") << "device" << QStringLiteral("这不是一个普通文件，不予还原");
        QTest::newRow("a link to a good file") << "link" << QStringLiteral("这是一个符号链接，不予还原");
        QTest::newRow("a dangling link") << "dangling" << QStringLiteral("这是一个符号链接，不予还原");
        QTest::newRow("the group may write it") << "group" << QStringLiteral("其他用户可以修改这个文件，不予还原");
        QTest::newRow("anyone may write it") << "world" << QStringLiteral("其他用户可以修改这个文件，不予还原");
        // The "missing" kind has no branch, so the path is never made.
        QTest::newRow("no such file") << "missing" << QStringLiteral("文件不存在");
        // Every value is checked, not the first of its kind: a text that is no
        // number hides neither a number as text nor a number with an exponent.
        QTest::newRow("texts in a number column, the second a number")
            << "texts" << QStringLiteral("表 Banks 第 1 行的字段 LevelNum 应为整数，文件中是文本“abc”");
        // 2.0 and 3.0 would come back as the integers 2 and 3.
        QTest::newRow("whole numbers as REAL in an integer column")
            << "whole reals" << QStringLiteral("表 Banks 第 1 行的字段 LevelNum 应为整数，文件中是小数“2”");
        // It could carry someone else's operators and passwords.
        QTest::newRow("another user's file") << "foreign" << QStringLiteral("这个文件属于用户 nobody，不是当前用户的文件，不予还原");
    }

    void restoreRefusesABadFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        // A good copy of Banks, kept owner-only, restored before the bad one to show that the
        // table itself restores.
        const QString good = m_out->path() + QStringLiteral("/good.cds");
        // The bad file takes the day backup name of Banks.
        QString file = m_out->path() + QStringLiteral("/20260305_Banks.cds");
        const QString banks = QStringLiteral("Select * From Banks");
        writeDataSetFile(banks, good);
        QVERIFY(QFile::setPermissions(good, QFile::ReadOwner | QFile::WriteOwner));
        const QStringList fields{"SID", "BankName", "ZYZJM", "ParentID", "LevelNum", "IsSysDefine", "Remark"};
        auto change = [&](const std::function<void(DataPacket &)> &c) { writeDataSetFile(banks, file, c); };
        // A bank row whose ParentID, LevelNum and Remark are NULL.
        const QStringList bank{"009", "新银行", "XYH", QString(), QString(), "0", QString()};
        if (kind == "short") {
            RawDataSetFile raw(QStringLiteral("Banks"), fields);
            // The second row keeps only the first six values.
            raw.rows({bank, bank.mid(0, 6)});
            QVERIFY(writeFile(file, raw.bytes));
        } else if (kind == "deleted") {
            // The third row, index 2, is flagged as deleted.
            change([](DataPacket &pk) { pk.rowsRef()[2].status = RowStatus::Deleted; });
        } else if (kind == "all deleted") {
            change([](DataPacket &pk) {
                for (PacketRow &r : pk.rowsRef()) {
                    // Each row gets an original, as a deleted row would have.
                    r.original = r.values;
                    r.status = RowStatus::Deleted;
                }
            });
        } else if (kind == "modified") {
            change([](DataPacket &pk) {
                pk.rowsRef()[0].original = pk.rows().at(0).values;
                // Changes BankName, the second field, so the row carries an unsaved change.
                pk.rowsRef()[0].values.set(1, QStringLiteral("改过的银行"));
                pk.rowsRef()[0].status = RowStatus::Modified;
            });
        } else if (kind == "inserted") {
            change([](DataPacket &pk) {
                pk.rowsRef()[3].original = pk.rows().at(3).values;
                pk.rowsRef()[3].status = RowStatus::Inserted;
            });
        } else if (kind == "original") {
            RawDataSetFile raw(QStringLiteral("Banks"), fields);
            QStringList second = bank;
            second[0] = QStringLiteral("010");
            raw.rows({bank, second}, 1);
            QVERIFY(writeFile(file, raw.bytes));
        } else if (kind == "empty value") {
            // An empty QVariant in BankName of the first row, reported as a missing value.
            change([](DataPacket &pk) { pk.rowsRef()[0].values.set(1, QVariant()); });
        } else if (kind == "number as text") {
            // The fifth row's BankName is set to an integer.
            change([](DataPacket &pk) { pk.rowsRef()[4].values.set(1, qlonglong(123)); });
        } else if (kind == "blob") {
            // Remark, the seventh field, of the third row is set to two bytes of binary data.
            change([](DataPacket &pk) { pk.rowsRef()[2].values.set(6, QByteArray("\x00\x01", 2)); });
        } else if (kind == "text as number") {
            // LevelNum, the fifth field, of the first row is set to a text of digits.
            change([](DataPacket &pk) { pk.rowsRef()[0].values.set(4, QStringLiteral("12")); });
        } else if (kind == "trailing") {
            writeDataSetFile(banks, file);
            QFile f(file);
            QVERIFY(f.open(QIODevice::Append));
            // Four bytes follow the last row, so the whole file was read and has extra bytes at
            // its end.
            f.write("more");
        } else if (kind == "huge count" || kind == "empty rows") {
            RawDataSetFile raw(QStringLiteral("Banks"), fields);
            const quint32 rows = kind == "huge count" ? 0xffffffffu : 1000000u;
            // The count follows the field list directly, as in RawDataSetFile::rows.
            raw.out << rows;
            // Each row: status, change order, no values, no original values.
            QByteArray row;
            // 4 + 8 + 4 + 4 = 20 bytes per row, so a million rows take 20 MB.
            QDataStream(&row, QIODevice::WriteOnly) << qint32(0) << qint64(0) << quint32(0) << quint32(0);
            // For the huge count, only a million rows are written, far fewer than claimed.
            raw.bytes.append(row.repeated(qMin<quint32>(rows, 1000000u)));
            if (kind == "empty rows") // room enough for a million rows of every field: the count passes
                raw.bytes.append(QByteArray(7 * 1000000, '\0'));
            QVERIFY(writeFile(file, raw.bytes));
        } else if (kind == "truncated") {
            writeDataSetFile(banks, file);
            QFile f(file);
            QVERIFY(f.resize(f.size() - 3));
        } else if (kind == "fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(file));
        } else if (kind == "device") {
            // Reads from a device instead of a file in m_out.
            file = QStringLiteral("/dev/zero");
        } else if (kind == "link") {
            // A link to the good file: its target would restore, so the link itself is what is
            // refused.
            QVERIFY(QFile::link(good, file));
        } else if (kind == "dangling") {
            QVERIFY(QFile::link(m_out->path() + QStringLiteral("/gone.cds"), file));
        } else if (kind == "texts") {
            change([](DataPacket &pk) {
                pk.rowsRef()[0].values.set(4, QStringLiteral("abc"));
                pk.rowsRef()[1].values.set(4, QStringLiteral("123"));
                // The first bad value is "abc" in row 1. "123" and "4.5e1" in later rows are bad
                // as well, but only the first is named.
                pk.rowsRef()[2].values.set(4, QStringLiteral("4.5e1"));
            });
        } else if (kind == "whole reals") {
            change([](DataPacket &pk) {
                // Whole numbers stored as REALs, named as 小数 with the text "2".
                pk.rowsRef()[0].values.set(4, 2.0);
                pk.rowsRef()[1].values.set(4, 3.0);
            });
        } else if (kind == "foreign") {
            if (!runningAsRoot())
                QSKIP("only root can give a file to another user");
            writeDataSetFile(banks, file);
            // Made readable by others before the chown, so ownership, not permission, is what the
            // restore refuses.
            QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
#ifndef Q_OS_WIN
            QCOMPARE(::chown(QFile::encodeName(file).constData(), 65534, 65534), 0);
#endif
        } else if (kind == "group" || kind == "world") {
            writeDataSetFile(banks, file);
            // The group may read it, and either the group or others may write it.
            QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                    | (kind == "group" ? QFile::WriteGroup : QFile::WriteOther)));
        }
        // Regular files of the other kinds are made owner-only, so the permission check cannot be
        // the reason given. The group, world and foreign cases keep their modes.
        if (QFileInfo(file).isFile() && !QFileInfo(file).isSymLink() && kind != "group" && kind != "world"
            && kind != "foreign")
            QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
        // The good file restores: what goes wrong is the file, not the table.
        QVERIFY(RestoreTable(QStringLiteral("Banks"), good));
        // Read after the good restore, so the bad attempt is compared with that state.
        const QByteArray db = readFile(m_folder->dbPath());
        QVERIFY(db.startsWith("SQLite format 3")); // a database read, so that "unchanged" means something
        const QStringList out = folderState(m_out->path());

        QElapsedTimer clock;
        clock.start();
        const RestoreOutcome outcome = TryRestoreTable(QStringLiteral("Banks"), file);
        const qint64 took = clock.elapsed();
        QVERIFY(!outcome.restored);
        // The database was free, so the refusal is not reported as busy.
        QVERIFY(!outcome.databaseBusy);
        QCOMPARE(outcome.reason, reason);
        // Three seconds at most, so the huge count, the million rows and /dev/zero are refused
        // without reading on.
        QVERIFY2(took < 3000, qPrintable(QString::number(took)));
        QCOMPARE(readFile(m_folder->dbPath()), db);
        // The refused file, the good file and everything else in m_out are unchanged.
        QCOMPARE(folderState(m_out->path()), out);
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // A restore file is read a row at a time: a file of 120 MB that proves
    // damaged at its end is refused without the program ever holding it whole.
    void restoreReadsALargeFileRowByRow()
    {
#ifndef Q_OS_LINUX
        QSKIP("the peak memory is read from /proc");
#else
        const QString file = m_out->path() + QStringLiteral("/20260305_Banks.cds");
        const QStringList fields{"SID", "BankName", "ZYZJM", "ParentID", "LevelNum", "IsSysDefine", "Remark"};
        // Enough rows of just over 500 bytes each to pass 120 MB.
        constexpr int Rows = 240000;
        {
            RawDataSetFile raw(QStringLiteral("Banks"), fields);
            // The count claims all 240,000 rows, and only the last one is short.
            raw.out << quint32(Rows);
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            QVERIFY(out.write(raw.bytes) == raw.bytes.size());
            // 255 UTF-16 units: 510 bytes in the stream plus a 4-byte length.
            const QString remark(255, u'备'); // as wide as the column
            // Row i's bytes depend on i % 1000 alone (and on being the last): each
            // is made once, and the file written in large pieces.
            auto rowBytes = [&](int i) {
                // Status, change order, the values (2: a text, 1: NULL), no original values.
                QByteArray bytes;
                QDataStream row(&bytes, QIODevice::WriteOnly);
                row.setVersion(QDataStream::Qt_6_0);
                // The last row holds 6 values; every other row holds 7.
                row << qint32(0) << qint64(0) << quint32(i == Rows ? 6 : 7);
                // SID is i modulo 1000 padded to three digits (for example, row 1234 gets "234").
                // BankName is a text, the next three values are NULL, and IsSysDefine is "0".
                row << quint8(2) << QStringLiteral("%1").arg(i % 1000, 3, 10, QLatin1Char('0')) << quint8(2)
                    << QStringLiteral("银行") << quint8(1) << quint8(1) << quint8(1) << quint8(2) << QStringLiteral("0");
                if (i != Rows)
                    row << quint8(2) << remark;
                // No original values.
                row << quint32(0);
                return bytes;
            };
            QList<QByteArray> rows(1000);
            // Row 1000 lands in slot 0, so each slot holds the bytes of one residue.
            for (int i = 1; i <= 1000; ++i)
                rows[i % 1000] = rowBytes(i);
            QByteArray piece;
            for (int i = 1; i <= Rows; ++i) {
                // The last row is built on its own because its bytes differ.
                piece += i == Rows ? rowBytes(i) : rows.at(i % 1000);
                // Written in pieces of at least 4 MB, so generating the file never holds it whole
                // either.
                if (piece.size() >= 4 * 1024 * 1024 || i == Rows) {
                    QVERIFY(out.write(piece) == piece.size());
                    piece.clear();
                }
            }
            QVERIFY(out.size() > 120 * 1000 * 1000);
        }
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
        // The peak so far forgotten, so that the restore's own shows.
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        // Writing "5" to clear_refs resets the process's peak resident size (VmHWM). Where that is
        // not allowed, the test skips.
        if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
            QSKIP("the peak memory of this process cannot be reset here");
        clear.close();
        auto peakKB = [] {
            QFile status(QStringLiteral("/proc/self/status"));
            if (!status.open(QIODevice::ReadOnly))
                return qint64(-1);
            for (const QByteArray &line : status.readAll().split('\n'))
                if (line.startsWith("VmHWM:"))
                    return line.mid(6).trimmed().split(' ').first().toLongLong();
            return qint64(-1);
        };
        const qint64 before = peakKB();
        QVERIFY(before > 0);
        const RestoreOutcome outcome = TryRestoreTable(QStringLiteral("Banks"), file);
        const qint64 grew = peakKB() - before;
        QVERIFY(!outcome.restored);
        QCOMPARE(outcome.reason, QStringLiteral("文件已损坏：第 240000 行有 6 个值，文件有 7 个字段"));
        // The peak may grow by less than 40 MB, under a third of the file's size.
        QVERIFY2(grew < 40 * 1024, qPrintable(QStringLiteral("the peak grew by %1 KB").arg(grew)));
#endif
    }

    // A second backup of the day that fails part-way leaves the day's earlier one
    // as it was, and nothing of its own.
    void failedBackupLeavesTheDaysEarlierOne()
    {
        backup();
        // New data for the second backup to write.
        m_folder->exec(QStringLiteral("INSERT INTO Banks (SID, BankName) VALUES ('009', '新银行')"));
        m_folder->exec(QStringLiteral("DELETE FROM ZhaiYao"));
        // The last table's file cannot be written: a folder stands where it is made.
        const QString last = userTables(*m_folder).last();
        // The temporary name the backup writes the last table's file under: a dot, the final name,
        // and ".new".
        const QString blocked = dayFolder() + QStringLiteral("/.") + Day + '_' + last + QStringLiteral(".cds.new");
        // A folder with a child takes that name, so the temporary cannot be made there.
        QVERIFY(QDir().mkpath(blocked + QStringLiteral("/x")));
        // The snapshot includes the blocking folder, so a change to it would show too.
        const QStringList earlier = folderState(dayFolder());
        FolderAnswer a;
        a.pick = m_out->path();
        auto h = answerFolder(a);
        try {
            BackupDatabase(true);
            QFAIL("the backup went through");
        } catch (const AppError &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("数据导出失败！")), qPrintable(e.message()));
        }
        // The earlier files are unchanged and no temporary of this run remains, so files written
        // before the failure were never put in place.
        QCOMPARE(folderState(dayFolder()), earlier);
    }

    // A value longer than its column takes is refused as soon as its length is
    // read: a text of 8 million characters in a column of 200 never reaches the
    // program's memory, nor the database.
    void restoreRefusesALongValueWhileReadingIt()
    {
#ifndef Q_OS_LINUX
        QSKIP("the peak memory is read from /proc");
#else
        const QString file = m_out->path() + QStringLiteral("/20260305_ZhaiYao.cds");
        const QStringList fields{"SID", "ZYName", "ZYZJM", "IsSysDefine"};
        {
            RawDataSetFile raw(QStringLiteral("ZhaiYao"), fields);
            // 8,388,608 characters in ZYName, a column of 200.
            raw.rows({{"901", QString(8 * 1024 * 1024, u'长'), "C", "0"}});
            // A QDataStream string takes two bytes per character, so the value alone is 16 MB.
            QVERIFY(raw.bytes.size() > 16 * 1024 * 1024);
            QVERIFY(writeFile(file, raw.bytes));
        }
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
        const QByteArray db = readFile(m_folder->dbPath());
        QVERIFY(db.startsWith("SQLite format 3"));
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
            QSKIP("the peak memory of this process cannot be reset here");
        clear.close();
        auto peakKB = [] {
            QFile status(QStringLiteral("/proc/self/status"));
            if (!status.open(QIODevice::ReadOnly))
                return qint64(-1);
            for (const QByteArray &line : status.readAll().split('\n'))
                if (line.startsWith("VmHWM:"))
                    return line.mid(6).trimmed().split(' ').first().toLongLong();
            return qint64(-1);
        };
        const qint64 before = peakKB();
        QVERIFY(before > 0);
        const RestoreOutcome outcome = TryRestoreTable(QStringLiteral("ZhaiYao"), file);
        const qint64 grew = peakKB() - before;
        QVERIFY(!outcome.restored);
        QCOMPARE(outcome.reason,
                 QStringLiteral("表 ZhaiYao 第 1 行的字段 ZYName 长于它能存放的 200 个字符（文件中约有 8388608 个字符）"));
        // The value is 16 MB in the file and would take as much again as a text.
        QVERIFY2(grew < 8 * 1024, qPrintable(QStringLiteral("the peak grew by %1 KB").arg(grew)));
        QCOMPARE(readFile(m_folder->dbPath()), db);
#endif
    }

    // Every value is checked against its column's kind before anything is written,
    // and the refusal names the table, the row and the column; the database is
    // byte for byte as it was.
    void restoreRefusesAValueOfTheWrongKind_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("reason"); // empty: restored
        // The reasons name the second row in BillID order.
        const QString bill = QStringLiteral("表 PiaoJu 第 2 行的字段 ");
        QTest::newRow("letters as an amount") << "XiaoxieJiner" << QVariant(QStringLiteral("abc"))
                                              << bill + QStringLiteral("XiaoxieJiner 应为数值，文件中是文本“abc”");
        QTest::newRow("a date as an amount") << "XiaoxieJiner" << QVariant(QStringLiteral("2026-03-05"))
                                             << bill + QStringLiteral("XiaoxieJiner 应为数值，文件中是文本“2026-03-05”");
        QTest::newRow("an amount as text") << "XiaoxieJiner" << QVariant(QStringLiteral("123.45"))
                                           << bill + QStringLiteral("XiaoxieJiner 应为数值，文件中是文本“123.45”");
        QTest::newRow("no number as an amount") << "XiaoxieJiner" << QVariant(std::nan(""))
                                                << bill + QStringLiteral("XiaoxieJiner 应为数值，文件中是小数“nan”");
        QTest::newRow("a word as a count") << "ZSNum1" << QVariant(QStringLiteral("many"))
                                           << bill + QStringLiteral("ZSNum1 应为整数，文件中是文本“many”");
        QTest::newRow("a fraction as a count") << "ZSNum1" << QVariant(1.5)
                                               << bill + QStringLiteral("ZSNum1 应为整数，文件中是小数“1.5”");
        QTest::newRow("a day that does not exist") << "CPDate" << QVariant(QStringLiteral("2026-02-30"))
                                                   << bill + QStringLiteral("CPDate 应为日期（如 2026-03-05），文件中是文本“2026-02-30”");
        QTest::newRow("a word as a date") << "CPDate" << QVariant(QStringLiteral("yesterday"))
                                          << bill + QStringLiteral("CPDate 应为日期（如 2026-03-05），文件中是文本“yesterday”");
        QTest::newRow("a date of year 12026") << "HPDaoQiRi" << QVariant(QDate(12026, 3, 5))
                                              << bill + QStringLiteral("HPDaoQiRi 应为日期（如 2026-03-05），文件中是日期“12026-03-05”");
        // A valid QDate is accepted (empty reason).
        QTest::newRow("a date of a file") << "HPDaoQiRi" << QVariant(QDate(2026, 4, 5)) << QString();
        QTest::newRow("a number as a date") << "HPDaoQiRi" << QVariant(qlonglong(20260305))
                                            << bill + QStringLiteral("HPDaoQiRi 应为日期（如 2026-03-05），文件中是整数“20260305”");
        QTest::newRow("a date with a bad time") << "CPDate" << QVariant(QStringLiteral("2026-03-05 25:00"))
                                                << bill + QStringLiteral("CPDate 应为日期（如 2026-03-05），文件中是文本“2026-03-05 25:00”");
        // An integer in a text column is refused, as a text in a number column is.
        QTest::newRow("a number as text of a text column") << "ZhaiYao" << QVariant(qlonglong(7))
                                                           << bill + QStringLiteral("ZhaiYao 应为文本，文件中是整数“7”");
        QTest::newRow("201 characters in a column of 200") << "ZhaiYao" << QVariant(QString(201, u'货'))
                                                           << bill + QStringLiteral("ZhaiYao 长于它能存放的 200 个字符（文件中有 201 个）");
        // Kept: 200 characters, each outside the basic plane (two UTF-16 units).
        QString wide;
        for (int i = 0; i < 200; ++i)
            wide += QString::fromUcs4(U"\U00020000");
        QTest::newRow("200 characters of two units each") << "ZhaiYao" << QVariant(wide) << QString();
        QTest::newRow("a date with its time") << "CPDate" << QVariant(QStringLiteral("2026-03-05 09:30:00")) << QString();
        QTest::newRow("a date with a time in UTC") << "CPDate" << QVariant(QStringLiteral("2026-03-05T01:30:00.000Z"))
                                                   << QString();
        // An integer in an amount column is accepted.
        QTest::newRow("a whole amount") << "XiaoxieJiner" << QVariant(qlonglong(100)) << QString();
    }

    void restoreRefusesAValueOfTheWrongKind()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(QString, reason);
        fillFixture();
        const QString file = m_out->path() + QStringLiteral("/20260305_PiaoJu.cds");
        // Ordered by BillID, so index 1 is the bill ending 0002, which the reasons call row 2.
        writeDataSetFile(QStringLiteral("Select * From PiaoJu Order By BillID"), file, [&](DataPacket &pk) {
            pk.rowsRef()[1].values.set(pk.fieldIndex(column), value);
        });
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
        // Removes the other bill, so a successful restore shows as a count back to 2.
        m_folder->exec(QStringLiteral("DELETE FROM PiaoJu WHERE BillID = 'ZP-2026-03-05-0001'"));
        const QByteArray db = readFile(m_folder->dbPath());
        const RestoreOutcome outcome = TryRestoreTable(QStringLiteral("PiaoJu"), file);
        QCOMPARE(outcome.reason, reason);
        QCOMPARE(outcome.restored, reason.isEmpty());
        if (reason.isEmpty()) {
            QCOMPARE(m_folder->value(QStringLiteral("SELECT count(*) FROM PiaoJu")).toInt(), 2);
            // The stored value must read back as the same text the file held.
            QCOMPARE(m_folder->value(QStringLiteral("SELECT %1 FROM PiaoJu WHERE BillID = 'ZP-2026-03-05-0002'").arg(column))
                         .toString(),
                     value.toString());
        } else {
            // A refused value leaves the database byte for byte as it was.
            QCOMPARE(readFile(m_folder->dbPath()), db);
        }
    }

    // Every kind of value comes back exactly: a date with its time, a time, a
    // blob, NULL apart from an empty text, REALs to the last bit; the engine's
    // own dump of the database is the same before and after.
    void backupAndRestoreGiveBackEveryValue()
    {
        // Probed first only to learn whether the shell exists.
        const QString before0 = sqliteDump(m_folder->dbPath());
        if (before0.isEmpty())
            QSKIP("the sqlite3 shell is not installed");
        // Covers declared types of every affinity, plus an untyped column X.
        m_folder->exec(QStringLiteral("CREATE TABLE Kinds (ID INTEGER PRIMARY KEY, D DATE, DT DATETIME, T TIME, "
                                      "B BLOB, S VARCHAR(20), R REAL, N NUMERIC, I INTEGER, X)"));
        m_folder->exec(QStringLiteral(
            "INSERT INTO Kinds VALUES (1, '2026-12-01 10:20:30', '2026-12-01T10:20:30.123', '10:20:30', X'00FF10', '', "
            "0.30000000000000004, 1e300, 9223372036854775807, NULL)"));
        // An empty blob, the smallest 64-bit integer and -0.1.
        m_folder->exec(QStringLiteral("INSERT INTO Kinds VALUES (2, NULL, '2026-12-01', '23:59:59.999', X'', NULL, "
                                      "1e-300, -0.1, -9223372036854775808, 1.5)"));
        m_folder->exec(QStringLiteral("INSERT INTO Kinds VALUES (3, '2024-02-29', '2026-12-01 10:20', '00:00', NULL, "
                                      "'票据 ''引号'' \t tab', 12, 7, 0, X'41')"));
        // Text in the blob column, and a single blank distinct from an empty text.
        m_folder->exec(QStringLiteral("INSERT INTO Kinds VALUES (4, '2026-12-01T23:59', NULL, NULL, 'text in a blob column', "
                                      "' ', 123456789.123456789, 7.5, 3, 'text')"));
        m_folder->exec(QStringLiteral(
            "INSERT INTO PiaoJu (BillID, State, CPDate, XiaoxieJiner, ZhaiYao) VALUES ('ZP-2026-12-01-0001', '1', "
            "'2026-12-01 10:20:30', 1234567.89, '')"));
        m_folder->exec(QStringLiteral("INSERT INTO PiaoJu (BillID, State, CPDate, XiaoxieJiner, ZhaiYao) VALUES "
                                      "('ZP-2026-12-01-0002', '1', '2026-12-01', 0.1, NULL)"));
        const QString before = sqliteDump(m_folder->dbPath());
        // The dump keeps the date with its time as text, so comparing dumps checks text as well as
        // numbers.
        QVERIFY(before.contains(QStringLiteral("'2026-12-01 10:20:30'")));
        backup();

        // Every table changed or emptied meanwhile.
        for (const QString &t : userTables(*m_folder))
            m_folder->exec(QStringLiteral("DELETE FROM \"%1\"").arg(t));
        QVERIFY(sqliteDump(m_folder->dbPath()) != before);

        for (const QString &t : userTables(*m_folder)) {
            const RestoreOutcome o = TryRestoreTable(t, backupFile(t));
            QVERIFY2(o.restored, qPrintable(t + QStringLiteral(": ") + o.reason));
        }
        // The engine's own dump compares types as well as values, so 12 next to 12.0 or NULL next
        // to '' would show.
        QCOMPARE(sqliteDump(m_folder->dbPath()), before);
    }

    // ---- another program holds the database ----------------------------

    // The restore waits once: the first file names the reason, the others are not
    // tried and say why; nothing is written.
    void restoreStopsAtTheFirstBusyTable()
    {
        // Another program's lock is waited for briefly here (500 ms), then given up.
        DbConnection::setBusyTimeout(500);
        // Restores the default timeout when the test ends, pass or fail.
        const auto defaultWait = qScopeGuard([] { DbConnection::setBusyTimeout(DbConnection::DefaultBusyTimeoutMs); });
        backup();
        // The purpose table is emptied, so a restore that did write would change the database.
        m_folder->exec(QStringLiteral("DELETE FROM ZhaiYao"));
        auto w = makeMain();
        const QByteArray db = readFile(m_folder->dbPath());
        QVERIFY(db.startsWith("SQLite format 3")); // a database read, so that "unchanged" means something
        Modal::setFileHandler([&](const Modal::FileRequest &) {
            return QStringList{backupFile(QStringLiteral("BiZhong")), backupFile(QStringLiteral("Banks")),
                               backupFile(QStringLiteral("ZhaiYao"))}
                .join('\n');
        });
        // Another program's lock on the database, held until released.
        DatabaseLock other(m_folder->dbPath());
        m_boxes->answer(QMessageBox::Yes);
        QElapsedTimer clock;
        clock.start();
        w->BarItem(QStringLiteral("btnRestore"))->trigger();
        const qint64 took = clock.elapsed();
        other.release();
        // Between 500 and 1000 ms: the first file waited out its timeout, and the other two did
        // not wait.
        QVERIFY2(took >= 500 && took < 1000, qPrintable(QString::number(took))); // one wait, not three
        QCOMPARE(m_boxes->boxes.size(), 2);
        // The first file gives the engine's reason. The others are listed as not restored because
        // the database is in use.
        QCOMPARE(m_boxes->boxes[1].text,
                 QStringLiteral("下列备份文件未还原成功：    \n\r"
                                "\n\r  20260305_BiZhong.cds：数据库正被其他程序使用，请稍后再试 (database is locked)"
                                "\n\r  20260305_Banks.cds：未还原，数据库正被其他程序使用"
                                "\n\r  20260305_ZhaiYao.cds：未还原，数据库正被其他程序使用"));
        // Nothing was written while the lock was held.
        QCOMPARE(readFile(m_folder->dbPath()), db);
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // The backup names the busy database and the panel shows its own text again.
    void backupNamesABusyDatabase()
    {
        // Another program's lock is waited for briefly here (50 ms), then given up.
        DbConnection::setBusyTimeout(50);
        const auto defaultWait = qScopeGuard([] { DbConnection::setBusyTimeout(DbConnection::DefaultBusyTimeoutMs); });
        auto w = makeMain();
        auto *lb = w->findChild<QLabel *>(QStringLiteral("lbNotice"));
        // Whatever the label's visibility before the command, the command must leave it the same.
        const bool labelShown = lb->isVisible();
        FolderAnswer a;
        a.pick = m_out->path();
        auto h = answerFolder(a);
        DatabaseLock other(m_folder->dbPath());
        w->BarItem(QStringLiteral("btnBackup"))->trigger();
        // Released right after the command, which by then has returned.
        other.release();
        QCOMPARE(m_boxes->texts(),
                 QStringList{QStringLiteral("数据导出失败！数据库正被其他程序使用，请稍后再试 (database is locked)")});
        QCOMPARE(w->noticeText(), QStringLiteral("当前最新版本: V1.49"));
        QCOMPARE(lb->isVisible(), labelShown);
        // No file of the refused backup is left in the day folder.
        QVERIFY(QDir(dayFolder()).isEmpty());
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // A damaged database is checked before it is backed up and said; what can be
    // read is still written (it may be all the office has), the tables that cannot
    // be read named; the file is not touched, and written no more.
    void backupOfADamagedDatabaseSaysSo_data()
    {
        QTest::addColumn<QString>("damaged"); // the table or index whose page is overwritten
        QTest::addColumn<QString>("unread");  // what the operator is told of the tables
        // The box then names the unread table.
        QTest::newRow("a table") << "CPDanWei" << QStringLiteral("；以下表未能读出，没有备份：CPDanWei。");
        // Only an index is damaged, so every table is read and the message ends at once.
        QTest::newRow("an index only") << "PiaoJu_Type_Date" << QStringLiteral("。");
    }

    void backupOfADamagedDatabaseSaysSo()
    {
        QFETCH(QString, damaged);
        QFETCH(QString, unread);
        fillFixture();
        // Overwrites a page of the named table or index, as the column note says.
        m_folder->damage(damaged);
        const QByteArray db = readFile(m_folder->dbPath());
        FolderAnswer a;
        a.pick = m_out->path();
        auto h = answerFolder(a);
        QVERIFY(BackupDatabase(true));
        QCOMPARE(m_boxes->texts(),
                 QStringList{QStringLiteral("备份前检查发现数据库文件 %1 已经损坏 (database disk image is malformed)。\n"
                                            "备份仍已写入 %2，其中是还能读出的数据%3\n"
                                            "为免损坏扩大，程序重新启动之前不再写入这个文件。请管理员用损坏之前的备份还原数据库。")
                                 .arg(QDir::toNativeSeparators(m_folder->dbPath()), QDir::toNativeSeparators(dayFolder()),
                                      unread)});
        QCOMPARE(m_boxes->boxes[0].icon, QMessageBox::Warning);
        ClientDataSet ds;
        ds.loadFromFile(backupFile(QStringLiteral("PiaoJu")));
        // Both bills are in the backup file.
        QCOMPARE(ds.recordCount(), 2);
        // CPDanWei's file exists only when its own table was not the one damaged.
        QCOMPARE(QFile::exists(backupFile(QStringLiteral("CPDanWei"))), damaged != QLatin1String("CPDanWei"));
        QVERIFY(QFile::exists(backupFile(QStringLiteral("SPDanWei"))));
        // The backup did not write to the damaged database.
        QCOMPARE(readFile(m_folder->dbPath()), db);
        // Nothing more is written to it.
        bool refused = false;
        try {
            // After a damaged database is found, the data layer refuses writes until the program
            // restarts.
            RunSQL(QStringLiteral("Update Banks Set Remark = 'x'"));
        } catch (const std::exception &) {
            refused = true;
        }
        QVERIFY(refused);
        // The refused write left the file unchanged.
        QCOMPARE(readFile(m_folder->dbPath()), db);
    }

    // A restore into a damaged database is refused before anything is written:
    // one box naming the file, whichever table the files are of, the file as it was.
    void restoreIntoADamagedDatabaseIsRefused()
    {
        backup();
        m_folder->exec(QStringLiteral("DELETE FROM ZhaiYao"));
        // The purpose table is emptied first, so a restore that went through would show.
        m_folder->damage(QStringLiteral("CPDanWei"));
        const QByteArray db = readFile(m_folder->dbPath());
        QVERIFY(db.startsWith("SQLite format 3"));
        const QString expected =
            QStringLiteral("数据库文件 %1 已经损坏 (database disk image is malformed)，不能还原到这个文件，没有写入任何数据。"
                           "请管理员先换上一个完好的数据库文件（程序自带的 Data/PJMain.db 的副本），再还原备份。")
                .arg(QDir::toNativeSeparators(m_folder->dbPath()));

        auto w = makeMain();
        Modal::setFileHandler([&](const Modal::FileRequest &) {
            // Two files, neither of the damaged table. The refusal depends on the database, not on
            // the tables.
            return QStringList{backupFile(QStringLiteral("ZhaiYao")), backupFile(QStringLiteral("Banks"))}.join('\n');
        });
        m_boxes->answer(QMessageBox::Yes);
        w->BarItem(QStringLiteral("btnRestore"))->trigger();
        // A single box after the question, not one per file.
        QCOMPARE(m_boxes->texts(),
                 (QStringList{QStringLiteral("是否真的还原数据库？，现有数据将被覆盖，请谨慎操作！"), expected}));
        QCOMPARE(m_boxes->boxes[1].icon, QMessageBox::Critical);
        QCOMPARE(readFile(m_folder->dbPath()), db);

        // A table restored on its own checks the file too.
        const RestoreOutcome o = TryRestoreTable(QStringLiteral("ZhaiYao"), backupFile(QStringLiteral("ZhaiYao")));
        QVERIFY(!o.restored);
        // Reported as a damaged database, apart from a bad file or a busy one.
        QVERIFY(o.databaseDamaged);
        QCOMPARE(o.reason, expected);
        QCOMPARE(readFile(m_folder->dbPath()), db);
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // A table with damaged pages is backed up row range by row range around them:
    // every row on a sound page is saved as it was, the box names the rows saved
    // and lost and where; the day folder then holds this backup's files only,
    // none of the day's earlier one (a table dropped since, a table not read).
    void backupSavesWhatCanBeReadOfADamagedTable()
    {
        m_folder->exec(QStringLiteral(
            "INSERT INTO PiaoJu (BillID, PJTypeID, State, CPDate, XiaoxieJiner, ZhaiYao) "
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
            "SELECT printf('ZP-2026-03-05-%05d', i), '001', '1', '2026-03-05', i * 1.25, printf('货款 %d', i) FROM n"));
        m_folder->exec(QStringLiteral("INSERT INTO CPDanWei (CustomID, CustomName) VALUES ('000901', '本单位')"));
        m_folder->exec(QStringLiteral("CREATE VIEW vCustomers AS SELECT CustomID, CustomName FROM SPDanWei"));
        backup(); // the day's earlier backup
        // The earlier backup holds the view and CPDanWei. This backup must leave neither in the
        // day folder.
        QVERIFY(QFile::exists(backupFile(QStringLiteral("vCustomers"))));
        QVERIFY(QFile::exists(backupFile(QStringLiteral("CPDanWei"))));
        m_folder->exec(QStringLiteral("DROP VIEW vCustomers"));
        m_folder->exec(QStringLiteral("INSERT INTO Banks (SID, BankName) VALUES ('009', '新银行')"));

        // The leaves of the bills' table in order, with the rows each holds; the
        // rows went in in row-number order 1 to 3000.
        const QList<QVariantList> leaves = m_folder->rows(QStringLiteral(
            "SELECT pageno, ncell FROM dbstat WHERE name = 'PiaoJu' AND pagetype = 'leaf' ORDER BY path"));
        QVERIFY2(leaves.size() > 60, qPrintable(QString::number(leaves.size())));
        QList<int> firstRow; // the row number of each leaf's first row
        int rows = 0;
        for (const QVariantList &l : leaves) {
            // Counts rows from 1. If the leaves held 40 rows each, the first rows would be 1, 41,
            // 81 and so on.
            firstRow << rows + 1;
            rows += l.at(1).toInt();
        }
        QCOMPARE(rows, 3000);
        // Leaf indexes from 0: leaves 10 and 11 are side by side, and leaf 50 stands alone.
        const QList<int> damaged{10, 11, 50}; // two leaves side by side, one alone
        int lost = 0;
        for (int i : damaged)
            lost += leaves.at(i).at(1).toInt();
        const QStringList before = dumpTable(*m_folder, QStringLiteral("PiaoJu"));
        const QMap<QString, QStringList> sound = dumpDatabase(*m_folder);
        const int pageSize = m_folder->value(QStringLiteral("PRAGMA page_size")).toInt();
        {
            QFile f(m_folder->dbPath());
            QVERIFY(f.open(QIODevice::ReadWrite));
            for (int i : damaged) {
                // Pages are numbered from 1, so page n starts at (n - 1) × pageSize.
                QVERIFY(f.seek(qint64(leaves.at(i).at(0).toInt() - 1) * pageSize));
                // Fills each chosen leaf with a single repeated byte, leaving the other pages
                // intact.
                QCOMPARE(f.write(QByteArray(pageSize, char(0x5a))), qint64(pageSize));
            }
        }
        // CPDanWei is damaged as a whole, so it is also named as not read.
        m_folder->damage(QStringLiteral("CPDanWei"));
        const QByteArray db = readFile(m_folder->dbPath());

        FolderAnswer a;
        a.pick = m_out->path();
        auto h = answerFolder(a);
        QVERIFY(BackupDatabase(true));
        // Each gap is bounded by the last row before it and the first row after it. With 40 rows
        // per leaf, leaves 10 and 11 give "between 400 and 481".
        const QString partial =
            QStringLiteral("PiaoJu：备份了 %1 行，%2 行未能读出（行号 %3 与 %4 之间、行号 %5 与 %6 之间）")
                .arg(3000 - lost)
                .arg(lost)
                .arg(firstRow.at(10) - 1)
                .arg(firstRow.at(12))
                .arg(firstRow.at(50) - 1)
                .arg(firstRow.at(51));
        QCOMPARE(m_boxes->texts(),
                 QStringList{QStringLiteral("备份前检查发现数据库文件 %1 已经损坏 (database disk image is malformed)。\n"
                                            "备份仍已写入 %2，其中是还能读出的数据；以下表未能读出，没有备份：CPDanWei。\n"
                                            "以下表只备份了能读出的行：\n%3。\n"
                                            "为免损坏扩大，程序重新启动之前不再写入这个文件。请管理员用损坏之前的备份还原数据库。")
                                 .arg(QDir::toNativeSeparators(m_folder->dbPath()), QDir::toNativeSeparators(dayFolder()),
                                      partial)});
        QCOMPARE(readFile(m_folder->dbPath()), db);

        // The files of the day: this backup's, every one.
        QStringList expected;
        for (const QString &t : userTables(*m_folder))
            if (t != QLatin1String("CPDanWei"))
                expected << Day + '_' + t + ".cds";
        expected.sort();
        // Listed with hidden and system entries, so neither a temporary file nor a file of the
        // earlier backup escapes the comparison.
        QCOMPARE(QDir(dayFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                             QDir::Name),
                 expected);

        // Every bill saved is the bill as it was.
        ClientDataSet ds;
        ds.loadFromFile(backupFile(QStringLiteral("PiaoJu")));
        QCOMPARE(ds.recordCount(), 3000 - lost);
        // A fresh folder. The restored bills must then be exactly the saved ones.
        newFolder(false);
        m_folder->exec(QStringLiteral("DELETE FROM Banks"));
        QVERIFY(RestoreTable(QStringLiteral("PiaoJu"), backupFile(QStringLiteral("PiaoJu"))));
        QVERIFY(RestoreTable(QStringLiteral("Banks"), backupFile(QStringLiteral("Banks"))));
        const QStringList saved = dumpTable(*m_folder, QStringLiteral("PiaoJu"));
        QCOMPARE(saved.size(), 3000 - lost);
        for (const QString &bill : saved)
            QVERIFY2(before.contains(bill), qPrintable(bill));
        // Banks lies on no damaged page and comes back whole.
        QCOMPARE(dumpTable(*m_folder, QStringLiteral("Banks")), sound.value(QStringLiteral("Banks")));
    }

    // ---- templates -----------------------------------------------------

    void templateNames() { QCOMPARE(TemplateNames(), Templates); }

    void templatesRoundTrip()
    {
        newFolder(true);
        const QString dir = m_folder->path();
        QMap<QString, QByteArray> original;
        for (const QString &bank : Banks)
            for (const QString &name : Templates) {
                // Every template of every bank exists and is not empty.
                const QByteArray bytes = readFile(dir + "Report/" + bank + '/' + name + ".rmf");
                QVERIFY2(!bytes.isEmpty(), qPrintable(bank + '/' + name));
                original.insert(bank + '/' + name, bytes);
            }
        // A template of another name is left alone.
        QVERIFY(writeFile(dir + QStringLiteral("Report/中国银行/支票.rmf"), "other"));

        auto w = makeMain();
        m_boxes->answer(QMessageBox::Yes);
        w->BarItem(QStringLiteral("dxBarLargeButton51"))->trigger();
        QCOMPARE(m_boxes->texts(), (QStringList{QStringLiteral("是否真的备份模版？"), QStringLiteral("备份成功！")}));
        QCOMPARE(m_boxes->boxes[1].icon, QMessageBox::Information);
        for (const QString &bank : Banks) {
            // Exactly the named templates are copied, no more.
            QCOMPARE(QDir(dir + "Backup/" + bank).entryList(QDir::Files).size(), Templates.size());
            for (const QString &name : Templates)
                QCOMPARE(readFile(dir + "Backup/" + bank + '/' + name + ".rmf"), original.value(bank + '/' + name));
        }
        QVERIFY(!QFile::exists(dir + QStringLiteral("Backup/中国银行/支票.rmf")));

        // Spoilt templates come back from the backup.
        for (const QString &bank : Banks) {
            // Spoils one template and deletes another in each bank.
            QVERIFY(writeFile(dir + "Report/" + bank + QStringLiteral("/现金支票.rmf"), "spoilt"));
            QVERIFY(QFile::remove(dir + "Report/" + bank + QStringLiteral("/贷记凭证.rmf")));
        }
        m_boxes->clear();
        m_boxes->answer(QMessageBox::Yes);
        w->BarItem(QStringLiteral("dxBarLargeButton52"))->trigger();
        QCOMPARE(m_boxes->texts(), (QStringList{QStringLiteral("是否真的恢复模版，现有模版将被覆盖，请谨慎操作！"),
                                                QStringLiteral("恢复成功！")}));
        for (const QString &bank : Banks)
            for (const QString &name : Templates)
                QCOMPARE(readFile(dir + "Report/" + bank + '/' + name + ".rmf"), original.value(bank + '/' + name));
        // The template of another name is left untouched by the restore.
        QCOMPARE(readFile(dir + QStringLiteral("Report/中国银行/支票.rmf")), QByteArray("other"));

        // No: nothing runs.
        m_boxes->clear();
        // A change that the declined restore must keep.
        QVERIFY(writeFile(dir + QStringLiteral("Report/交通银行/现金支票.rmf"), "kept"));
        m_boxes->answer(QMessageBox::No);
        w->BarItem(QStringLiteral("dxBarLargeButton52"))->trigger();
        QCOMPARE(m_boxes->boxes.size(), 1);
        QCOMPARE(readFile(dir + QStringLiteral("Report/交通银行/现金支票.rmf")), QByteArray("kept"));
    }

    void templateFoldersOfEveryBank()
    {
        // No templates at all; a bank with blanks around its name.
        m_folder->exec(QStringLiteral("INSERT INTO Banks (SID, BankName) VALUES ('006', '  测试 银行 ')"));
        const QString dir = m_folder->path();
        // Called directly: restoring with no backups at all succeeds, and so does backing up with
        // no templates.
        QVERIFY(RestoreTemplates());
        QVERIFY(BackupTemplates());
        // Folders are named by the trimmed bank name; the inner blank stays.
        for (const QString &bank : Banks + QStringList{QStringLiteral("测试 银行")}) {
            QVERIFY2(QFileInfo(dir + "Report/" + bank).isDir(), qPrintable(bank));
            QVERIFY2(QFileInfo(dir + "Backup/" + bank).isDir(), qPrintable(bank));
            QVERIFY(QDir(dir + "Backup/" + bank).isEmpty());
        }
        // One backup folder per bank, nothing else.
        QCOMPARE(QDir(dir + "Backup").entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), Banks.size() + 1);
        QVERIFY(!QFileInfo::exists(dir + QStringLiteral("Backup/  测试 银行 ")));
        QVERIFY(!QFileInfo::exists(dir + QStringLiteral("Report/  测试 银行 ")));
    }

    void templateBankOutsideItsFolderIsRefused_data()
    {
        QTest::addColumn<QString>("bank");
        QTest::addColumn<bool>("toBackup");
        // A name that climbs out of Backup/ and Report/ into the program folder.
        QTest::newRow("../ backing up") << "../evil" << true;
        QTest::newRow("../ restoring") << "../evil" << false;
        QTest::newRow("..") << ".." << true;
        QTest::newRow("separator") << "evil/x" << false;
        QTest::newRow("backslash") << "evil\\x" << true;
        QTest::newRow("control character") << "evil\x01" << true;
        // Trimmed, nothing is left: Report/ and Backup/ themselves would be the bank's folders.
        QTest::newRow("only blanks, restoring") << "   " << false;
        QTest::newRow("only blanks, backing up") << "   " << true;
    }

    void templateBankOutsideItsFolderIsRefused()
    {
        QFETCH(QString, bank);
        QFETCH(bool, toBackup);
        newFolder(true);
        const QString dir = m_folder->path();
        // Bait outside: a template the escape would copy.
        QVERIFY(QDir().mkpath(dir + "evil"));
        // Templates that a climb out of the bank's folder would copy, in evil and in the program
        // folder itself.
        QVERIFY(writeFile(dir + QStringLiteral("evil/现金支票.rmf"), "outside"));
        QVERIFY(writeFile(dir + QStringLiteral("现金支票.rmf"), "outside"));
        // The bank name is put into the SQL as it stands.
        m_folder->exec(QStringLiteral("INSERT INTO Banks (SID, BankName) VALUES ('006', '%1')").arg(bank));
        auto listing = [&] {
            QStringList all;
            QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString f = it.next();
                // Each entry's path with the first 8 bytes of its contents in hex.
                all << QDir(dir).relativeFilePath(f) + ':' + QString::fromLatin1(readFile(f).toHex().left(16));
            }
            all.sort();
            return all;
        };
        // The banks before it go through, so they are not part of the comparison.
        auto outside = [&] {
            QStringList out;
            for (const QString &e : listing())
            {
                // The first path part. Entries under Backup and Report are left out of the
                // comparison.
                const QString top = e.section(QLatin1Char(':'), 0, 0).section(QLatin1Char('/'), 0, 0);
                if (top != QLatin1String("Backup") && top != QLatin1String("Report"))
                    out << e;
            }
            return out;
        };
        auto w = makeMain();
        const QStringList before = outside();
        m_boxes->answer(QMessageBox::Yes);
        w->BarItem(toBackup ? QStringLiteral("dxBarLargeButton51") : QStringLiteral("dxBarLargeButton52"))->trigger();
        QCOMPARE(m_boxes->boxes.size(), 2);
        QCOMPARE(m_boxes->boxes[1].icon, QMessageBox::Critical);
        // Both directions stop at making the backup folder, named with the trimmed bank name.
        QCOMPARE(m_boxes->boxes[1].text, QStringLiteral("创建目录[")
                                             + QDir::toNativeSeparators(dir + "Backup/" + bank.trimmed())
                                             + QStringLiteral("]失败！ "));
        QCOMPARE(outside(), before);
        QCOMPARE(readFile(dir + QStringLiteral("evil/现金支票.rmf")), QByteArray("outside"));
        // Neither the folder of the separator case nor one inside evil was made.
        QVERIFY(!QFileInfo::exists(dir + QStringLiteral("evil/x")));
        QVERIFY(!QFileInfo::exists(dir + QStringLiteral("Report/evil")));
        QVERIFY(!QFileInfo::exists(dir + QStringLiteral("Backup/evil")));
        // The banks before it are done.
        if (toBackup)
            QVERIFY(QFile::exists(dir + QStringLiteral("Backup/交通银行/现金支票.rmf")));
    }

    void templateCopyFailuresAreReported()
    {
        newFolder(true);
        const QString dir = m_folder->path();
        // A folder where a backup copy should go.
        QVERIFY(QDir().mkpath(dir + QStringLiteral("Backup/中国银行/电汇凭证.rmf")));
        auto w = makeMain();
        m_boxes->answer(QMessageBox::Yes);
        w->BarItem(QStringLiteral("dxBarLargeButton51"))->trigger();
        QCOMPARE(m_boxes->boxes.size(), 2);
        QCOMPARE(m_boxes->boxes[1].icon, QMessageBox::Critical);
        // The message starts with the template and its copy in native separators; the reason
        // follows.
        QVERIFY2(m_boxes->boxes[1].text.startsWith(
                     QStringLiteral("复制模版文件[") + QDir::toNativeSeparators(dir + QStringLiteral("Report/中国银行/电汇凭证.rmf"))
                     + QStringLiteral("]到[") + QDir::toNativeSeparators(dir + QStringLiteral("Backup/中国银行/电汇凭证.rmf"))
                     + QStringLiteral("]失败！")),
                 qPrintable(m_boxes->boxes[1].text));
        // The success note never comes after a failure.
        QVERIFY(!m_boxes->texts().contains(QStringLiteral("备份成功！")));
    }

    void waitWindow()
    {
        TfrmTiShi w;
        QCOMPARE(w.windowTitle(), QStringLiteral("正在处理数据,请等待..."));
        auto *picture = w.findChild<QLabel *>(QStringLiteral("Animate1"));
        QVERIFY(picture && !picture->pixmap().isNull());
        // Neither minimize nor maximize is offered.
        QVERIFY(!(w.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    }

    void folderDialogButtons()
    {
        TfrmSelectDirectory dlg;
        auto *ok = dlg.findChild<QPushButton *>(QStringLiteral("btnOK"));
        auto *cancel = dlg.findChild<QPushButton *>(QStringLiteral("btnCancel"));
        QCOMPARE(ok->text(), QStringLiteral("确定(&A)"));
        QCOMPARE(cancel->text(), QStringLiteral("取消(&X)"));
        QVERIFY(ok->isFlat() && cancel->isFlat());
        QTreeView *tree = dlg.BackupShellTreeView();
        QCOMPARE(tree->objectName(), QStringLiteral("BackupShellTreeView"));

        // 确定 without a selected folder keeps the dialog open.
        QString path = QStringLiteral("unchanged");
        int clicks = 0;
        {
            ModalHandler h([&](QDialog *d) {
                // 确定 is pressed with no folder selected.
                QTest::mouseClick(ok, Qt::LeftButton);
                ++clicks;
                // If the dialog is still open and has no result, 确定 did nothing, so 取消 closes it.
                if (d->isVisible() && d->result() == 0)
                    QTest::mouseClick(cancel, Qt::LeftButton);
                return d->result();
            });
            // path enters as "unchanged"; a cancelled dialog leaves it empty.
            dlg.SelectPath(path);
        }
        // 确定 was pressed once; the handler ran for one showing.
        QCOMPARE(clicks, 1);
        QVERIFY(path.isEmpty());

        // A right click selects a folder; 确定 then answers with it.
        QVERIFY(QDir(m_out->path()).mkdir(QStringLiteral("子目录")));
        const QString sub = m_out->path() + QStringLiteral("/子目录");
        dlg.show();
        QVERIFY(dlg.SetTreePath(m_out->path()));
        auto *model = qobject_cast<QFileSystemModel *>(tree->model());
        QVERIFY(model);
        tree->expand(tree->currentIndex());
        const QModelIndex child = model->index(sub);
        // QFileSystemModel fills in its children asynchronously, so the test waits until the child
        // has a place in the view.
        QTRY_VERIFY(tree->visualRect(child).isValid());
        tree->scrollTo(child);
        // A right click on the child selects it.
        QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, tree->visualRect(child).center());
        QCOMPARE(dlg.TreePath(), sub);
        {
            ModalHandler h([&](QDialog *d) {
                QTest::mouseClick(ok, Qt::LeftButton);
                return d->result();
            });
            dlg.SelectPath(path);
        }
        // 确定 now answers with the folder the right click selected.
        QCOMPARE(path, sub);
    }
};

// Makes the application and runs every private slot as a test, with init and cleanup around each
// one.
QTEST_MAIN(TestBackup)
#include "tst_backup.moc"
