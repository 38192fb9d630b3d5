// Files the program writes: on a full disk every writer (settings file,
// template saved in the designer, dataset file, database backup, export,
// template copy) raises its failure and leaves the old file as it was; a
// settings file of the old program, in the GBK code page, is read as such and
// written as UTF-8 without losing anything.
#include "core/QXPubDataCenterTemplates.h"
#include "core/QXPubFuncSettings.h"
#include "core/dmConnection.h"
#include "core/dmConnectionBackup.h"
#include "core/SelectDirectoryFrm.h"
#include "core/uPubVar.h"
#include "dataset/clientdataset.h"
#include "export/xlswriter.h"
#include "report/reportdesigner.h"
#include "settings/inifile.h"
#include "settings/regstore.h"
#include "support/files.h"
#include "support/testfixture.h"
#include "system/appdirs.h"
#include "system/apperror.h"
#include "system/clock.h"
#include "system/safedir.h"
#include "system/safefile.h"
#include "ui/modal.h"
#include "ui/printtofile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <cerrno>
#include <sys/mount.h>
#include <sys/statvfs.h>
#endif

namespace {

// Every file below a folder, relative, sorted.
QStringList filesBelow(const QString &folder)
{
    QStringList out;
    // Hidden is included so dot-named files, such as the filler or a writer's leftover temporary,
    // are counted too. The sorted list of relative paths lets a test compare a folder before and
    // after a failed write.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

// A place to write to that is a disk about to be full: a small file system of
// its own (root may mount one) or, where none can be made, the write seam.
class FullDisk
{
public:
    // SmallFileSystem mounts a real tmpfs of its own, while FailingWrite only installs a SafeFile
    // disk-space handler once fill() is called.
    enum Kind { SmallFileSystem, FailingWrite };

    // FailingWrite needs no setup and is always ready. SmallFileSystem is ready only if the mount
    // succeeds, which needs Linux and the right to mount; otherwise m_why holds the reason and the
    // test skips with it.
    explicit FullDisk(Kind kind) : m_kind(kind)
    {
        if (kind == FailingWrite) {
            m_ready = true;
            return;
        }
#ifdef Q_OS_LINUX
        // The 512 KB tmpfs is mounted over the temporary folder itself, so path() lies on it. On
        // failure, errno's text is kept for the skip message.
        if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, "size=512k,mode=0700") == 0) {
            m_mounted = true;
            m_ready = true;
        } else {
            m_why = QStringLiteral("cannot mount a small file system here (%1)").arg(QString::fromLocal8Bit(strerror(errno)));
        }
#else
        m_why = QStringLiteral("no small file system on this platform");
#endif
    }
    // The handler is cleared here so a failing-write hook never outlives its disk. MNT_DETACH lets
    // the unmount go through even if a file there is still open. m_dir is destroyed after this
    // body, so the folder is removed only after the unmount.
    ~FullDisk()
    {
        SafeFile::setDiskSpaceHandler({});
#ifdef Q_OS_LINUX
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
#endif
    }
    bool ready() const { return m_ready; }
    QString why() const { return m_why; }
    // The path ends in a slash, so callers append file names directly.
    QString path() const { return m_dir.path() + QLatin1Char('/'); }

    // From now on the disk takes nothing more.
    void fill()
    {
        // The handler gets the file and the byte count to write, and returns what the disk takes.
        // Under this root it returns half, so a 1000-byte write takes 500 and comes up short;
        // files elsewhere get their full size.
        if (m_kind == FailingWrite) {
            const QString root = path();
            SafeFile::setDiskSpaceHandler([root](const QString &file, qint64 size) {
                return file.startsWith(root) ? size / 2 : size;
            });
            return;
        }
#ifdef Q_OS_LINUX
        // Unbuffered, each 4 KB block reaches the file system at once, so the loop stops at the
        // first short write. The filler stays in the root; this is why writerOnAFullDisk drops
        // ".filler" from its later listing.
        QFile filler(path() + QStringLiteral(".filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
        filler.close();
        struct statvfs st;
        QVERIFY(::statvfs(QFile::encodeName(m_dir.path()).constData(), &st) == 0);
        // f_bavail of zero confirms that no block is left for an ordinary writer before the write
        // under test starts.
        QCOMPARE(quint64(st.f_bavail), quint64(0));
#endif
    }

private:
    Kind m_kind;
    QTemporaryDir m_dir;
    bool m_mounted = false;
    bool m_ready = false;
    QString m_why;
};

// This is a minimal report template with one text item, Memo1. The designer row loads it, and the
// template-copy row copies it.
const QByteArray kTemplate = R"({"format": "qxpd-report", "version": 1, "page": {"width": 240, "height": 80},
 "items": [
  {"name": "Memo1", "kind": "text", "x": 10, "y": 10, "w": 120, "h": 8, "text": "No.[BillID]"}
 ]})";

} // namespace

// Each test gets a fresh TestProgramFolder and a fixed clock from init(), and the disk-space
// handler is cleared again in cleanup().
class TestFiles : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestProgramFolder> m_folder;

private Q_SLOTS:
    void init()
    {
        m_folder = std::make_unique<TestProgramFolder>();
        // The fixed day makes the backup's dated folder and file prefix in writerOnAFullDisk
        // predictable.
        Clock::setNow(QDateTime(QDate(2026, 3, 5), QTime(9, 30)));
    }
    void cleanup()
    {
        // This clears the handler even when a test failed between setting and clearing it, so it
        // cannot make later tests fail.
        SafeFile::setDiskSpaceHandler({});
        m_folder.reset();
    }

    void writeReplacesTheFileAndKeepsItsPermissions()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/a.txt");
        QVERIFY(writeFile(path, "old"));
        // The old file is owner-only, so the check below shows that the replacement inherits the
        // mode rather than taking a fresh one.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        SafeFile::write(path, "new content");
        QCOMPARE(readFile(path), QByteArray("new content"));
        // ReadUser and WriteUser appear because Qt reports the running user's rights, and that
        // user owns the file.
        QCOMPARE(QFile::permissions(path) & 0x7777,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
        // Only a.txt may be listed: no temporary file is left beside the replaced one.
        QCOMPARE(filesBelow(dir.path()), QStringList{"a.txt"});
        // A new file is made as well.
        SafeFile::write(dir.path() + QStringLiteral("/b.txt"), "b");
        QCOMPARE(readFile(dir.path() + QStringLiteral("/b.txt")), QByteArray("b"));
    }

    // The writer never writes through what stands at the target: a link (to a
    // file, to a missing file), a folder, a named pipe. The message names the
    // target and the reason; the file the link points at and the folder are
    // byte-identical afterwards.
    void writeRefusesWhatIsNotARegularFile_data()
    {
        // kind selects what is put at the target, and reason is the tail expected after the path
        // in the message.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("link to a file") << "link" << QStringLiteral("这是一个符号链接，不能写入");
        QTest::newRow("dangling link") << "dangling" << QStringLiteral("这是一个符号链接，不能写入");
        QTest::newRow("folder") << "folder" << QStringLiteral("这是一个文件夹");
#ifndef Q_OS_WIN
        QTest::newRow("named pipe") << "fifo" << QStringLiteral("这不是一个普通文件");
#endif
    }

    // The victim lives in a second temporary folder, so any write or chmod through a link would
    // show up there, in its bytes, mode or listing.
    void writeRefusesWhatIsNotARegularFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QTemporaryDir elsewhere;
        const QString victim = elsewhere.path() + QStringLiteral("/PJMain.db");
        QVERIFY(writeFile(victim, "every bill of the office"));
        // Group-read is set so a chmod through the link would be visible in the permission check
        // below.
        QVERIFY(QFile::setPermissions(victim, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
        const QString target = dir.path() + QStringLiteral("/20260305_BillClass.cds");
        if (kind == "link") {
            QVERIFY(QFile::link(victim, target));
        } else if (kind == "dangling") {
            // Following this link would create new.db in the other folder; the listing check on
            // that folder catches it.
            QVERIFY(QFile::link(elsewhere.path() + QStringLiteral("/new.db"), target));
        } else if (kind == "folder") {
            // The folder is not empty, and its listing must come out unchanged.
            QVERIFY(QDir().mkpath(target + QStringLiteral("/inside")));
        } else {
#ifndef Q_OS_WIN
            // Opening a fifo for writing with no reader blocks, so this row would hang if the
            // writer opened the target.
            QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
#endif
        }
        // The listing is taken after setup, so the comparison sees only what the write itself
        // adds, such as a leftover temporary.
        const QStringList before = filesBelow(dir.path());

        QString error;
        try {
            SafeFile::write(target, "a 2 KB dataset file");
        } catch (const std::exception &e) {
            error = exceptionMessage(e);
        }
        QCOMPARE(error, QStringLiteral("无法写入文件 ") + QDir::toNativeSeparators(target) + QStringLiteral("：") + reason);
        QCOMPARE(readFile(victim), QByteArray("every bill of the office"));
        QCOMPARE(QFile::permissions(victim) & 0x7777,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser
                     | QFileDevice::ReadGroup);
        QCOMPARE(filesBelow(elsewhere.path()), QStringList{"PJMain.db"});
        QCOMPARE(filesBelow(dir.path()), before);
        // For both link rows, the target must still be a link: the writer did not replace it with
        // a regular file either.
        if (kind != "folder" && kind != "fifo")
            QVERIFY(QFileInfo(target).isSymLink());
    }

    // Every failure carries the system's reason: a full disk says so, a folder
    // the operator may not write says so, a missing folder says so.
    void writeFailureNamesTheReason()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/a.txt");
        QVERIFY(writeFile(path, "old"));
        // The handler takes only 3 of the 11 bytes of "new content" for any file. The short write
        // must become the full-disk message, and the old content must stay.
        SafeFile::setDiskSpaceHandler([](const QString &, qint64) { return qint64(3); });
        QString error;
        try {
            SafeFile::write(path, "new content");
        } catch (const std::exception &e) {
            error = exceptionMessage(e);
        }
        // The handler is cleared before the second case, so the missing-folder failure comes from
        // the system and not from the hook.
        SafeFile::setDiskSpaceHandler({});
        QCOMPARE(error, QStringLiteral("无法写入文件 ") + QDir::toNativeSeparators(path)
                            + QStringLiteral("：磁盘空间不足 (No space left on device)"));
        QCOMPARE(readFile(path), QByteArray("old"));
        QCOMPARE(filesBelow(dir.path()), QStringList{"a.txt"});

        // The parent folder does not exist, so the message must carry the system's no-such-file
        // text.
        const QString missing = dir.path() + QStringLiteral("/no such folder/b.txt");
        error.clear();
        try {
            SafeFile::write(missing, "b");
        } catch (const std::exception &e) {
            error = exceptionMessage(e);
        }
        QCOMPARE(error, QStringLiteral("无法写入文件 ") + QDir::toNativeSeparators(missing)
                            + QStringLiteral("：文件夹不存在 (No such file or directory)"));
    }

    // A new file takes the mode the umask gives; a file that may carry a secret
    // (the Excel export of the bills, a printed bill, the grid layouts) is the
    // owner's alone. Another account's file is never taken over with its mode:
    // the file put there is a new one of ours.
    void newFilesTakeTheUmasksMode_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("othersFile");
        QTest::addColumn<int>("expected");
        // Each umask gets every case. A plain file expects 0666 less the mask, which is 0600 under
        // 077 and 0644 under 022. The spreadsheet export, the PDF and the layouts expect 0600
        // under both.
        for (const int mask : {077, 022}) {
            // The mask is printed in octal and padded to three digits, so 022 prints as "022" in
            // the row name.
            const QString m = QStringLiteral("umask %1, ").arg(mask, 3, 8, QLatin1Char('0'));
            const int usual = mask == 077 ? 0600 : 0644;
            QTest::newRow(qPrintable(m + "a new file")) << mask << "plain" << false << usual;
            QTest::newRow(qPrintable(m + "over another account's file open to all"))
                << mask << "plain" << true << usual;
            QTest::newRow(qPrintable(m + "the Excel export")) << mask << "excel" << false << 0600;
            QTest::newRow(qPrintable(m + "the Excel export over another account's file"))
                << mask << "excel" << true << 0600;
            QTest::newRow(qPrintable(m + "a printed PDF")) << mask << "pdf" << false << 0600;
            QTest::newRow(qPrintable(m + "a printed PDF over another account's file")) << mask << "pdf" << true << 0600;
            QTest::newRow(qPrintable(m + "the grid layouts")) << mask << "layouts" << false << 0600;
        }
    }

    void newFilesTakeTheUmasksMode()
    {
        QFETCH(int, mask);
        QFETCH(QString, what);
        QFETCH(bool, othersFile);
        QFETCH(int, expected);
#ifdef Q_OS_WIN
        QSKIP("no modes on Windows");
#else
        // Only root can give a file to another account with chown, so those rows skip for other
        // users.
        if (othersFile && ::geteuid() != 0)
            QSKIP("another account's file needs root to make");
        // The umask is process-wide, so the scope guard restores it even when a QVERIFY returns
        // early.
        const mode_t oldMask = ::umask(mode_t(mask));
        const auto restore = qScopeGuard([oldMask] { ::umask(oldMask); });
        QTemporaryDir dir;
        QString path = dir.filePath(what == "excel" ? "账单.xls" : what == "pdf" ? "bill.pdf" : "a.txt");
        if (what == "layouts")
            path = RegStore::filePath();
        // A file is planted that is owned by another uid and open to all with 0666. Writing in
        // place would keep that owner and mode, so the checks below would see them.
        if (othersFile) {
            QVERIFY(writeFile(path, "someone else's\n"));
            QVERIFY(::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0666) == 0);
        }
        if (what == "plain") {
            SafeFile::write(path, "x");
        } else if (what == "excel") {
            XlsWriter book;
            book.setCell(0, 0, QStringLiteral("金额"));
            book.save(path);
        } else if (what == "pdf") {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            // The painter's scope closes before commit, so the PDF is finished by the time the
            // output is committed.
            PrintToFile out(&printer);
            {
                QPainter painter(&printer);
                painter.drawText(100, 100, QStringLiteral("支票"));
            }
            out.commit();
        } else {
            RegStore::writeString(RegStore::Root::CurrentUser, QStringLiteral("SoftWare\\QXERP\\PJ\\Column"),
                                  QStringLiteral("Grid"), QStringLiteral("1,2"));
        }
        struct stat st;
        // lstat is used so that a link at the path fails S_ISREG. The owner must be the effective
        // uid, and the planted text must be gone: a new file of ours replaced the other one.
        QVERIFY(::lstat(QFile::encodeName(path).constData(), &st) == 0);
        QVERIFY(S_ISREG(st.st_mode));
        QCOMPARE(int(st.st_mode & 07777), expected);
        QCOMPARE(uint(st.st_uid), uint(::geteuid()));
        QVERIFY(readFile(path) != QByteArray("someone else's\n"));
#endif
    }

    void writerOnAFullDisk_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<int>("disk");
        const char *writers[] = {"settings file", "template in the designer", "dataset file", "database backup",
                                 "export", "template copy"};
        for (const char *w : writers) {
            // Every writer gets both disk kinds. The kind travels as an int and is cast back to
            // FullDisk::Kind in the test.
            QTest::addRow("%s, small file system", w) << QString::fromLatin1(w) << int(FullDisk::SmallFileSystem);
            QTest::addRow("%s, failing write", w) << QString::fromLatin1(w) << int(FullDisk::FailingWrite);
        }
    }

    void writerOnAFullDisk()
    {
        QFETCH(QString, writer);
        QFETCH(int, disk);
        FullDisk place{FullDisk::Kind(disk)};
        if (!place.ready())
            QSKIP(qPrintable(place.why()));
        // The recorder keeps message boxes from blocking and collects their texts, so the
        // designer's error box can become an exception below.
        MsgBoxRecorder boxes;
        const QString root = place.path();

        // The file that is there before, and how the writer writes it again.
        QString target;
        QByteArray old;
        std::function<void()> write;
        QString message; // the start of the failure's text
        if (writer == "settings file") {
            target = root + "QXPD.ini";
            old = QStringLiteral("[AppCaption]\r\nAppCaptionName=财务票据\r\n").toUtf8();
            write = [&] { IniFile(target).writeString("Login", "LoginID", "0001"); };
            message = QStringLiteral("无法写入文件 ") + QDir::toNativeSeparators(target) + QStringLiteral("：");
        } else if (writer == "template in the designer") {
            target = root + "工商银行/现金支票.rmf";
            old = kTemplate;
            write = [&] {
                ReportDesigner designer(target, {QStringLiteral("BillID")});
                designer.moveSelected(1, 1);
                designer.selectItem(QStringLiteral("Memo1"));
                designer.moveSelected(1, 1);
                // The designer reports failure through its return value and an error box. The
                // box's first text is thrown, so the common checks below apply to it as well.
                if (!designer.save())
                    throw AppError(boxes.texts().value(0));
            };
            message = QStringLiteral("报表模板文件 ") + QDir::toNativeSeparators(target) + QStringLiteral(" 无法保存：");
        } else if (writer == "dataset file") {
            target = root + "KM.cds";
            old = "an older dataset file";
            write = [&] {
                // ClientDataSet's failure text is in English, with the path in quotes, unlike the
                // other writers.
                std::unique_ptr<ClientDataSet> ds(OpenQuery(QStringLiteral("Select * From KM")));
                ds->saveToFile(target);
            };
            message = QStringLiteral("Cannot write file \"") + QDir::toNativeSeparators(target) + QStringLiteral("\".");
        } else if (writer == "database backup") {
            // The first table the backup writes already has a file of today's backup.
            const QString first = m_folder->value(QStringLiteral(
                "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY rowid"))
                                      .toString();
            target = root + "20260305/20260305_" + first + ".cds";
            old = "this morning's backup";
            write = [&] {
                // The handler answers the folder-choice dialog by pointing its tree at the full
                // disk and clicking OK. Any other dialog, or a path the tree cannot select, is
                // rejected.
                ModalHandler folder([&](QDialog *d) {
                    auto *dlg = qobject_cast<TfrmSelectDirectory *>(d);
                    if (!dlg || !dlg->SetTreePath(QDir(root).absolutePath()))
                        return int(QDialog::Rejected);
                    dlg->findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
                    return dlg->result();
                });
                BackupDatabase(false);
            };
            message = QStringLiteral("数据导出失败！无法写入备份文件 ") + QDir::toNativeSeparators(target) + QStringLiteral("：");
        } else if (writer == "export") {
            target = root + "客户.xls";
            old = "last month's export";
            write = [&] {
                XlsWriter w;
                w.setHeaderCell(0, 0, QStringLiteral("客户名称"));
                for (int r = 1; r < 200; ++r)
                    w.setCell(r, 0, QStringLiteral("客户%1").arg(r));
                w.save(target);
            };
            message = QStringLiteral("无法写入文件 ") + QDir::toNativeSeparators(target) + QStringLiteral("：");
        } else {
            // The template backup copies Report/<bank>/ into Backup/<bank>/ of the program folder.
            AppDirs::setProgramDir(root);
            // Both folders exist for each bank, but only the first bank has a template, so the
            // target is that bank's backup copy.
            const QList<QVariantList> banks = m_folder->rows(QStringLiteral("Select BankName From Banks"));
            QVERIFY(!banks.isEmpty());
            for (const QVariantList &b : banks) {
                QVERIFY(QDir().mkpath(root + "Report/" + b.at(0).toString()));
                QVERIFY(QDir().mkpath(root + "Backup/" + b.at(0).toString()));
            }
            const QString bank = banks.first().at(0).toString();
            QVERIFY(writeFile(root + "Report/" + bank + "/现金支票.rmf", kTemplate));
            target = root + "Backup/" + bank + "/现金支票.rmf";
            old = "yesterday's copy";
            write = [&] { BackupTemplates(); };
            // Only the start of the text is pinned for this writer; the reason is checked below
            // like the others.
            message = QStringLiteral("复制模版文件[");
        }
        // The old file is written before fill(), so it fits on the disk and appears in the
        // before-listing.
        QVERIFY(writeFile(target, old));
        const QStringList before = filesBelow(root);
        place.fill();

        QString error;
        try {
            write();
        } catch (const std::exception &e) {
            error = exceptionMessage(e);
        }
        // The program folder is restored right after the write, before any check can end the test
        // early.
        AppDirs::setProgramDir(m_folder->path());

        QVERIFY2(error.startsWith(message), qPrintable(error));
        // The reason is the system's, not "Unknown error".
        QVERIFY2(error.contains(QStringLiteral("磁盘空间不足 (No space left on device)")), qPrintable(error));
        QCOMPARE(readFile(target), old);
        // Nothing half-written is left beside it.
        QStringList after = filesBelow(root);
        // fill() added the filler after `before` was taken, so it is removed before comparing.
        after.removeAll(QStringLiteral(".filler"));
        QCOMPARE(after, before);
    }

    // A folder opened through SafeDir is reached one folder at a time, never
    // through a link: a link at any step of the path, a "..", a file where a
    // folder should be is refused, naming the path and the reason.
    void safeDirRefusesALinkAnywhereBelowItsRoot_data()
    {
        // relative is the path walked below the root, and refused is the prefix at which the walk
        // must stop and which the message names.
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("refused"); // the path named, relative to the root
        QTest::addColumn<QString>("reason");
        QTest::newRow("the first folder a link") << "Linked/bank" << "Linked" << QStringLiteral("这是一个符号链接");
        QTest::newRow("a folder further down a link") << "Report/Linked" << "Report/Linked"
                                                      << QStringLiteral("这是一个符号链接");
        // The walk stops at the step holding "..", so the path named is "Report/.." and not the
        // whole path.
        QTest::newRow("up and out") << "Report/../../elsewhere" << "Report/.."
                                    << QStringLiteral("路径中不能有 \".\" 或 \"..\"");
        QTest::newRow("a file on the way") << "Report/file.rmf/x" << "Report/file.rmf"
                                           << QStringLiteral("这不是一个文件夹");
    }

    void safeDirRefusesALinkAnywhereBelowItsRoot()
    {
        QFETCH(QString, relative);
        QFETCH(QString, refused);
        QFETCH(QString, reason);
        // elsewhere has a bank folder, so "Linked/bank" would resolve through the link; only the
        // link check can refuse it. The walk may create folders, so the empty listing and the
        // intact bank folder show that nothing was made or replaced there.
        QTemporaryDir root;
        QTemporaryDir elsewhere;
        QVERIFY(QDir().mkpath(root.path() + "/Report"));
        QVERIFY(QDir().mkpath(elsewhere.path() + "/bank"));
        QVERIFY(writeFile(root.path() + "/Report/file.rmf", "{}"));
        QVERIFY(QFile::link(elsewhere.path(), root.path() + "/Linked"));
        QVERIFY(QFile::link(elsewhere.path(), root.path() + "/Report/Linked"));
        QString error;
        try {
            SafeDir::openBelow(root.path(), relative, true);
        } catch (const AppError &e) {
            error = e.message();
        }
        QCOMPARE(error, QStringLiteral("无法打开文件夹 %1：%2")
                            .arg(QDir::toNativeSeparators(root.path() + u'/' + refused), reason));
        QCOMPARE(filesBelow(elsewhere.path()), QStringList());
        QVERIFY(QFileInfo(elsewhere.path() + "/bank").isDir());
    }

    // Missing folders are made on the way when asked, with the mode asked.
    void safeDirMakesTheFoldersOnTheWay()
    {
        QTemporaryDir root;
        // Folders made on the way get the mode passed, 0700, which is why the check below expects
        // owner bits only.
        const SafeDir bank = SafeDir::openBelow(root.path(), "Backup/中国银行", true, 0700);
        SafeFile::write(bank, "现金支票.rmf", "{}");
        QCOMPARE(readFile(root.path() + "/Backup/中国银行/现金支票.rmf"), QByteArray("{}"));
#ifndef Q_OS_WIN
        QCOMPARE(QFileInfo(root.path() + "/Backup/中国银行").permissions() & 0x7777,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser
                     | QFileDevice::WriteUser | QFileDevice::ExeUser);
#endif
        // Without being asked, nothing is made.
        QVERIFY_THROWS_EXCEPTION(AppError, SafeDir::openBelow(root.path(), "Backup/交通银行"));
        QVERIFY(!QFileInfo::exists(root.path() + "/Backup/交通银行"));
    }

    // A folder renamed away and replaced by a link after it was opened: what
    // the writer writes still lands in the folder it opened, never in the
    // link's folder. This holds for a writer given a path as well.
    void writerStaysInTheFolderItOpened_data()
    {
        QTest::addColumn<bool>("byPath");
        QTest::newRow("writer on a folder handle") << false;
        QTest::newRow("writer on a path") << true;
    }

    void writerStaysInTheFolderItOpened()
    {
        QFETCH(bool, byPath);
#ifdef Q_OS_WIN
        QSKIP("folders are used by path on Windows");
#endif
        QTemporaryDir shared;
        QTemporaryDir elsewhere;
        const QString day = shared.path() + "/20260305";
        QVERIFY(QDir().mkpath(day));
        std::unique_ptr<SafeFile::Writer> out;
        // The writer is built before the rename. The folder it writes into is fixed when it is
        // constructed, whether it was given a path or a folder handle.
        if (byPath)
            out = std::make_unique<SafeFile::Writer>(day + "/20260305_PUBOperator.cds");
        else
            out = std::make_unique<SafeFile::Writer>(SafeDir::open(day), "20260305_PUBOperator.cds", QString(), 0600);
        // The dated folder is renamed away and a link to the other folder is put at its old name.
        // The write and commit that follow must land in "moved".
        QVERIFY(QDir().rename(day, shared.path() + "/moved"));
        QVERIFY(QFile::link(elsewhere.path(), day));
        out->write("operators and their passwords");
        out->commit();
        QCOMPARE(filesBelow(elsewhere.path()), QStringList());
        QCOMPARE(readFile(shared.path() + "/moved/20260305_PUBOperator.cds"),
                 QByteArray("operators and their passwords"));
    }

    // The temporary file is made with the mode the file is to have: a file of
    // the owner alone is never readable by others, not even while it is written.
    void temporaryFileHasItsFinalModeFromTheStart_data()
    {
        QTest::addColumn<int>("asked");
        // With KeepMode, an old file keeps its mode. A new file under KeepMode is expected to come
        // out as 0644.
        QTest::addColumn<int>("old"); // -1: no old file
        QTest::addColumn<int>("expected");
        QTest::newRow("a new file of the owner alone") << 0600 << -1 << 0600;
        QTest::newRow("an old file opened to all, made the owner's alone") << 0600 << 0644 << 0600;
        QTest::newRow("an old file keeps its mode") << int(SafeFile::KeepMode) << 0640 << 0640;
        QTest::newRow("a new file, the usual mode") << int(SafeFile::KeepMode) << -1 << 0644;
    }

    void temporaryFileHasItsFinalModeFromTheStart()
    {
        QFETCH(int, asked);
        QFETCH(int, old);
        QFETCH(int, expected);
#ifdef Q_OS_WIN
        QSKIP("no modes on Windows");
#endif
        QTemporaryDir dir;
        const SafeDir folder = SafeDir::open(dir.path());
        if (old >= 0) {
            QVERIFY(writeFile(dir.path() + "/a.cds", "old"));
            folder.setMode("a.cds", old);
        }
        // Constructing the writer already creates its temporary file. The listing shows exactly
        // one extra name, whose mode equals the final one before any byte is written.
        SafeFile::Writer out(folder, "a.cds", QString(), asked);
        QStringList temporary = folder.entryNames();
        temporary.removeAll("a.cds");
        QCOMPARE(temporary.size(), 1);
        QCOMPARE(folder.entry(temporary.first()).mode, expected);
        out.write("new");
        out.commit();
        QCOMPARE(folder.entry("a.cds").mode, expected);
        // After commit, the temporary file is gone and only the target remains.
        QCOMPARE(folder.entryNames(), QStringList{"a.cds"});
    }

    // A file is read only when it is a regular file, below the size the caller
    // states, and never through a link; a named pipe is refused without waiting.
    void safeDirReadsOnlyARegularFileBelowItsCap_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("named pipe") << "fifo" << QStringLiteral("这不是一个普通文件");
        QTest::newRow("link to a device") << "device" << QStringLiteral("这是一个符号链接");
        QTest::newRow("link to a file") << "link" << QStringLiteral("这是一个符号链接");
        QTest::newRow("folder") << "folder" << QStringLiteral("这不是一个普通文件");
        // The cap passed below is 1024 bytes, so the 1025-byte file is one byte over, and the
        // message states the cap as 1 KB.
        QTest::newRow("above the cap") << "big" << QStringLiteral("文件过大（超过 1 KB）");
        QTest::newRow("missing") << "missing" << QStringLiteral("文件不存在");
    }

    void safeDirReadsOnlyARegularFileBelowItsCap()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.path() + "/picture.png";
        QVERIFY(writeFile(dir.path() + "/good.png", "a picture"));
        if (kind == "fifo") {
            // Where named pipes cannot be made, the row skips.
            if (!makePipe(path))
                QSKIP("no named pipes here");
        } else if (kind == "device") {
            // A read through this link would never reach an end; it is refused as a link before
            // any reading.
            QVERIFY(QFile::link("/dev/zero", path));
        } else if (kind == "link") {
            QVERIFY(QFile::link(dir.path() + "/good.png", path));
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == "big") {
            QVERIFY(writeFile(path, QByteArray(1025, 'x')));
        }
        PipeWatch watch({path});
        const SafeDir folder = SafeDir::open(dir.path());
        QString error;
        try {
            folder.readFile("picture.png", 1024);
        } catch (const AppError &e) {
            error = e.message();
        }
        // The read must not have blocked on the pipe, which would happen if the path had been
        // opened before its type was checked.
        QVERIFY(!watch.waited());
        QCOMPARE(error, QStringLiteral("无法读取文件 %1：%2").arg(QDir::toNativeSeparators(path), reason));
        // After a refusal, the same handle still reads a regular file within the cap.
        QCOMPARE(folder.readFile("good.png", 1024), QByteArray("a picture"));
    }

    // A mode is set and a name removed on the entry itself, never on what a link
    // points to.
    void safeDirChangesNothingThroughALink()
    {
#ifdef Q_OS_WIN
        QSKIP("no modes on Windows");
#endif
        QTemporaryDir dir;
        QTemporaryDir elsewhere;
        const QString victim = elsewhere.path() + "/PJMain.db";
        QVERIFY(writeFile(victim, "every bill"));
        // ReadOther is set, so a 0777 chmod through the link would visibly change the file's mode.
        QVERIFY(QFile::setPermissions(victim, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
        QVERIFY(QFile::link(victim, dir.path() + "/link"));
        const SafeDir folder = SafeDir::open(dir.path());
        QVERIFY_THROWS_EXCEPTION(AppError, folder.setMode("link", 0777));
        QCOMPARE(QFile::permissions(victim) & 0x7777,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser
                     | QFileDevice::ReadOther);
        // remove deletes the link itself, leaving the file it points at intact. A second remove
        // returns false because the name is already gone.
        QVERIFY(folder.remove("link"));
        QCOMPARE(readFile(victim), QByteArray("every bill"));
        QVERIFY(!folder.remove("link"));
        QCOMPARE(folder.entryNames(), QStringList());
    }

    void settingsFileOfTheOldProgramInGBK()
    {
        // Written by the old program in the Chinese code page (bytes as it wrote them).
        const QByteArray caption = QByteArray::fromHex("b2c6cef1c6b1beddcfb5cdb3");  // 财务票据系统
        const QByteArray comment = QByteArray::fromHex("d7a2cacda3babec9b3ccd0f2d0b4b5c4"); // 注释：旧程序写的
        const QByteArray folder = QByteArray::fromHex("c6b1bedd");                        // 票据
        const QByteArray gbk = "[AppCaption]\r\nAppCaptionName=" + caption + "\r\n; " + comment
                               + "\r\n[BackupPath]\r\nBackupPathDirectory=D:\\" + folder + "\\Backup\r\n"
                               + "[PJCreate]\r\nZhiPiaoEndCustomID=000003\r\n";
        // The bytes are written raw, so the settings reader must recognise the code page on its
        // own.
        QVERIFY(writeFile(m_folder->iniPath(), gbk));

        QCOMPARE(ReadAppCaption(false), QStringLiteral("财务票据系统"));
        QCOMPARE(ReadIniString("BackupPath", "BackupPathDirectory"), QStringLiteral("D:\\票据\\Backup"));

        // The first write turns the file into UTF-8, every line kept.
        WriteIniString("Login", "LoginID", "0001");
        const QByteArray now = readFile(m_folder->iniPath());
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8.decode(now);
        // No decode error means every byte of the rewritten file is valid UTF-8.
        QVERIFY(!utf8.hasError());
        QCOMPARE(text, QStringLiteral("[AppCaption]\r\nAppCaptionName=财务票据系统\r\n; 注释：旧程序写的\r\n"
                                      "[BackupPath]\r\nBackupPathDirectory=D:\\票据\\Backup\r\n"
                                      "[PJCreate]\r\nZhiPiaoEndCustomID=000003\r\n\r\n[Login]\r\nLoginID=0001\r\n"));
        // The reads after the rewrite give the same values from the UTF-8 file as before it from
        // the old bytes.
        QCOMPARE(ReadAppCaption(false), QStringLiteral("财务票据系统"));
        QCOMPARE(ReadIniString("PJCreate", "ZhiPiaoEndCustomID"), QStringLiteral("000003"));
        QCOMPARE(ReadIniString("Login", "LoginID"), QStringLiteral("0001"));
    }
};

QTEST_MAIN(TestFiles)
#include "tst_files.moc"
