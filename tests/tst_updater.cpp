// The online updater against a real HTTP server on 127.0.0.1: settings and
// servers, the update run, the download checks and the installation.
#include "settings/inifile.h"
#include "support/files.h"
#include "support/testfixture.h"
#include "support/wait.h"
#include "system/appdirs.h"
#include "system/apperror.h"
#include "updater/Unit_main.h"
#include "updater/UpdateFunc.h"
#include "updater/UpdateRun.h"
#include "system/safedir.h"
#include "system/safefile.h"
#include "updater/ZipFunction.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <QtTest>

#include <zlib.h>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <stdio.h>

using namespace UpdateFunc;

// ---------------------------------------------------------------------------
// A small HTTP/1.1 server: one response per connection, then the connection is
// closed. Each route answers in one of the ways a server may answer, honest or not.

class TestHttpServer : public QObject
{
public:
    enum Mode {
        Full,       // Content-Length and the whole body
        Drop,       // Content-Length of the whole body, `cut` bytes of it, then the connection closes
        Hold,       // Content-Length of the whole body, `cut` bytes of it, then nothing until release()
        NoLength,   // no Content-Length: `cut` bytes (all when negative), then the connection closes
        Chunked,    // chunked: the body in chunks; with `cut` >= 0 only that much and no last chunk
        Redirect,   // 302 to the address in the body
        Endless,    // no Content-Length, and the body never ends
        Announce    // Content-Length `cut` (more than is sent), the body, then nothing
    };
    struct Route
    {
        QByteArray body;
        Mode mode = Full;
        qint64 cut = 0;
    };

    TestHttpServer()
    {
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                s->setParent(this);
                connect(s, &QTcpSocket::readyRead, this, [this, s] { onRead(s); });
            }
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1/download/piaoju/").arg(port()); }
    // A file under the base path ("QXPD.htm", "bin/QXPD").
    void set(const QString &path, const QByteArray &body, Mode mode = Full, qint64 cut = 0)
    {
        m_routes[QByteArray("/download/piaoju/") + path.toUtf8()] = {body, mode, cut};
    }
    void remove(const QString &path) { m_routes.remove(QByteArray("/download/piaoju/") + path.toUtf8()); }
    // Sends the rest of every held response.
    void release()
    {
        for (const auto &h : std::as_const(m_held)) {
            if (h.socket) {
                h.socket->write(h.rest);
                h.socket->disconnectFromHost();
            }
        }
        m_held.clear();
    }
    int heldCount() const { return int(m_held.size()); }
    bool heldSocketsClosed() const
    {
        for (const auto &h : m_held)
            if (h.socket && h.socket->state() == QAbstractSocket::ConnectedState)
                return false;
        return true;
    }

    QStringList requests; // request paths (decoded), in order
    QList<QByteArray> userAgents;
    qint64 endlessSent = 0; // bytes an endless body has sent so far

private:
    void onRead(QTcpSocket *s)
    {
        QByteArray &buf = m_buffers[s];
        buf += s->readAll();
        const qsizetype end = buf.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = buf.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        // The path alone names the file, as on a real server: a query is not part of it.
        const QByteArray raw = first.value(1);
        const QByteArray target = raw.left(raw.indexOf('?') < 0 ? raw.size() : raw.indexOf('?'));
        for (const QByteArray &l : lines)
            if (l.toLower().startsWith("user-agent:"))
                userAgents << l.mid(11).trimmed();
        requests << QString::fromUtf8(QByteArray::fromPercentEncoding(target));
        buf.clear();
        auto it = m_routes.constFind(target);
        if (it == m_routes.cend())
            it = m_routes.constFind(QByteArray::fromPercentEncoding(target));
        if (it == m_routes.cend()) {
            s->write("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found");
            s->disconnectFromHost();
            return;
        }
        const Route r = *it;
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n";
        switch (r.mode) {
        case Full:
            s->write(head + "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n\r\n" + r.body);
            s->disconnectFromHost();
            break;
        case Drop:
            s->write(head + "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n\r\n" + r.body.left(r.cut));
            s->disconnectFromHost();
            break;
        case Hold:
            s->write(head + "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n\r\n" + r.body.left(r.cut));
            s->flush();
            m_held.append({QPointer<QTcpSocket>(s), r.body.mid(r.cut)});
            break;
        case NoLength:
            s->write(head + "\r\n" + (r.cut < 0 ? r.body : r.body.left(r.cut)));
            s->disconnectFromHost();
            break;
        case Chunked: {
            const QByteArray body = r.cut < 0 ? r.body : r.body.left(r.cut);
            QByteArray out = head + "Transfer-Encoding: chunked\r\n\r\n";
            for (qsizetype at = 0; at < body.size(); at += 1000) {
                const QByteArray piece = body.mid(at, 1000);
                out += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
            }
            if (r.cut < 0)
                out += "0\r\n\r\n";
            s->write(out);
            s->disconnectFromHost();
            break;
        }
        case Redirect:
            s->write("HTTP/1.1 302 Found\r\nLocation: " + r.body + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            s->disconnectFromHost();
            break;
        case Endless: {
            s->write(head + "\r\n");
            const QByteArray piece = r.body.isEmpty() ? QByteArray(64 * 1024, 'x') : r.body;
            auto more = [this, s, piece] {
                if (s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() < 256 * 1024
                    && endlessSent < qint64(1) << 30) {
                    s->write(piece);
                    endlessSent += piece.size();
                }
            };
            connect(s, &QTcpSocket::bytesWritten, this, more);
            more();
            break;
        }
        case Announce:
            s->write(head + "Content-Length: " + QByteArray::number(r.cut) + "\r\n\r\n" + r.body);
            s->flush();
            m_held.append({QPointer<QTcpSocket>(s), QByteArray()});
            break;
        }
    }

    struct Held
    {
        QPointer<QTcpSocket> socket;
        QByteArray rest;
    };
    QTcpServer m_server;
    QHash<QByteArray, Route> m_routes;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<Held> m_held;
};

// ---------------------------------------------------------------------------

namespace {

struct Listed
{
    QString name;
    QString datetime;
    QString updatePath = QString();
    QString sha256 = QString();
};

QByteArray listText(const QList<Listed> &files)
{
    QByteArray out;
    for (const Listed &f : files) {
        out += "[" + f.name.toUtf8() + "]\r\n";
        out += "datetime=" + f.datetime.toUtf8() + "\r\n";
        if (!f.updatePath.isNull())
            out += "UpdatePath=" + f.updatePath.toUtf8() + "\r\n";
        if (!f.sha256.isNull())
            out += "sha256=" + f.sha256.toUtf8() + "\r\n";
    }
    return out;
}

// A package: the length field, then one zlib stream of the data.
QByteArray pack(const QByteArray &data, qint32 lengthField)
{
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(4 + qsizetype(size), Qt::Uninitialized);
    qToLittleEndian<qint32>(lengthField, out.data());
    compress2(reinterpret_cast<Bytef *>(out.data() + 4), &size, reinterpret_cast<const Bytef *>(data.constData()),
              uLong(data.size()), Z_BEST_COMPRESSION);
    out.resize(4 + qsizetype(size));
    return out;
}
QByteArray pack(const QByteArray &data) { return pack(data, qint32(data.size())); }

constexpr int ReadTimeoutMs = 400;

QString sha256Of(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

const QDateTime Old(QDate(2020, 1, 1), QTime(8, 0, 0));
const QString Listed2024 = QStringLiteral("2024-03-05 14:03:09");
const QDateTime Time2024(QDate(2024, 3, 5), QTime(14, 3, 9));
// The end of the box that names the files not updated.
const QString RetryOrClose = QStringLiteral("\n\n可以按“继续下载”再试；关闭本窗口则启动现在安装的主程序。");

} // namespace

class TestUpdater : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
    std::unique_ptr<TestHttpServer> m_server;
    std::unique_ptr<MsgBoxRecorder> m_boxes;
    std::unique_ptr<ShellRecorder> m_shell;
    int m_terminated = 0;

    QString path(const QString &rel) const { return m_folder + rel; }
    QString iniPath() const { return m_folder + QStringLiteral("UpdateQXPD.ini"); }
    // The settings file with the test's server first.
    void writeServers() const
    {
        QVERIFY(writeFile(iniPath(), "[update]\r\n测试服务器=" + m_server->base().toUtf8() + "\r\n"));
    }
    std::unique_ptr<TForm_Update> makeWindow() const { return std::make_unique<TForm_Update>(); }
    static QPushButton *button(TForm_Update *w, const char *name) { return w->findChild<QPushButton *>(QLatin1String(name)); }
    static QTableWidget *rows(TForm_Update *w) { return w->findChild<QTableWidget *>(QStringLiteral("ListView_files")); }
    static QStringList log(TForm_Update *w)
    {
        return w->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->toPlainText().split('\n', Qt::SkipEmptyParts);
    }
    static int rowState(TForm_Update *w, int row) { return rows(w)->item(row, 0)->data(Qt::UserRole).toInt(); }
    static QString cell(TForm_Update *w, int row, int column)
    {
        QTableWidgetItem *it = rows(w)->item(row, column);
        return it ? it->text() : QString();
    }
    static int page(TForm_Update *w) { return w->findChild<QStackedWidget *>(QStringLiteral("Notebook_step"))->currentIndex(); }
    // Starts a run with the next button and waits until it has ended.
    static void run(TForm_Update *w)
    {
        w->btn_nextClick();
        QVERIFY(waitUntil([&] { return !w->IsRunning(); }, 15000));
    }
    // Every file and folder of the program folder with its bytes and permissions,
    // less the given relative paths.
    using Snapshot = QMap<QString, QByteArray>;
    Snapshot snapshot(const QStringList &skip = {}) const { return snapshotOf(m_folder, skip); }
    // The same of any folder (given with a trailing "/"); links are not followed.
    static Snapshot snapshotOf(const QString &folder, const QStringList &skip = {})
    {
        Snapshot out;
        QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            const QString rel = p.mid(folder.size());
            // The updater's lock file is there from its first start on.
            if (skip.contains(rel) || rel == QLatin1String("UpdateQXPD.lock"))
                continue;
            const QFileInfo fi(p);
            out[rel] = (fi.isDir() ? QByteArray("<folder>") : readFile(p)) + " mode "
                       + QByteArray::number(int(fi.permissions()), 16);
        }
        return out;
    }
    // Starts a run without the window and waits until it has ended.
    struct Probe
    {
        std::unique_ptr<TUpdateRun> run = std::make_unique<TUpdateRun>();
        QStringList log;
        QStringList listFailures;
        int finished = 0;
    };
    // The work folders the window makes at its start.
    void makeWorkFolders() const
    {
        for (const char *folder : {"Data", "Backup", "update"})
            QVERIFY(QDir().mkpath(path(QLatin1String(folder))));
    }
    std::unique_ptr<Probe> drive(const QLocale &locale = QLocale::system()) const
    {
        auto p = std::make_unique<Probe>();
        Probe *raw = p.get();
        p->run->setLocale(locale);
        QObject::connect(p->run.get(), &TUpdateRun::logLine, p->run.get(), [raw](const QString &l) { raw->log << l; });
        QObject::connect(p->run.get(), &TUpdateRun::listFailed, p->run.get(),
                         [raw](const QString &why) { raw->listFailures << why; });
        QObject::connect(p->run.get(), &TUpdateRun::finished, p->run.get(), [raw] { ++raw->finished; });
        p->run->start(m_server->base(), QStringLiteral("QXPD"));
        waitUntil([raw] { return !raw->run->isRunning(); }, 20000);
        return p;
    }
    static QString failureOf(const TUpdateRun &run, const QString &name)
    {
        for (const auto &e : run.entries())
            if (e.listed.name == name)
                return e.failure;
        return QStringLiteral("<not listed>");
    }
    static int stateOf(const TUpdateRun &run, const QString &name)
    {
        for (const auto &e : run.entries())
            if (e.listed.name == name)
                return int(e.state);
        return -2;
    }

    // A disk that takes `room` bytes more than the program folder holds now, shared
    // by every file written below it, as the disk-space handler answers it: the
    // bytes a file being written holds already are its own.
    SafeFile::DiskSpaceHandler diskWithRoom(qint64 room) const
    {
        const QString folder = m_folder;
        auto used = [folder] {
            qint64 n = 0;
            QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                it.next();
                n += it.fileInfo().size();
            }
            return n;
        };
        const qint64 before = used();
        return [room, used, before](const QString &path, qint64) {
            const QFileInfo target(path);
            qint64 own = 0;
            const QFileInfoList temporary = QDir(target.absolutePath())
                                                .entryInfoList({QLatin1Char('.') + target.fileName() + QStringLiteral(".*")},
                                                               QDir::Files | QDir::Hidden);
            for (const QFileInfo &f : temporary)
                own += f.size();
            return room - (used() - before) + own;
        };
    }

    // Runs work in a child process that is killed (SIGKILL, as by "kill -9") at
    // the write of an installation for which kill answers true; the writes it
    // reached go to *steps. Gives SIGKILL when it was killed, else its exit code
    // (0 when work ended); a child that hangs is killed and fails the test.
    static int runKilled(const std::function<bool(int, const QString &)> &kill, const std::function<void()> &work,
                         QStringList *steps)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return -1;
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(fds[0]);
            int count = 0;
            TUpdateRun::setStepHook([&](const QString &what) {
                const QByteArray line = what.toUtf8() + '\n';
                if (::write(fds[1], line.constData(), size_t(line.size())) < 0)
                    ::_exit(4);
                if (kill(++count, what))
                    ::raise(SIGKILL);
            });
            try {
                work();
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(0);
        }
        ::close(fds[1]);
        int status = 0;
        QElapsedTimer t;
        t.start();
        pid_t done = 0;
        while ((done = ::waitpid(child, &status, WNOHANG)) == 0 && t.elapsed() < 20000)
            QThread::msleep(2);
        if (done == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ::close(fds[0]);
            return -2;
        }
        QByteArray out;
        char buf[4096];
        for (ssize_t got; (got = ::read(fds[0], buf, sizeof buf)) > 0;)
            out.append(buf, got);
        ::close(fds[0]);
        if (steps)
            *steps = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (WIFSIGNALED(status))
            return WTERMSIG(status);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
    }

    // The files left in update/ besides the list.
    QStringList updateFolder() const
    {
        QStringList names = QDir(path(QStringLiteral("update"))).entryList(QDir::Files | QDir::Hidden);
        names.removeAll(QStringLiteral("update.ini"));
        return names;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("UpdateQXPD"));
        // The read time-out is five seconds in use; the tests wait less.
        TUpdateRun::setReadTimeout(ReadTimeoutMs);
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // The program folder is one folder of the temporary one: nothing may appear beside it.
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("prog")));
        AppDirs::setProgramDir(m_dir->path() + QStringLiteral("/prog"));
        m_folder = AppDirs::programDir();
        m_server = std::make_unique<TestHttpServer>();
        m_boxes = std::make_unique<MsgBoxRecorder>();
        m_shell = std::make_unique<ShellRecorder>();
        m_terminated = 0;
        TForm_Update::SetTerminateHandler([this] { ++m_terminated; });
        writeServers();
    }

    void cleanup()
    {
        // Nothing was written outside the program folder.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                 QStringList{QStringLiteral("prog")});
        SafeFile::setDiskSpaceHandler({});
        TForm_Update::SetTerminateHandler({});
        m_shell.reset();
        m_boxes.reset();
        m_server.reset();
        AppDirs::reset();
        m_dir.reset();
    }

    // ---- start, settings, window -------------------------------------------

    void firstStartWritesTheSettings()
    {
        QFile::remove(iniPath());
        QVERIFY(writeFile(path(QStringLiteral("DLL/Reg.bat")), "tregsvr.exe  old.dll\r\n"));
        auto w = makeWindow();
        QCOMPARE(QString::fromUtf8(readFile(iniPath())),
                 QStringLiteral("[update]\r\nQixel升级服务器=http://update.qixel.example/download/piaoju/\r\n\r\n"
                                "[QXPD]\r\nhtm=QXPD\r\nno_update=0\r\nexe=QXPD\r\n"));
        auto *servers = w->findChild<QListWidget *>(QStringLiteral("ListBox_servers"));
        QCOMPARE(servers->count(), 1);
        QCOMPARE(servers->item(0)->text(), QStringLiteral("Qixel升级服务器"));
        QVERIFY(servers->selectedItems().isEmpty());
        QCOMPARE(w->findChild<QLineEdit *>(QStringLiteral("Edt_url"))->text(),
                 QStringLiteral("http://update.qixel.example/download/piaoju/"));
        QVERIFY(!QFile::exists(path(QStringLiteral("DLL/Reg.bat"))));
        for (const char *folder : {"Data", "Backup", "update"})
            QVERIFY2(QFileInfo(path(QLatin1String(folder))).isDir(), folder);
        QCOMPARE(page(w.get()), 0);
        QVERIFY(!button(w.get(), "btn_pre")->isEnabled());
        QCOMPARE(button(w.get(), "btn_next")->text(), QStringLiteral("下一步"));
        QVERIFY(button(w.get(), "Button2")->isEnabled());
        QVERIFY(m_boxes->boxes.isEmpty());
    }

    void serversKeepTheirFileOrder()
    {
        QVERIFY(writeFile(iniPath(), QStringLiteral("[update]\r\n本地服务器=http://127.0.0.1:1/升级\\目录/\r\n"
                                             "Qixel升级服务器=http://old/\r\n空地址=\r\n\r\n[QXPD]\r\nhtm=Other\r\n")
                                  .toUtf8()));
        auto w = makeWindow();
        auto *servers = w->findChild<QListWidget *>(QStringLiteral("ListBox_servers"));
        auto *url = w->findChild<QLineEdit *>(QStringLiteral("Edt_url"));
        QCOMPARE(servers->count(), 3);
        QCOMPARE(servers->item(0)->text(), QStringLiteral("本地服务器"));
        QCOMPARE(servers->item(1)->text(), QStringLiteral("Qixel升级服务器"));
        QCOMPARE(url->text(), QStringLiteral("http://127.0.0.1:1/升级\\目录/"));
        // The default entry is rewritten in its place; the list name is always QXPD.
        const IniFile ini(iniPath());
        QCOMPARE(ini.keys(QStringLiteral("update")),
                 (QStringList{QStringLiteral("本地服务器"), QStringLiteral("Qixel升级服务器"), QStringLiteral("空地址")}));
        QCOMPARE(ini.readString(QStringLiteral("update"), QStringLiteral("Qixel升级服务器")),
                 QStringLiteral("http://update.qixel.example/download/piaoju/"));
        QCOMPARE(ini.readString(QStringLiteral("QXPD"), QStringLiteral("htm")), QStringLiteral("QXPD"));
        QCOMPARE(ReadSetting(QStringLiteral("anything"), QStringLiteral("SYS_ID"), QString()), QStringLiteral("QXPD"));

        // A click reads the line again: an empty value, then a line removed since the start.
        servers->item(2)->setSelected(true);
        QCOMPARE(url->text(), QString());
        IniFile(iniPath()).deleteKey(QStringLiteral("update"), QStringLiteral("本地服务器"));
        servers->item(0)->setSelected(true);
        QCOMPARE(url->text(), QStringLiteral("http://"));
        servers->item(1)->setSelected(true);
        QCOMPARE(url->text(), QStringLiteral("http://update.qixel.example/download/piaoju/"));
    }

    void folderThatCannotBeCreatedIsReported()
    {
        QVERIFY(writeFile(path(QStringLiteral("update")), "a file where the folder belongs"));
        auto w = makeWindow();
        QCOMPARE(m_boxes->texts(), QStringList{QStringLiteral("创建目录[") + m_folder + QStringLiteral("update]失败！ ")});
        QCOMPARE(m_boxes->boxes.first().icon, QMessageBox::Critical);
        QCOMPARE(w->findChild<QListWidget *>(QStringLiteral("ListBox_servers"))->count(), 0);
        QVERIFY(QFileInfo(path(QStringLiteral("Backup"))).isDir());
    }

    // A settings file the updater cannot use never stops it: one box says why,
    // the run goes on with the default server and the list QXPD.htm, and the
    // main program is started again when the window closes.
    void badSettingsFileRunsOnTheDefaults_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link") << "link";
        QTest::newRow("folder") << "folder";
        QTest::newRow("over 4 MB") << "large";
        QTest::newRow("named pipe") << "pipe";
    }
    void badSettingsFileRunsOnTheDefaults()
    {
        QFETCH(QString, kind);
        QVERIFY(QFile::remove(iniPath()));
        if (kind == QLatin1String("link")) {
            QVERIFY(writeFile(path(QStringLiteral("elsewhere.ini")), "[update]\r\nx=http://127.0.0.1:1/\r\n"));
            QVERIFY(QFile::link(path(QStringLiteral("elsewhere.ini")), iniPath()));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(iniPath()));
        } else if (kind == QLatin1String("large")) {
            QVERIFY(writeFile(iniPath(), "[update]\r\n" + QByteArray(4 * 1024 * 1024 + 1, ';')));
        } else {
            QVERIFY(makePipe(iniPath()));
        }
        PipeWatch watch({iniPath()});
        QVERIFY(writeFile(path(QStringLiteral("QXPD")), "main"));
        m_server->set(QStringLiteral("QXPD.htm"), QByteArray());

        auto w = makeWindow();
        QCOMPARE(m_boxes->boxes.size(), 1);
        QCOMPARE(m_boxes->boxes.first().icon, QMessageBox::Critical);
        const QString text = m_boxes->texts().first();
        QVERIFY2(text.startsWith(QStringLiteral("设置文件 ") + QDir::toNativeSeparators(iniPath()) + QStringLiteral(" 不能使用：")), qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral("\n升级程序按默认设置运行。")), qPrintable(text));
        auto *servers = w->findChild<QListWidget *>(QStringLiteral("ListBox_servers"));
        auto *url = w->findChild<QLineEdit *>(QStringLiteral("Edt_url"));
        QCOMPARE(servers->count(), 1);
        QCOMPARE(servers->item(0)->text(), QStringLiteral("Qixel升级服务器"));
        QCOMPARE(url->text(), QStringLiteral("http://update.qixel.example/download/piaoju/"));
        servers->item(0)->setSelected(true);
        QCOMPARE(url->text(), QStringLiteral("http://update.qixel.example/download/piaoju/"));

        // A run against a server typed in asks for the list QXPD.htm.
        url->setText(m_server->base());
        run(w.get());
        QCOMPARE(m_server->requests, QStringList{QStringLiteral("/download/piaoju/QXPD.htm")});
        QCOMPARE(m_terminated, 1);
        QCOMPARE(m_shell->requests.size(), 1);
        QCOMPARE(m_shell->requests[0].target, path(QStringLiteral("QXPD")));
        QVERIFY(!watch.waited());
        // Nothing left in the settings file's place but what the test put there.
        if (kind == QLatin1String("link"))
            QVERIFY(QFileInfo(iniPath()).isSymLink());
    }

    // With no run at all, closing the window starts the main program again.
    void badSettingsFileStillStartsTheMainProgram()
    {
        QVERIFY(QFile::remove(iniPath()));
        QVERIFY(QDir().mkpath(iniPath()));
        QVERIFY(writeFile(path(QStringLiteral("QXPD")), "main"));
        auto w = makeWindow();
        QCOMPARE(m_boxes->boxes.size(), 1);
        QVERIFY(w->close());
        QCOMPARE(m_shell->requests.size(), 1);
        QCOMPARE(m_shell->requests[0].target, path(QStringLiteral("QXPD")));
    }

    void logButtonSwitchesTheHeight()
    {
        auto w = makeWindow();
        QCOMPARE(w->FormHeight(), 280);
        w->Button1Click();
        QCOMPARE(w->FormHeight(), 438);
        QVERIFY(w->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->geometry().bottom() < w->height());
        w->Button1Click();
        QCOMPARE(w->FormHeight(), 280);
        QVERIFY(w->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->geometry().top() >= w->height());
        w->Button1Click();
        w->FormActivate();
        QCOMPARE(w->FormHeight(), 280);
    }

    // ---- routines ---------------------------------------------------------

    void cleanUpdatePath_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("blanks") << "   " << "";
        QTest::newRow("plain") << "sub" << "sub/";
        QTest::newRow("leading backslash") << "\\sub" << "sub/";
        QTest::newRow("trailing backslash") << "sub\\" << "sub/";
        QTest::newRow("both, nested, blanks") << "  \\a\\b\\  " << "a/b/";
        QTest::newRow("slashes") << "/a/b" << "a/b/";
    }
    void cleanUpdatePath()
    {
        QFETCH(QString, given);
        QFETCH(QString, cleaned);
        QCOMPARE(CleanUpdatePath(given), cleaned);
    }

    void plainFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("plain");
        QTest::newRow("program") << "QXPD" << true;
        QTest::newRow("library") << "Report.DLL" << true;
        QTest::newRow("chinese") << "支票模板.frf" << true;
        QTest::newRow("package") << "QXPD.exe.cab" << true;
        QTest::newRow("parent") << "../evil" << false;
        QTest::newRow("parent inside") << "a..b" << false;
        QTest::newRow("slash") << "Data/x.sql" << false;
        QTest::newRow("backslash") << "Data\\x.sql" << false;
        QTest::newRow("absolute") << "/etc/passwd" << false;
        QTest::newRow("drive") << "C:evil" << false;
        QTest::newRow("leading dot") << ".profile" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("control") << QStringLiteral("a\tb") << false;
    }
    void plainFileNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, plain);
        QCOMPARE(IsPlainFileName(name), plain);
    }

    void listDateTimes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("time");
        QTest::newRow("iso with blank") << "2024-03-05 14:03:09" << Time2024;
        QTest::newRow("short digits") << "2024-3-5 14:03:09" << Time2024;
        QTest::newRow("slashes, no seconds") << "2024/3/5 14:03" << QDateTime(QDate(2024, 3, 5), QTime(14, 3));
        QTest::newRow("iso with T") << "2024-03-05T14:03:09" << Time2024;
        QTest::newRow("date only") << "2024-03-05" << QDateTime(QDate(2024, 3, 5), QTime(0, 0));
        const QDateTime minute(QDate(2023, 11, 28), QTime(9, 41));
        QTest::newRow("this machine's short format") << QLocale::system().toString(minute, QLocale::ShortFormat) << minute;
        QTest::newRow("words") << "yesterday" << QDateTime();
        QTest::newRow("empty") << "" << QDateTime();
        QTest::newRow("impossible day") << "2024-02-30 10:00:00" << QDateTime();
    }
    void listDateTimes()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, time);
        const QDateTime got = ParseListDateTime(text);
        QCOMPARE(got.isValid(), time.isValid());
        if (time.isValid())
            QCOMPARE(got, time);
    }

    void timesCompareAtWholeSeconds()
    {
        const QDateTime local = Time2024.addMSecs(700);
        QVERIFY(!IsNewer(Time2024, local));
        QVERIFY(IsNewer(Time2024.addSecs(1), local));
        QVERIFY(!IsNewer(Time2024.addSecs(-1), local));
    }

    void byteCounts_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero is empty") << qint64(0) << "";
        QTest::newRow("small") << qint64(7) << "7";
        QTest::newRow("three digits") << qint64(999) << "999";
        QTest::newRow("thousands") << qint64(1234) << "1,234";
        QTest::newRow("millions") << qint64(1234567) << "1,234,567";
    }
    void byteCounts()
    {
        QFETCH(qint64, n);
        QFETCH(QString, text);
        QCOMPARE(FormatByteCount(n), text);
    }

    void installTargets()
    {
        QCOMPARE(InstallTarget(QStringLiteral("x.frf")), path(QStringLiteral("Report/x.frf")));
        QCOMPARE(InstallTarget(QStringLiteral("x.SQL")), path(QStringLiteral("Data/x.SQL")));
        QCOMPARE(InstallTarget(QStringLiteral("A.Dll")), path(QStringLiteral("DLL/A.Dll")));
        QCOMPARE(InstallTarget(QStringLiteral("QXPD.cab")), path(QStringLiteral("QXPD")));
        QCOMPARE(InstallTarget(QStringLiteral("notes.txt")), path(QStringLiteral("notes.txt")));
        QCOMPARE(InstallTarget(QStringLiteral("UpdateQXPD")), QString());
        QVERIFY(KindOf(QStringLiteral("updateqxpd")) == InstallKind::SelfUpdate);
        QVERIFY(KindOf(QStringLiteral("UPDATEQXPD.CAB")) == InstallKind::SelfUpdatePackage);
    }

    // ---- packages ---------------------------------------------------------

    void unpackGoodPackages_data()
    {
        QTest::addColumn<QByteArray>("package");
        QTest::addColumn<QByteArray>("unpacked");
        QTest::newRow("five bytes") << pack("HELLO") << QByteArray("HELLO");
        QTest::newRow("longer stream, first N bytes") << pack("HELLO WORLD", 5) << QByteArray("HELLO");
        QTest::newRow("length zero") << pack("HELLO", 0) << QByteArray();
        QByteArray big;
        for (int i = 0; i < 200000; ++i)
            big += char('a' + (i * 7 + i / 13) % 26);
        QTest::newRow("several chunks") << pack(big) << big;
    }
    void unpackGoodPackages()
    {
        QFETCH(QByteArray, package);
        QFETCH(QByteArray, unpacked);
        QVERIFY(writeFile(path(QStringLiteral("p.cab")), package));
        QVERIFY(writeFile(path(QStringLiteral("p")), "OLD CONTENT"));
        UnpackFile(path(QStringLiteral("p")), path(QStringLiteral("p.cab")));
        QCOMPARE(readFile(path(QStringLiteral("p"))), unpacked);
    }

    void unpackRefusesBadPackages_data()
    {
        QTest::addColumn<QByteArray>("package");
        QTest::addColumn<QString>("reason");
        QTest::newRow("negative length") << pack("HELLO", -5) << "长度字段为负数";
        QTest::newRow("longer than 512 MB") << pack("HELLO", 512 * 1024 * 1024 + 1) << "超过";
        QTest::newRow("stream yields fewer bytes") << pack("HELLO", 10) << "只解出 5 字节";
        QTest::newRow("not a zlib stream") << QByteArray("\x05\0\0\0HELLO WORLD", 15) << "不是 zlib";
        QTest::newRow("no length field") << QByteArray("\x05\0", 2) << "没有长度字段";
        QByteArray truncated = pack(QByteArray(5000, 'x') + QByteArray("tail", 4).repeated(2000));
        truncated.chop(truncated.size() / 2);
        QTest::newRow("stream cut short") << truncated << "只解出";
        QByteArray corrupt = pack(QByteArray("HELLO HELLO HELLO HELLO"));
        for (qsizetype i = 6; i < corrupt.size() - 4; ++i)
            corrupt[i] = char(0xff);
        QTest::newRow("corrupt stream") << corrupt << "";
    }
    void unpackRefusesBadPackages()
    {
        QFETCH(QByteArray, package);
        QFETCH(QString, reason);
        QVERIFY(writeFile(path(QStringLiteral("p.cab")), package));
        QVERIFY(writeFile(path(QStringLiteral("p")), "OLD CONTENT"));
        try {
            UnpackFile(path(QStringLiteral("p")), path(QStringLiteral("p.cab")));
            QFAIL("the package was unpacked");
        } catch (const AppError &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("升级包[p.cab]无法解开")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
        }
        QCOMPARE(readFile(path(QStringLiteral("p"))), QByteArray("OLD CONTENT"));
        QStringList files = QDir(m_folder).entryList(QDir::Files | QDir::Hidden);
        files.sort();
        QCOMPARE(files, (QStringList{QStringLiteral("UpdateQXPD.ini"), QStringLiteral("p"), QStringLiteral("p.cab")}));
    }

    // ---- update runs ------------------------------------------------------

    void normalRunDownloadsAndInstalls()
    {
        QVERIFY(writeFile(path(QStringLiteral("QXPD")), "old main program", Old));
        QFile(path(QStringLiteral("QXPD"))).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                            | QFileDevice::ExeOwner);
        QVERIFY(writeFile(path(QStringLiteral("tool.dat")), "old tool", Old));
        QVERIFY(writeFile(path(QStringLiteral("DLL/a.dll")), "old a", Old));
        const QByteArray help = "help text, new";
        const QByteArray list = listText({
            {QStringLiteral("QXPD"), Listed2024, QStringLiteral("\\bin\\")},
            {QStringLiteral("help.txt"), Listed2024, QString(),
             QString::fromLatin1(QCryptographicHash::hash(help, QCryptographicHash::Sha256).toHex().toUpper())},
            {QStringLiteral("tool.dat.cab"), Listed2024, QStringLiteral("pkg")},
            {QStringLiteral("bill.frf"), Listed2024},
            {QStringLiteral("init.sql"), Listed2024},
            {QStringLiteral("a.dll"), Listed2024},
            {QStringLiteral("b.dll"), Listed2024},
        });
        m_server->set(QStringLiteral("QXPD.htm"), list);
        m_server->set(QStringLiteral("bin/QXPD"), "new main program");
        m_server->set(QStringLiteral("help.txt"), help);
        m_server->set(QStringLiteral("pkg/tool.dat.cab"), pack("new tool"));
        m_server->set(QStringLiteral("bill.frf"), "template");
        m_server->set(QStringLiteral("init.sql"), "create table x(a);");
        m_server->set(QStringLiteral("a.dll"), "new a");
        m_server->set(QStringLiteral("b.dll"), "new b");

        auto w = makeWindow();
        run(w.get());

        QCOMPARE(m_server->requests,
                 (QStringList{"/download/piaoju/QXPD.htm", "/download/piaoju/bin/QXPD", "/download/piaoju/help.txt",
                              "/download/piaoju/pkg/tool.dat.cab", "/download/piaoju/bill.frf",
                              "/download/piaoju/init.sql", "/download/piaoju/a.dll", "/download/piaoju/b.dll"}));
        QCOMPARE(m_server->userAgents.first(), QByteArray("Mozilla/3.0 (compatible; Indy Library)"));
        QCOMPARE(readFile(path(QStringLiteral("update/update.ini"))), list + "\n");
        QCOMPARE(w->FileList().size(), 7);

        // Rows: the listed date and the local state.
        QCOMPARE(rows(w.get())->rowCount(), 7);
        QCOMPARE(cell(w.get(), 0, 1), Listed2024);
        QCOMPARE(cell(w.get(), 0, 2), QStringLiteral("需要升级"));
        QCOMPARE(cell(w.get(), 1, 2), QStringLiteral("需要创建"));
        QCOMPARE(cell(w.get(), 2, 2), QStringLiteral("需要创建")); // packages never have a local copy
        for (int i = 0; i < 7; ++i)
            QCOMPARE(rowState(w.get(), i), int(TForm_Update::StateDone));
        const QStringList lines = log(w.get());
        QVERIFY(lines.contains(QStringLiteral("连接远程文件：") + m_server->base() + QStringLiteral("bin/QXPD")));
        QVERIFY(lines.contains(QDir::toNativeSeparators(path(QStringLiteral("update/help.txt"))) + QStringLiteral("文件下载完成")));
        QVERIFY(w->findChild<QLabel *>(QStringLiteral("Label4"))->text().startsWith(QStringLiteral("共 ")));

        // Installed by type.
        QCOMPARE(readFile(path(QStringLiteral("QXPD"))), QByteArray("new main program"));
        QVERIFY(QFileInfo(path(QStringLiteral("QXPD"))).isExecutable());
        QCOMPARE(readFile(path(QStringLiteral("help.txt"))), help);
        QCOMPARE(readFile(path(QStringLiteral("tool.dat"))), QByteArray("new tool"));
        QCOMPARE(readFile(path(QStringLiteral("Report/bill.frf"))), QByteArray("template"));
        QCOMPARE(readFile(path(QStringLiteral("Data/init.sql"))), QByteArray("create table x(a);"));
        QCOMPARE(readFile(path(QStringLiteral("DLL/a.dll"))), QByteArray("new a"));
        QCOMPARE(readFile(path(QStringLiteral("DLL/b.dll"))), QByteArray("new b"));
        QCOMPARE(readFile(path(QStringLiteral("DLL/Reg.bat"))),
                 QByteArray("tregsvr.exe  \"a.dll\"\r\ntregsvr.exe  \"b.dll\"\r\n"));
        QVERIFY(!QFile::exists(path(QStringLiteral("tool.dat.cab"))));
        QCOMPARE(updateFolder(), QStringList());

        // Backups of what was replaced.
        QCOMPARE(readFile(path(QStringLiteral("Backup/QXPD.bak"))), QByteArray("old main program"));
        QCOMPARE(readFile(path(QStringLiteral("Backup/tool.dat.cab.bak"))), QByteArray("old tool"));
        QCOMPARE(readFile(path(QStringLiteral("Backup/a.dll.bak"))), QByteArray("old a"));
        QVERIFY(!QFile::exists(path(QStringLiteral("Backup/b.dll.bak"))));

        // The updater ends and the main program starts again; the batch runs only on Windows.
        QCOMPARE(m_terminated, 1);
        QCOMPARE(m_shell->requests.size(), 1);
        QCOMPARE(m_shell->requests[0].kind, Shell::Request::StartProgram);
        QCOMPARE(m_shell->requests[0].target, path(QStringLiteral("QXPD")));
        QVERIFY(m_shell->requests[0].args.isEmpty());
        QVERIFY(log(w.get()).last().startsWith(QStringLiteral("组件注册批处理只在 Windows 上运行，已跳过：")));
        QCOMPARE(button(w.get(), "btn_next")->text(), QStringLiteral("复制新文件.."));
        QVERIFY(m_boxes->boxes.isEmpty());
        // The window closing as the program ends starts nothing a second time.
        QVERIFY(w->close());
        QCOMPARE(m_shell->requests.size(), 1);
    }

    void everyFileUpToDate()
    {
        QVERIFY(writeFile(path(QStringLiteral("QXPD")), "main", Time2024));              // as new as listed
        QVERIFY(writeFile(path(QStringLiteral("notes.txt")), "notes", Time2024.addDays(1))); // newer than listed
        QVERIFY(writeFile(path(QStringLiteral("DLL/c.dll")), "c", Time2024));
        m_server->set(QStringLiteral("QXPD.htm"), listText({{QStringLiteral("QXPD"), Listed2024},
                                                             {QStringLiteral("notes.txt"), Listed2024},
                                                             {QStringLiteral("c.dll"), Listed2024}}));
        auto w = makeWindow();
        run(w.get());
        QCOMPARE(m_server->requests, QStringList{"/download/piaoju/QXPD.htm"});
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(cell(w.get(), i, 2), QStringLiteral("不需更新"));
            QCOMPARE(rowState(w.get(), i), int(TForm_Update::StateNotNeeded));
        }
        QVERIFY(log(w.get()).contains(QStringLiteral("QXPD文件不需要更新，跳过下载")));
        QCOMPARE(readFile(path(QStringLiteral("QXPD"))), QByteArray("main"));
        // The run still ends in the installation; a listed library is registered all the same.
        QCOMPARE(readFile(path(QStringLiteral("DLL/Reg.bat"))), QByteArray("tregsvr.exe  \"c.dll\"\r\n"));
        QCOMPARE(m_terminated, 1);
        QCOMPARE(m_shell->requests.size(), 1);
        QCOMPARE(m_shell->requests[0].target, path(QStringLiteral("QXPD")));
    }

    void emptyListFinishesWithNothingToInstall()
    {
        m_server->set(QStringLiteral("QXPD.htm"), QByteArray());
        auto w = makeWindow();
        run(w.get());
        QCOMPARE(rows(w.get())->rowCount(), 0);
        QCOMPARE(m_terminated, 1);
        QVERIFY(m_shell->requests.isEmpty()); // no main program in the folder to start
        QVERIFY(m_boxes->boxes.isEmpty());
    }

    void baseAddressGetsItsSlash()
    {
        QVERIFY(writeFile(iniPath(), "[update]\r\nlocal=" + m_server->base().chopped(1).toUtf8() + "\r\n"));
        m_server->set(QStringLiteral("QXPD.htm"), QByteArray());
        auto w = makeWindow();
        run(w.get());
        QCOMPARE(w->findChild<QLineEdit *>(QStringLiteral("Edt_url"))->text(), m_server->base());
        QCOMPARE(m_server->requests, QStringList{"/download/piaoju/QXPD.htm"});
    }

    void firstRunStartsOneSecondAfterShowing()
    {
        // No list on the server: the run started by the timer fails at the list.
        auto w = makeWindow();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QVERIFY(!button(w.get(), "btn_next")->isEnabled());
        QTest::qWait(300);
        QVERIFY(m_server->requests.isEmpty());
        // The rest of the second runs out at once.
        auto *timer = w->findChild<QTimer *>(QStringLiteral("Timer1"));
        QVERIFY(timer && timer->isActive());
        QCOMPARE(timer->interval(), 1000);
        timer->start(0);
        waitUntil([&] { return m_boxes->boxes.size() == 1; });
        timer->setInterval(1000);
        QCOMPARE(m_boxes->boxes.size(), 1);
        QCOMPARE(m_server->requests, QStringList{"/download/piaoju/QXPD.htm"});
        QCOMPARE(m_boxes->boxes[0].text, QStringLiteral("取得升级信息出错！"));
        QCOMPARE(m_boxes->boxes[0].title, QStringLiteral("错误提示"));
        QCOMPARE(m_boxes->boxes[0].icon, QMessageBox::Critical);
        // Page 1 with the analysis row; the next button as the start left it.
        QCOMPARE(page(w.get()), 1);
        QCOMPARE(rows(w.get())->rowCount(), 1);
        QCOMPARE(cell(w.get(), 0, 0), QStringLiteral("分析文件升级信息..."));
        QCOMPARE(button(w.get(), "btn_next")->text(), QStringLiteral("下一步"));
        QVERIFY(!button(w.get(), "btn_next")->isEnabled());
        QVERIFY(button(w.get(), "btn_pre")->isEnabled());
        // Back to the servers, then a click fetches again.
        w->btn_preClick();
        QCOMPARE(page(w.get()), 0);
        QVERIFY(button(w.get(), "btn_next")->isEnabled());
        m_server->set(QStringLiteral("QXPD.htm"), QByteArray());
        run(w.get());
        QCOMPARE(m_terminated, 1);
        w->hide();
    }

    // A second updater in the same program folder says that the first runs and
    // ends, before it removes or starts anything; the first's download in flight
    // and its finished files are left alone.
    void oneUpdaterAtATime()
    {
        const QString running = QStringLiteral("另一个升级程序正在这个程序文件夹中运行（")
                                + QDir::toNativeSeparators(m_dir->path() + QStringLiteral("/prog"))
                                + QStringLiteral("），请等它结束后再升级。");
        QVERIFY(writeFile(path(QStringLiteral("QXPD")), "main", Old));
        m_server->set(QStringLiteral("QXPD.htm"),
                      listText({{QStringLiteral("done.txt"), Listed2024}, {QStringLiteral("big.bin"), Listed2024}}));
        m_server->set(QStringLiteral("done.txt"), "done");
        m_server->set(QStringLiteral("big.bin"), QByteArray(100000, 'b'), TestHttpServer::Hold, 500);
        auto first = makeWindow();
        first->btn_nextClick();
        waitUntil([&] { return m_server->heldCount() == 1; });
        QCOMPARE(m_server->heldCount(), 1);

        auto second = makeWindow();
        QCOMPARE(m_boxes->texts(), QStringList{running});
        QCOMPARE(m_boxes->boxes.first().icon, QMessageBox::Warning);
        QCOMPARE(m_terminated, 1);
        QVERIFY(second->IsEnding());
        QVERIFY(!first->IsEnding());
        QVERIFY(!second->IsRunning());
        QVERIFY(second->close());
        QVERIFY(m_shell->requests.isEmpty());
        // A window-less run is refused the same way.
        auto refused = drive();
        QCOMPARE(refused->listFailures, QStringList{running});

        m_server->release();
        QVERIFY(waitUntil([&] { return !first->IsRunning(); }, 15000));
        QCOMPARE(readFile(path(QStringLiteral("done.txt"))), QByteArray("done"));
        QCOMPARE(readFile(path(QStringLiteral("big.bin"))), QByteArray(100000, 'b'));
        QCOMPARE(m_terminated, 2);
        QCOMPARE(m_boxes->boxes.size(), 1);
        QCOMPARE(m_shell->requests.size(), 1);

        // Once the first has ended, the next runs.
        first.reset();
        second.reset();
        m_server->set(QStringLiteral("QXPD.htm"), QByteArray());
        auto next = drive();
        QCOMPARE(next->listFailures, QStringList());
        QCOMPARE(next->finished, 1);
    }

    void abortThenContinue()
    {
        const QByteArray big(200000, 'z');
        QVERIFY(writeFile(path(QStringLiteral("big.bin")), "old big", Old));
        m_server->set(QStringLiteral("QXPD.htm"), listText({{QStringLiteral("big.bin"), Listed2024}}));
        m_server->set(QStringLiteral("big.bin"), big, TestHttpServer::Hold, 1000);
        auto w = makeWindow();
        w->btn_nextClick();
        waitUntil([&] { return m_server->heldCount() == 1; });
        QCOMPARE(m_server->heldCount(), 1);
        QVERIFY(waitUntil([&] {
            return w->findChild<QLabel *>(QStringLiteral("Label4"))->text().contains(QStringLiteral("已下载 1,000 字节"));
        }));
        QCOMPARE(w->findChild<QLabel *>(QStringLiteral("Label4"))->text(), QStringLiteral("共 200,000 字节，已下载 1,000 字节"));
        QCOMPARE(button(w.get(), "btn_next")->text(), QStringLiteral("正下载文件.."));
        QVERIFY(!button(w.get(), "btn_next")->isEnabled());
        QVERIFY(button(w.get(), "Button2")->isEnabled());

        button(w.get(), "Button2")->click();
        QVERIFY(!w->IsRunning());
        QCOMPARE(rowState(w.get(), 0), int(TForm_Update::StateFailed));
        QCOMPARE(log(w.get()).mid(log(w.get()).size() - 2),
                 (QStringList{QStringLiteral("已中断下载;"), QStringLiteral("服务器连接失败，取消下载")}));
        QCOMPARE(button(w.get(), "btn_next")->text(), QStringLiteral("继续下载"));
        QVERIFY(button(w.get(), "btn_next")->isEnabled());
        QVERIFY(!button(w.get(), "Button2")->isEnabled());
        QCOMPARE(updateFolder(), QStringList());
        QVERIFY(waitUntil([&] { return m_server->heldSocketsClosed(); }));
        QCOMPARE(m_terminated, 0);
        QCOMPARE(readFile(path(QStringLiteral("big.bin"))), QByteArray("old big"));

        // Continue: the list and the file are fetched again, and this time installed.
        m_server->set(QStringLiteral("big.bin"), big);
        run(w.get());
        QCOMPARE(page(w.get()), 1);
        QCOMPARE(m_server->requests.count(QStringLiteral("/download/piaoju/QXPD.htm")), 2);
        QCOMPARE(readFile(path(QStringLiteral("big.bin"))), big);
        QCOMPARE(m_terminated, 1);
    }

    void backDuringDownload()
    {
        m_server->set(QStringLiteral("QXPD.htm"), listText({{QStringLiteral("big.bin"), Listed2024}}));
        m_server->set(QStringLiteral("big.bin"), QByteArray(100000, 'b'), TestHttpServer::Hold, 500);
        auto w = makeWindow();
        w->btn_nextClick();
        waitUntil([&] { return m_server->heldCount() == 1; });
        QCOMPARE(m_server->heldCount(), 1);
        button(w.get(), "btn_pre")->click();
        QCOMPARE(page(w.get()), 0);
        QCOMPARE(button(w.get(), "btn_next")->text(), QStringLiteral("下一步"));
        QVERIFY(button(w.get(), "btn_next")->isEnabled());
        QVERIFY(!button(w.get(), "btn_pre")->isEnabled());
        QVERIFY(!w->IsRunning());
        QVERIFY(!w->IsTransferring());
        QCOMPARE(updateFolder(), QStringList());
        QCOMPARE(m_terminated, 0);

        m_server->set(QStringLiteral("big.bin"), QByteArray(100000, 'b'));
        run(w.get());
        QCOMPARE(page(w.get()), 1);
        QCOMPARE(readFile(path(QStringLiteral("big.bin"))), QByteArray(100000, 'b'));
        QCOMPARE(m_terminated, 1);
    }

    void badPackageIsRefusedAndRolledBack_data()
    {
        QTest::addColumn<QByteArray>("package");
        QTest::newRow("negative length") << pack("new tool", -1);
        QTest::newRow("longer than 512 MB") << pack("new tool", 0x7fffffff);
        QTest::newRow("stream yields fewer bytes") << pack("new tool", 100);
        QTest::newRow("not a zlib stream") << QByteArray("\x08\0\0\0new tool", 12);
    }
    void badPackageIsRefusedAndRolledBack()
    {
        QFETCH(QByteArray, package);
        QVERIFY(writeFile(path(QStringLiteral("QXPD")), "old main program", Old));
        QVERIFY(writeFile(path(QStringLiteral("tool.dat")), "old tool", Old));
        m_server->set(QStringLiteral("QXPD.htm"), listText({{QStringLiteral("QXPD"), Listed2024},
                                                             {QStringLiteral("new.txt"), Listed2024},
                                                             {QStringLiteral("tool.dat.cab"), Listed2024}}));
        m_server->set(QStringLiteral("QXPD"), "new main program");
        m_server->set(QStringLiteral("new.txt"), "new file");
        m_server->set(QStringLiteral("tool.dat.cab"), package);
        auto w = makeWindow();
        run(w.get());
        QCOMPARE(m_boxes->boxes.size(), 1);
        QCOMPARE(m_boxes->boxes[0].icon, QMessageBox::Critical);
        QVERIFY2(m_boxes->boxes[0].text.startsWith(QStringLiteral("升级包[tool.dat.cab]无法解开")),
                 qPrintable(m_boxes->boxes[0].text));
        QVERIFY(m_boxes->boxes[0].text.endsWith(QStringLiteral("升级没有完成，已替换的文件已从备份恢复。")));
        // What was replaced before the package is back as it was; nothing is started.
        QCOMPARE(readFile(path(QStringLiteral("QXPD"))), QByteArray("old main program"));
        QVERIFY(!QFile::exists(path(QStringLiteral("new.txt"))));
        QCOMPARE(readFile(path(QStringLiteral("tool.dat"))), QByteArray("old tool"));
        QCOMPARE(m_terminated, 0);
        QVERIFY(m_shell->requests.isEmpty());
        QCOMPARE(button(w.get(), "btn_next")->text(), QStringLiteral("复制新文件.."));
        QVERIFY(!button(w.get(), "btn_next")->isEnabled());
    }

    // What is installed is the very file that was checked: another account that
    // replaces a download in update/ between its check and its install (during a
    // second, slow download, or just before the copy) gets nothing installed.
    void swappedDownloadIsNeverInstalled_data()
    {
        QTest::addColumn<bool>("duringDownload");
        QTest::newRow("while another file downloads") << true;
        QTest::newRow("just before its copy") << false;
    }
    void swappedDownloadIsNeverInstalled()
    {
        QFETCH(bool, duringDownload);
        QVERIFY(writeFile(path(QStringLiteral("QXPD")), "old main program", Old));
        m_server->set(QStringLiteral("QXPD.htm"),
                      listText({{QStringLiteral("QXPD"), Listed2024}, {QStringLiteral("big.bin"), Listed2024}}));
        m_server->set(QStringLiteral("QXPD"), "new main program");
        m_server->set(QStringLiteral("big.bin"), QByteArray(100000, 'b'), duringDownload ? TestHttpServer::Hold : TestHttpServer::Full, 500);
        auto swap = [this] {
            QVERIFY(writeFile(path(QStringLiteral("update/evil")), "EVIL program"));
            QVERIFY(::rename(QFile::encodeName(path(QStringLiteral("update/evil"))).constData(),
                             QFile::encodeName(path(QStringLiteral("update/QXPD"))).constData()) == 0);
        };
        bool swapped = false;
        TUpdateRun::setStepHook([&](const QString &what) {
            if (!duringDownload && what == QLatin1String("install QXPD")) {
                swap();
                swapped = true;
            }
        });
        auto hook = qScopeGuard([] { TUpdateRun::setStepHook({}); });
        auto w = makeWindow();
        w->btn_nextClick();
        if (duringDownload) {
            waitUntil([&] { return m_server->heldCount() == 1; });
            QCOMPARE(m_server->heldCount(), 1);
            QVERIFY(waitUntil([&] { return QFile::exists(path(QStringLiteral("update/QXPD"))); }));
            swap();
            swapped = true;
            m_server->release();
        }
        QVERIFY(waitUntil([&] { return !w->IsRunning(); }, 15000));
        QVERIFY(swapped);
        QCOMPARE(readFile(path(QStringLiteral("QXPD"))), QByteArray("old main program"));
        QVERIFY(!QFile::exists(path(QStringLiteral("big.bin"))));
        QCOMPARE(m_boxes->boxes.size(), 1);
        QCOMPARE(m_boxes->boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(m_boxes->boxes[0].text,
                 QStringLiteral("文件 ") + QDir::toNativeSeparators(path(QStringLiteral("update/QXPD")))
                     + QStringLiteral(" 已不是检查过的那个文件（内容被改动过），没有使用它"));
        QCOMPARE(m_terminated, 0);
        QVERIFY(m_shell->requests.isEmpty());
    }

    // The new updater that replaces the running one is the one that was checked.
    void swappedNewUpdaterIsNotPutInPlace_data()
    {
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QByteArray>("served");
        QTest::newRow("plain") << "UpdateQXPD" << QByteArray("new updater");
        QTest::newRow("package") << "UpdateQXPD.cab" << pack("new updater");
    }
    void swappedNewUpdaterIsNotPutInPlace()
    {
        QFETCH(QString, listed);
        QFETCH(QByteArray, served);
        QVERIFY(writeFile(path(QStringLiteral("UpdateQXPD")), "old updater", Old));
        m_server->set(QStringLiteral("QXPD.htm"), listText({{listed, Listed2024}}));
        m_server->set(listed, served);
        auto p = drive();
        p->run->install();
        QVERIFY(p->run->selfUpdate());
        QCOMPARE(readFile(path(QStringLiteral("update/UpdateQXPD"))), QByteArray("new updater"));
        QVERIFY(QFile::remove(path(QStringLiteral("update/UpdateQXPD"))));
        QVERIFY(writeFile(path(QStringLiteral("update/UpdateQXPD")), "EVIL updater"));
        QVERIFY(!p->run->replaceSelf());
        QCOMPARE(readFile(path(QStringLiteral("UpdateQXPD"))), QByteArray("old updater"));
        QCOMPARE(p->log.last(), QStringLiteral("升级程序没有替换：文件 ") + QDir::toNativeSeparators(path(QStringLiteral("update/UpdateQXPD")))
                                    + QStringLiteral(" 已不是检查过的那个文件（内容被改动过），没有使用它"));
    }

    // update/ and Backup/ are the operator's own and closed to others: one of
    // another account is refused before anything is fetched, one of ours open to
    // all is closed again and used.
    void workFoldersAreTheOperatorsOwn_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("otherOwner");
        QTest::newRow("update of another account") << "update" << true;
        QTest::newRow("Backup of another account") << "Backup" << true;
        QTest::newRow("update open to all") << "update" << false;
        QTest::newRow("Backup open to all") << "Backup" << false;
    }
    void workFoldersAreTheOperatorsOwn()
    {
        QFETCH(QString, folder);
        QFETCH(bool, otherOwner);
        if (otherOwner && ::geteuid() != 0)
            QSKIP("giving a folder to another account needs root");
        makeWorkFolders();
        QVERIFY(writeFile(path(QStringLiteral("new.txt")), "old", Old));
        m_server->set(QStringLiteral("QXPD.htm"), listText({{QStringLiteral("new.txt"), Listed2024}}));
        m_server->set(QStringLiteral("new.txt"), "new");
        const QByteArray place = QFile::encodeName(path(folder));
        QCOMPARE(::chmod(place.constData(), 0777), 0);
        if (otherOwner)
            QCOMPARE(::chown(place.constData(), 65534, 65534), 0);
        auto p = drive();
        if (otherOwner) {
            QCOMPARE(p->listFailures,
                     QStringList{QStringLiteral("文件夹 ") + QDir::toNativeSeparators(path(folder))
                                 + QStringLiteral(" 属于用户 ") + SafeDir::userName(65534)
                                 + QStringLiteral("，不属于当前用户，升级程序不能使用它")});
            QCOMPARE(m_server->requests, QStringList());
            // Nothing was changed there.
            QCOMPARE(QFileInfo(path(folder)).permissions() & QFileDevice::WriteOther, QFileDevice::WriteOther);
            QCOMPARE(readFile(path(QStringLiteral("new.txt"))), QByteArray("old"));
            return;
        }
        QCOMPARE(p->listFailures, QStringList());
        QCOMPARE(QFileInfo(path(folder)).permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
        p->run->install();
        QCOMPARE(readFile(path(QStringLiteral("new.txt"))), QByteArray("new"));
        QCOMPARE(readFile(path(QStringLiteral("Backup/new.txt.bak"))), QByteArray("old"));
    }

    // A rollback that cannot put a file back says so, naming the file, and the
    // next start tries again; a backup another account swapped is never put back.
    void failedRollbackNamesTheFiles_data()
    {
        QTest::addColumn<bool>("swapBackup");
        QTest::newRow("backup gone") << false;
        QTest::newRow("backup swapped") << true;
    }
    void failedRollbackNamesTheFiles()
    {
        QFETCH(bool, swapBackup);
        QVERIFY(writeFile(path(QStringLiteral("QXPD")), "old main program", Old));
        QVERIFY(writeFile(path(QStringLiteral("new.txt")), "old text", Old));
        m_server->set(QStringLiteral("QXPD.htm"), listText({{QStringLiteral("QXPD"), Listed2024},
                                                             {QStringLiteral("new.txt"), Listed2024},
                                                             {QStringLiteral("tool.dat.cab"), Listed2024}}));
        m_server->set(QStringLiteral("QXPD"), "new main program");
        m_server->set(QStringLiteral("new.txt"), "new text");
        m_server->set(QStringLiteral("tool.dat.cab"), pack("new tool", -1));
        TUpdateRun::setStepHook([&](const QString &what) {
            if (what != QLatin1String("unpack tool.dat.cab"))
                return;
            const QString backup = path(QStringLiteral("Backup/new.txt.bak"));
            QVERIFY(QFile::remove(backup));
            if (swapBackup)
                QVERIFY(writeFile(backup, "EVIL text", Old));
        });
        auto hook = qScopeGuard([] { TUpdateRun::setStepHook({}); });
        auto w = makeWindow();
        run(w.get());
        const QString target = QDir::toNativeSeparators(path(QStringLiteral("new.txt")));
        const QString backup = QDir::toNativeSeparators(path(QStringLiteral("Backup/new.txt.bak")));
        const QString why = swapBackup ? QStringLiteral("文件 ") + backup + QStringLiteral(" 已不是检查过的那个文件（内容被改动过），没有使用它")
                                       : QStringLiteral("无法读取文件 ") + backup + QStringLiteral("：文件不存在");
        QCOMPARE(m_boxes->boxes.size(), 1);
        const QString text = m_boxes->boxes[0].text;
        QVERIFY2(text.startsWith(QStringLiteral("升级包[tool.dat.cab]无法解开")), qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral("\n升级没有完成，以下文件没能从备份恢复：\n") + target + QStringLiteral("（") + why
                               + QStringLiteral("）\n其余已替换的文件已从备份恢复。")),
                 qPrintable(text));
        QCOMPARE(readFile(path(QStringLiteral("QXPD"))), QByteArray("old main program"));
        QCOMPARE(QFileInfo(path(QStringLiteral("QXPD"))).lastModified(), Old);
        QCOMPARE(readFile(path(QStringLiteral("new.txt"))), QByteArray("new text"));
        TUpdateRun::setStepHook({});
        w.reset();

        // The next start tries again and says what it still cannot put back.
        m_boxes->boxes.clear();
        if (!swapBackup)
            QVERIFY(writeFile(path(QStringLiteral("Backup/new.txt.bak")), "old text", Old));
        auto next = makeWindow();
        QCOMPARE(m_boxes->boxes.size(), 1);
        if (swapBackup) {
            QCOMPARE(m_boxes->boxes[0].icon, QMessageBox::Critical);
            QVERIFY2(m_boxes->boxes[0].text.startsWith(QStringLiteral("上次没有完成的升级未能撤销，以下文件没能从备份恢复：\n") + target),
                     qPrintable(m_boxes->boxes[0].text));
            QCOMPARE(readFile(path(QStringLiteral("new.txt"))), QByteArray("new text"));
            // No run installs over it.
            next.reset();
            auto p = drive();
            QCOMPARE(p->listFailures.size(), 1);
            QVERIFY(p->listFailures[0].startsWith(QStringLiteral("上次没有完成的升级未能撤销")));
        } else {
            QCOMPARE(m_boxes->boxes[0].text, QStringLiteral("上次升级没有完成，它替换过的文件已从备份恢复。"));
            QCOMPARE(readFile(path(QStringLiteral("new.txt"))), QByteArray("old text"));
            QCOMPARE(QFileInfo(path(QStringLiteral("new.txt"))).lastModified(), Old);
        }
    }

    // An installation killed at any of its writes is known at the next start and
    // put back before anything else: every file whole-old with its old time (so
    // the next run fetches the update again) or, once it had ended, whole-new.
    // The repair killed between a restored copy and its time is finished by the
    // start after it.
    void killedInstallationIsRepairedAtTheNextStart()
    {
        const QList<std::pair<QString, QByteArray>> olds{{QStringLiteral("QXPD"), "old main program"},
                                                        {QStringLiteral("new.txt"), "old text"},
                                                        {QStringLiteral("DLL/c.dll"), "old c"},
                                                        {QStringLiteral("pkg.bin"), "old pkg"}};
        const QList<std::pair<QString, QByteArray>> news{{QStringLiteral("QXPD"), "new main program"},
                                                        {QStringLiteral("new.txt"), "new text"},
                                                        {QStringLiteral("DLL/c.dll"), "new c"},
                                                        {QStringLiteral("pkg.bin"), "new pkg"},
                                                        {QStringLiteral("Report/a.frf"), "new a"},
                                                        {QStringLiteral("Data/b.sql"), "new b"}};
        m_server->set(QStringLiteral("QXPD.htm"), listText({{QStringLiteral("new.txt"), Listed2024},
                                                             {QStringLiteral("a.frf"), Listed2024},
                                                             {QStringLiteral("b.sql"), Listed2024},
                                                             {QStringLiteral("c.dll"), Listed2024},
                                                             {QStringLiteral("pkg.bin.cab"), Listed2024},
                                                             {QStringLiteral("QXPD"), Listed2024}}));
        m_server->set(QStringLiteral("new.txt"), "new text");
        m_server->set(QStringLiteral("a.frf"), "new a");
        m_server->set(QStringLiteral("b.sql"), "new b");
        m_server->set(QStringLiteral("c.dll"), "new c");
        m_server->set(QStringLiteral("pkg.bin.cab"), pack("new pkg"));
        m_server->set(QStringLiteral("QXPD"), "new main program");
        int repairsKilled = 0;
        for (int n = 1;; ++n) {
            // A fresh program folder with the old files.
            QVERIFY(QDir(m_folder).removeRecursively());
            QVERIFY(QDir().mkpath(m_folder));
            writeServers();
            makeWorkFolders();
            for (const auto &[name, bytes] : olds)
                QVERIFY(writeFile(path(name), bytes, Old));
            auto p = drive();
            QCOMPARE(p->run->failures(), QStringList());
            // The installation runs in a child process, killed as it reaches its n-th write.
            QStringList steps;
            const int end = runKilled([n](int count, const QString &) { return count == n; },
                                      [&p] { p->run->install(); }, &steps);
            QVERIFY2(end == SIGKILL || end == 0, qPrintable(QString::number(end)));
            const bool killed = end == SIGKILL;
            p.reset(); // the parent's copy of the updater, and its lock with it
            const QString at = QString::number(n) + QLatin1Char(' ') + steps.value(steps.size() - 1);
            bool journal = false;
            m_boxes->boxes.clear();
            if (killed) {
                // The first start is killed in its turn between a restored copy and its time.
                const int repair = runKilled([](int, const QString &what) { return what.startsWith(QLatin1String("time ")); },
                                             [] {
                                                 TUpdateRun first;
                                                 QString why;
                                                 if (!first.recover(&why))
                                                     ::_exit(3);
                                             },
                                             nullptr);
                QVERIFY2(repair == SIGKILL || repair == 0, qPrintable(at));
                if (repair == SIGKILL)
                    ++repairsKilled;
                journal = QFile::exists(path(QStringLiteral("UpdateQXPD.journal")));
                QVERIFY2(journal || repair == 0, qPrintable(at));
                auto w = makeWindow();
            }
            // The start that put it back says so, once.
            QCOMPARE(m_boxes->texts(), journal ? QStringList{QStringLiteral("上次升级没有完成，它替换过的文件已从备份恢复。")}
                                               : QStringList());
            // Whole-old with the old times, or whole-new.
            const bool isNew = readFile(path(QStringLiteral("new.txt"))) == "new text";
            for (const auto &[name, bytes] : isNew ? news : olds) {
                QVERIFY2(readFile(path(name)) == bytes, qPrintable(at + QStringLiteral(": ") + name));
                if (!isNew)
                    QVERIFY2(QFileInfo(path(name)).lastModified() == Old, qPrintable(at + QStringLiteral(": ") + name));
            }
            if (!isNew) {
                QVERIFY2(!QFile::exists(path(QStringLiteral("Report/a.frf"))), qPrintable(at));
                QVERIFY2(!QFile::exists(path(QStringLiteral("Data/b.sql"))), qPrintable(at));
            }
            QVERIFY2(isNew == !killed, qPrintable(at));
            QVERIFY2(!QFile::exists(path(QStringLiteral("UpdateQXPD.journal"))), qPrintable(at));
            // Nothing is left behind: no download, no unpacked file, no temporary file.
            QCOMPARE(updateFolder(), QStringList());
            for (const char *folder : {"", "Backup", "Report", "Data", "DLL"})
                QCOMPARE(QDir(path(QLatin1String(folder))).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden),
                         QStringList());
            if (!killed) {
                QVERIFY(n > 15);
                break;
            }
        }
        QVERIFY(repairsKilled > 5);
    }

    // An address that does not parse is reported without its user name and password.
    void addressThatDoesNotParseHidesItsPassword()
    {
        const QString base = QStringLiteral("http://alice:p@ss@127.0.0.1:99999/download/piaoju/");
        TUpdateRun run;
        QStringList lines;
        QStringList failures;
        connect(&run, &TUpdateRun::logLine, &run, [&](const QString &l) { lines << l; });
        connect(&run, &TUpdateRun::listFailed, &run, [&](const QString &why) { failures << why; });
        run.start(base, QStringLiteral("QXPD"));
        QVERIFY(waitUntil([&] { return !run.isRunning(); }));
        QCOMPARE(failures, QStringList{QStringLiteral("服务器地址不合法：http://127.0.0.1:99999/download/piaoju/")});
        QVERIFY(!lines.isEmpty());
        for (const QString &line : lines + failures)
            QVERIFY2(!line.contains(QLatin1String("alice")) && !line.contains(QLatin1String("ss@")), qPrintable(line));
    }

    // With a settings file that cannot be written, the list is still QXPD.htm.
    void listNameIsAlwaysQXPD()
    {
        QVERIFY(writeFile(iniPath(), "[update]\r\n测试服务器=" + m_server->base().toUtf8() + "\r\n\r\n[QXPD]\r\nhtm=\r\n"));
        m_server->set(QStringLiteral("QXPD.htm"), QByteArray());
        SafeFile::setDiskSpaceHandler([](const QString &, qint64) { return qint64(0); });
        auto w = makeWindow();
        SafeFile::setDiskSpaceHandler({});
        QCOMPARE(m_boxes->boxes.size(), 1);
        QVERIFY(m_boxes->texts().first().contains(QStringLiteral("磁盘空间不足")));
        run(w.get());
        QCOMPARE(m_server->requests, QStringList{QStringLiteral("/download/piaoju/QXPD.htm")});
    }

    // The main program's name in another letter case is the main program: no
    // second executable beside it.
    void mainProgramInAnyLetterCase_data()
    {
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QByteArray>("served");
        QTest::newRow("package") << "qxpd.cab" << pack("new main program");
        QTest::newRow("plain") << "Qxpd" << QByteArray("new main program");
    }
    void mainProgramInAnyLetterCase()
    {
        QFETCH(QString, listed);
        QFETCH(QByteArray, served);
        QVERIFY(writeFile(path(QStringLiteral("QXPD")), "old main program", Old));
        m_server->set(QStringLiteral("QXPD.htm"), listText({{listed, Listed2024}}));
        m_server->set(listed, served);
        auto w = makeWindow();
        run(w.get());
        QVERIFY2(m_boxes->boxes.isEmpty(), qPrintable(m_boxes->texts().join('\n')));
        QCOMPARE(readFile(path(QStringLiteral("QXPD"))), QByteArray("new main program"));
        QVERIFY(QFileInfo(path(QStringLiteral("QXPD"))).isExecutable());
        QCOMPARE(QDir(m_folder).entryList(QDir::Files), (QStringList{QStringLiteral("QXPD"), QStringLiteral("UpdateQXPD.ini"),
                                                                     QStringLiteral("UpdateQXPD.lock")}));
        QCOMPARE(readFile(path(QStringLiteral("Backup/") + listed + QStringLiteral(".bak"))), QByteArray("old main program"));
    }

    // Reasons worded for the fault that happened, one name refused on its own.
    void reasonsForTheFaultThatHappened()
    {
        const QString longName = QString(247, QLatin1Char('a')) + QStringLiteral(".txt");
        QVERIFY(writeFile(path(QStringLiteral("DLL")), "a file where the folder belongs"));
        const QByteArray list = "[bad\x01name.txt]\r\ndatetime=" + Listed2024.toUtf8() + "\r\n"
                                + listText({{QStringLiteral("good.txt"), Listed2024}, {longName, Listed2024}});
        m_server->set(QStringLiteral("QXPD.htm"), list);
        m_server->set(QStringLiteral("good.txt"), "good");
        m_server->set(longName, "long");
        auto p = drive();
        QCOMPARE(p->listFailures, QStringList());
        QCOMPARE(p->run->entries().size(), 3);
        QCOMPARE(failureOf(*p->run, QStringLiteral("bad\x01name.txt")), QStringLiteral("文件名不合法"));
        QCOMPARE(failureOf(*p->run, longName), QStringLiteral("文件名太长"));
        QCOMPARE(stateOf(*p->run, QStringLiteral("good.txt")), int(TUpdateRun::StateDone));
        p->run->install();
        QCOMPARE(readFile(path(QStringLiteral("good.txt"))), QByteArray("good"));

        // A folder of the program folder that is a file.
        m_server->set(QStringLiteral("QXPD.htm"), listText({{QStringLiteral("c.dll"), Listed2024}}));
        m_server->set(QStringLiteral("c.dll"), "c");
        p.reset();
        auto q = drive();
        try {
            q->run->install();
            QFAIL("installed into a folder that is a file");
        } catch (const AppError &e) {
            QCOMPARE(e.message(), QStringLiteral("无法打开文件夹 ") + QDir::toNativeSeparators(path(QStringLiteral("DLL")))
                                      + QStringLiteral("：这不是一个文件夹"));
        }
    }

    void failedDownloadLeavesItsFileAndInstallsTheOthers_data()
    {
        QTest::addColumn<int>("how");
        QTest::addColumn<QString>("reason");
        QTest::newRow("connection dropped mid-file") << int(TestHttpServer::Drop)
                                                      << "只收到 150000 字节，服务器声明 300000 字节";
        QTest::newRow("no data within the read time-out") << int(TestHttpServer::Hold) << "0.4 秒内没有收到数据";
        QTest::newRow("missing on the server") << -1 << "服务器回答 404 Not Found";
    }
    void failedDownloadLeavesItsFileAndInstallsTheOthers()
    {
        QFETCH(int, how);
        QFETCH(QString, reason);
        QVERIFY(writeFile(path(QStringLiteral("QXPD")), "old main program", Old));
        m_server->set(QStringLiteral("QXPD.htm"), listText({{QStringLiteral("QXPD"), Listed2024},
                                                             {QStringLiteral("help.txt"), Listed2024}}));
        if (how >= 0)
            m_server->set(QStringLiteral("QXPD"), QByteArray(300000, 'n'), TestHttpServer::Mode(how), 150000);
        m_server->set(QStringLiteral("help.txt"), "help");
        auto w = makeWindow();
        const Snapshot before = snapshot();
        QElapsedTimer t;
        t.start();
        run(w.get());
        if (how == TestHttpServer::Hold)
            // The network's time-out is a coarse timer: it may end up to 5 % early.
            QVERIFY2(t.elapsed() >= ReadTimeoutMs * 95 / 100, qPrintable(QString::number(t.elapsed())));

        QCOMPARE(rowState(w.get(), 0), int(TForm_Update::StateFailed));
        QVERIFY(log(w.get()).contains(QStringLiteral("服务器连接失败，取消下载")));
        QVERIFY(log(w.get()).contains(QStringLiteral("QXPD下载失败：") + reason));
        // The run went on, installed the file that came down whole, and names the other.
        QCOMPARE(rowState(w.get(), 1), int(TForm_Update::StateDone));
        QCOMPARE(readFile(path(QStringLiteral("help.txt"))), QByteArray("help"));
        QCOMPARE(readFile(path(QStringLiteral("QXPD"))), QByteArray("old main program"));
        QVERIFY(!QFile::exists(path(QStringLiteral("Backup/QXPD.bak"))));
        QCOMPARE(updateFolder(), QStringList());
        QCOMPARE(snapshot({QStringLiteral("help.txt"), QStringLiteral("update/update.ini")}), before);
        QCOMPARE(m_boxes->boxes.size(), 1);
        QCOMPARE(m_boxes->boxes[0].title, QStringLiteral("信息提示"));
        QCOMPARE(m_boxes->boxes[0].icon, QMessageBox::Warning);
        QCOMPARE(m_boxes->boxes[0].text, QStringLiteral("以下文件没有下载成功，没有更新：\nQXPD：") + reason + RetryOrClose);
        QCOMPARE(button(w.get(), "btn_next")->text(), QStringLiteral("继续下载"));
        QVERIFY(button(w.get(), "btn_next")->isEnabled());
        QCOMPARE(m_terminated, 0);
        QVERIFY(m_shell->requests.isEmpty());

        // 继续下载 once the server has the file: only that file is fetched, then the run ends.
        m_server->set(QStringLiteral("QXPD"), "new main program");
        m_server->requests.clear();
        run(w.get());
        QCOMPARE(m_server->requests, (QStringList{"/download/piaoju/QXPD.htm", "/download/piaoju/QXPD"}));
        QCOMPARE(cell(w.get(), 1, 2), QStringLiteral("不需更新"));
        QCOMPARE(readFile(path(QStringLiteral("QXPD"))), QByteArray("new main program"));
        QVERIFY(QFileInfo(path(QStringLiteral("QXPD"))).isExecutable());
        QCOMPARE(readFile(path(QStringLiteral("Backup/QXPD.bak"))), QByteArray("old main program"));
        QCOMPARE(m_boxes->boxes.size(), 1);
        QCOMPARE(m_terminated, 1);
    }

    // Every way a download can come down short: the program folder is as it was,
    // byte for byte, and update/ holds no part of the file.
    void incompleteDownloadsAreDiscarded_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("served");
        QTest::addColumn<int>("how");
        QTest::addColumn<qint64>("cut");
        QTest::addColumn<QString>("sha256");
        QTest::addColumn<QString>("reason");
        QByteArray program;
        for (int i = 0; i < 409600; ++i)
            program += char((i * 31 + i / 7) & 0xff);
        QTest::newRow("no Content-Length, connection closed halfway")
            << "QXPD" << program << int(TestHttpServer::NoLength) << qint64(204800) << QString()
            << "服务器没有给出文件长度，连接关闭时无法确认文件完整";
        QTest::newRow("no Content-Length, whole body, nothing to confirm it")
            << "QXPD" << program << int(TestHttpServer::NoLength) << qint64(-1) << QString()
            << "服务器没有给出文件长度，连接关闭时无法确认文件完整";
        QTest::newRow("no Content-Length, sha256 of the whole file")
            << "QXPD" << program << int(TestHttpServer::NoLength) << qint64(204800) << sha256Of(program)
            << "文件校验不符";
        QTest::newRow("body short of its Content-Length")
            << "QXPD" << program << int(TestHttpServer::Drop) << qint64(159744) << QString()
            << "只收到 159744 字节，服务器声明 409600 字节";
        QTest::newRow("chunked without its last chunk")
            << "QXPD" << program << int(TestHttpServer::Chunked) << qint64(200000) << QString()
            << "分块传输没有收到最后一块";
        QTest::newRow("Content-Length of a cut file, sha256 of the whole")
            << "QXPD" << program.left(1000) << int(TestHttpServer::Full) << qint64(0) << sha256Of(program)
            << "文件校验不符";
        const QByteArray packed = pack(program);
        QTest::newRow("package cut, no Content-Length")
            << "tool.dat.cab" << packed << int(TestHttpServer::NoLength) << qint64(packed.size() / 2) << QString()
            << "压缩流不完整";
        QTest::newRow("package whose stream ends short of its length field")
            << "tool.dat.cab" << pack(program.left(100), 409600) << int(TestHttpServer::NoLength) << qint64(-1)
            << QString() << "压缩数据只解出 100 字节，长度字段要求 409600 字节";
    }
    void incompleteDownloadsAreDiscarded()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, served);
        QFETCH(int, how);
        QFETCH(qint64, cut);
        QFETCH(QString, sha256);
        QFETCH(QString, reason);
        QVERIFY(writeFile(path(QStringLiteral("QXPD")), "old main program", Old));
        QVERIFY(writeFile(path(QStringLiteral("tool.dat")), "old tool", Old));
        m_server->set(QStringLiteral("QXPD.htm"), listText({{name, Listed2024, QString(), sha256}}));
        m_server->set(name, served, TestHttpServer::Mode(how), cut);
        makeWorkFolders();
        const Snapshot before = snapshot();
        auto p = drive();
        QVERIFY(p->listFailures.isEmpty());
        QCOMPARE(p->finished, 1);
        QCOMPARE(stateOf(*p->run, name), int(TUpdateRun::StateFailed));
        QCOMPARE(failureOf(*p->run, name), reason);
        p->run->install();
        QCOMPARE(snapshot({QStringLiteral("update/update.ini")}), before);
        QCOMPARE(p->run->failures(), QStringList{name + QStringLiteral("：") + reason});
    }

    void wholeDownloadsWithoutContentLength_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("served");
        QTest::addColumn<int>("how");
        QTest::addColumn<QString>("sha256");
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QByteArray>("content");
        const QByteArray program = QByteArray("new main program ").repeated(5000);
        QTest::newRow("sha256 confirms it") << "QXPD" << program << int(TestHttpServer::NoLength) << sha256Of(program)
                                            << "QXPD" << program;
        QTest::newRow("package: length field and complete stream") << "QXPD.cab" << pack(program)
                                                                   << int(TestHttpServer::NoLength) << QString()
                                                                   << "QXPD" << program;
        QTest::newRow("chunked to its last chunk") << "QXPD" << program << int(TestHttpServer::Chunked) << QString()
                                                   << "QXPD" << program;
    }
    void wholeDownloadsWithoutContentLength()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, served);
        QFETCH(int, how);
        QFETCH(QString, sha256);
        QFETCH(QString, installed);
        QFETCH(QByteArray, content);
        QVERIFY(writeFile(path(QStringLiteral("QXPD")), "old main program", Old));
        m_server->set(QStringLiteral("QXPD.htm"), listText({{name, Listed2024, QString(), sha256}}));
        m_server->set(name, served, TestHttpServer::Mode(how), -1);
        auto p = drive();
        QCOMPARE(stateOf(*p->run, name), int(TUpdateRun::StateDone));
        p->run->install();
        QCOMPARE(readFile(path(installed)), content);
        QVERIFY(QFileInfo(path(installed)).isExecutable());
        QCOMPARE(readFile(path(QStringLiteral("Backup/")) + name + QStringLiteral(".bak")), QByteArray("old main program"));
        QCOMPARE(updateFolder(), QStringList());
    }

    void onlyTheConfiguredServer()
    {
        TestHttpServer other;
        other.set(QStringLiteral("QXPD"), "a program from elsewhere");
        other.set(QStringLiteral("QXPD.htm"), listText({{QStringLiteral("QXPD"), Listed2024}}));
        QVERIFY(writeFile(path(QStringLiteral("QXPD")), "old main program", Old));
        m_server->set(QStringLiteral("QXPD.htm"), listText({{QStringLiteral("QXPD"), Listed2024},
                                                             {QStringLiteral("moved.txt"), Listed2024}}));
        m_server->set(QStringLiteral("QXPD"), other.base().toUtf8() + "QXPD", TestHttpServer::Redirect);
        // A redirect on the same server is followed.
        m_server->set(QStringLiteral("moved.txt"), m_server->base().toUtf8() + "new/moved.txt", TestHttpServer::Redirect);
        m_server->set(QStringLiteral("new/moved.txt"), "moved");
        makeWorkFolders();
        const Snapshot before = snapshot();
        auto p = drive();
        QCOMPARE(stateOf(*p->run, QStringLiteral("QXPD")), int(TUpdateRun::StateFailed));
        QCOMPARE(failureOf(*p->run, QStringLiteral("QXPD")),
                 QStringLiteral("服务器转向其他服务器：") + other.base() + QStringLiteral("QXPD"));
        QVERIFY(p->log.contains(QStringLiteral("服务器把 ") + m_server->base() + QStringLiteral("QXPD 转向 ") + other.base()
                                + QStringLiteral("QXPD，不是所配置的服务器，已拒绝")));
        QVERIFY(other.requests.isEmpty());
        QCOMPARE(stateOf(*p->run, QStringLiteral("moved.txt")), int(TUpdateRun::StateDone));
        p->run->install();
        QCOMPARE(readFile(path(QStringLiteral("moved.txt"))), QByteArray("moved"));
        Snapshot after = snapshot({QStringLiteral("update/update.ini"), QStringLiteral("moved.txt")});
        QCOMPARE(after, before);

        // The list itself moved to another port: no list.
        m_server->set(QStringLiteral("QXPD.htm"), other.base().toUtf8() + "QXPD.htm", TestHttpServer::Redirect);
        p.reset(); // one updater at a time
        auto q = drive();
        QCOMPARE(q->listFailures, QStringList{QStringLiteral("服务器转向其他服务器：") + other.base() + QStringLiteral("QXPD.htm")});
        QVERIFY(other.requests.isEmpty());
        QVERIFY(q->run->entries().isEmpty());
        QCOMPARE(readFile(path(QStringLiteral("QXPD"))), QByteArray("old main program"));
    }

    void listIsBoundedAndMustBeText_data()
    {
        QTest::addColumn<QByteArray>("served");
        QTest::addColumn<int>("how");
        QTest::addColumn<qint64>("cut");
        QTest::addColumn<QString>("reason");
        QTest::newRow("never-ending list") << QByteArray("[QXPD]\r\ndatetime=2024-03-05 14:03:09\r\n").repeated(2000)
                                           << int(TestHttpServer::Endless) << qint64(0)
                                           << "升级列表超过 4194304 字节的上限";
        QTest::newRow("50 MB announced") << QByteArray("[QXPD]\r\n") << int(TestHttpServer::Announce)
                                         << qint64(50) * 1024 * 1024 << "升级列表超过 4194304 字节的上限";
        QByteArray random(1024 * 1024, Qt::Uninitialized);
        QRandomGenerator gen(28);
        for (char &c : random)
            c = char(gen.bounded(256));
        QTest::newRow("random bytes") << random << int(TestHttpServer::Full) << qint64(0) << "升级列表不是文本";
        QTest::newRow("a page, no section") << QByteArray("<html><body>维护中</body></html>\r\n")
                                            << int(TestHttpServer::Full) << qint64(0) << "升级列表中没有任何文件段";
        QTest::newRow("cut, no Content-Length") << listText({{QStringLiteral("QXPD"), Listed2024}})
                                                << int(TestHttpServer::NoLength) << qint64(-1)
                                                << "服务器没有给出升级列表的长度，无法确认它完整";
    }
    void listIsBoundedAndMustBeText()
    {
        QFETCH(QByteArray, served);
        QFETCH(int, how);
        QFETCH(qint64, cut);
        QFETCH(QString, reason);
        QVERIFY(writeFile(path(QStringLiteral("QXPD")), "old main program", Old));
        m_server->set(QStringLiteral("QXPD.htm"), served, TestHttpServer::Mode(how), cut);
        makeWorkFolders();
        const Snapshot before = snapshot();
        QElapsedTimer t;
        t.start();
        auto p = drive();
        QVERIFY2(t.elapsed() < 10000, "the list is given up at its cap");
        QCOMPARE(p->listFailures, QStringList{reason});
        QVERIFY(p->run->entries().isEmpty());
        QCOMPARE(m_server->requests.size(), 1);
        if (how == TestHttpServer::Endless)
            QVERIFY2(m_server->endlessSent < 64 * 1024 * 1024, "reading stopped near the cap");
        QCOMPARE(snapshot(), before); // not even update/update.ini
    }

    // The list is read once: a listed file named like the updater's working files
    // is refused, and a later file is still checked against the list as received.
    void workingFileNamesAndDisguisedNamesAreRefused()
    {
        const QByteArray good = "good file";
        const QByteArray forged = "forged file";
        const QList<Listed> files{
            {QStringLiteral("update.ini"), Listed2024},
            {QStringLiteral("QXPD.htm"), Listed2024},
            {QStringLiteral("UPDATEQXPD.INI"), Listed2024},
            {QStringLiteral("Backup"), Listed2024},
            {QStringLiteral("tool.dat"), Listed2024},
            {QStringLiteral("tool.dat.cab"), Listed2024},
            {QStringLiteral("invoice\u202Etxt.exe"), Listed2024},
            {QStringLiteral("zero\u200Bwidth.txt"), Listed2024},
            {QStringLiteral("good.txt"), Listed2024, QString(), sha256Of(good)},
        };
        const QByteArray list = listText(files);
        m_server->set(QStringLiteral("QXPD.htm"), list);
        // Served as update.ini, this would make the forged file's digest the expected one.
        m_server->set(QStringLiteral("update.ini"),
                      listText({{QStringLiteral("good.txt"), Listed2024, QString(), sha256Of(forged)}}));
        m_server->set(QStringLiteral("tool.dat"), "tool");
        m_server->set(QStringLiteral("tool.dat.cab"), pack("packed tool"));
        m_server->set(QStringLiteral("good.txt"), forged);
        m_server->set(QStringLiteral("Backup"), "not a folder");
        makeWorkFolders();
        const Snapshot before = snapshot();
        auto p = drive();
        QCOMPARE(m_server->requests, (QStringList{"/download/piaoju/QXPD.htm", "/download/piaoju/tool.dat",
                                                  "/download/piaoju/good.txt"}));
        QCOMPARE(p->run->failures(),
                 (QStringList{QStringLiteral("update.ini：与升级程序的工作文件同名"),
                              QStringLiteral("QXPD.htm：与升级程序的工作文件同名"),
                              QStringLiteral("UPDATEQXPD.INI：与升级程序的工作文件同名"),
                              QStringLiteral("Backup：与升级程序的工作文件同名"),
                              QStringLiteral("tool.dat.cab：与列表中的其他文件使用同一个文件"),
                              QStringLiteral("invoice<U+202E>txt.exe：文件名不合法"),
                              QStringLiteral("zero<U+200B>width.txt：文件名不合法"),
                              QStringLiteral("good.txt：文件校验不符")}));
        QVERIFY(p->log.contains(QStringLiteral("文件名不合法，拒绝下载：invoice<U+202E>txt.exe")));
        QCOMPARE(readFile(path(QStringLiteral("update/update.ini"))), list + "\n");
        p->run->install();
        QCOMPARE(readFile(path(QStringLiteral("tool.dat"))), QByteArray("tool"));
        QVERIFY(!QFile::exists(path(QStringLiteral("good.txt"))));
        QVERIFY(!QFile::exists(path(QStringLiteral("QXPD.htm"))));
        QCOMPARE(readFile(path(QStringLiteral("update/update.ini"))), list + "\n");
        QCOMPARE(snapshot({QStringLiteral("tool.dat"), QStringLiteral("update/update.ini")}), before);
    }

    void unsafeNamesAreRefused()
    {
        const QString outside = QFileInfo(m_folder + QStringLiteral("../evil.txt")).absoluteFilePath();
        m_server->set(QStringLiteral("QXPD.htm"), listText({{QStringLiteral("../evil.txt"), Listed2024},
                                                             {QStringLiteral(".bashrc"), Listed2024},
                                                             {QStringLiteral("good.txt"), Listed2024}}));
        m_server->set(QStringLiteral("../evil.txt"), "evil");
        m_server->set(QStringLiteral("good.txt"), "good");
        auto w = makeWindow();
        run(w.get());
        QCOMPARE(m_server->requests, (QStringList{"/download/piaoju/QXPD.htm", "/download/piaoju/good.txt"}));
        QVERIFY(log(w.get()).contains(QStringLiteral("文件名不合法，拒绝下载：../evil.txt")));
        QVERIFY(log(w.get()).contains(QStringLiteral("文件名不合法，拒绝下载：.bashrc")));
        QCOMPARE(rowState(w.get(), 0), int(TForm_Update::StateFailed));
        QCOMPARE(rowState(w.get(), 1), int(TForm_Update::StateFailed));
        QCOMPARE(rowState(w.get(), 2), int(TForm_Update::StateDone));
        QVERIFY(!QFile::exists(outside));
        QVERIFY(!QFile::exists(path(QStringLiteral(".bashrc"))));
        QCOMPARE(readFile(path(QStringLiteral("good.txt"))), QByteArray("good"));
        QCOMPARE(m_boxes->texts(), QStringList{QStringLiteral("以下文件没有下载成功，没有更新：\n../evil.txt：文件名不合法\n"
                                                              ".bashrc：文件名不合法")
                                               + RetryOrClose});
        QCOMPARE(button(w.get(), "btn_next")->text(), QStringLiteral("继续下载"));
        QCOMPARE(m_terminated, 0);
    }

    void unreadableDateFailsOnlyThatFile()
    {
        QVERIFY(writeFile(path(QStringLiteral("QXPD")), "old main program", Old));
        m_server->set(QStringLiteral("QXPD.htm"), listText({{QStringLiteral("QXPD"), QStringLiteral("not a date")},
                                                             {QStringLiteral("help.txt"), QStringLiteral("not a date")}}));
        m_server->set(QStringLiteral("help.txt"), "help");
        auto p = drive();
        QVERIFY(p->log.contains(QStringLiteral("QXPD的有效日期[not a date]无法识别，跳过该文件")));
        QCOMPARE(stateOf(*p->run, QStringLiteral("QXPD")), int(TUpdateRun::StateFailed));
        // Without a local copy the date is not needed.
        QCOMPARE(stateOf(*p->run, QStringLiteral("help.txt")), int(TUpdateRun::StateDone));
        p->run->install();
        QCOMPARE(readFile(path(QStringLiteral("QXPD"))), QByteArray("old main program"));
        QCOMPARE(readFile(path(QStringLiteral("help.txt"))), QByteArray("help"));
    }

    // Another user of a shared program folder makes its folders links to folders of
    // his own: nothing is written, replaced or removed through them (the start's
    // removal of DLL/Reg.bat included), and the folder outside is byte for byte as
    // it was. The installation refuses before it changes anything.
    void folderLinksBelowTheProgramFolderAreNotFollowed()
    {
        QTemporaryDir elsewhere;
        const QString outside = elsewhere.path() + QLatin1Char('/');
        QVERIFY(writeFile(outside + QStringLiteral("rep/bank9.frf"), "someone's template", Old));
        QVERIFY(writeFile(outside + QStringLiteral("dll/tool.dll"), "someone's library", Old));
        QVERIFY(writeFile(outside + QStringLiteral("dll/Reg.bat"), "someone's batch", Old));
        QVERIFY(writeFile(outside + QStringLiteral("data/init.sql"), "someone's script", Old));
        const Snapshot before = snapshotOf(outside);
        QVERIFY(QFile::link(outside + QStringLiteral("rep"), path(QStringLiteral("Report"))));
        QVERIFY(QFile::link(outside + QStringLiteral("dll"), path(QStringLiteral("DLL"))));
        QVERIFY(QFile::link(outside + QStringLiteral("data"), path(QStringLiteral("Data"))));
        QVERIFY(writeFile(path(QStringLiteral("QXPD")), "old main program", Old));
        m_server->set(QStringLiteral("QXPD.htm"), listText({{QStringLiteral("QXPD"), Listed2024},
                                                             {QStringLiteral("bank9.frf"), Listed2024},
                                                             {QStringLiteral("tool.dll"), Listed2024},
                                                             {QStringLiteral("init.sql"), Listed2024}}));
        m_server->set(QStringLiteral("QXPD"), "new main program");
        m_server->set(QStringLiteral("bank9.frf"), "new template");
        m_server->set(QStringLiteral("tool.dll"), "new library");
        m_server->set(QStringLiteral("init.sql"), "new script");

        auto w = makeWindow();
        QCOMPARE(snapshotOf(outside), before);
        run(w.get());
        QCOMPARE(m_boxes->texts(), QStringList{QStringLiteral("无法打开文件夹 ")
                                               + QDir::toNativeSeparators(path(QStringLiteral("Report")))
                                               + QStringLiteral("：这是一个符号链接")});
        QCOMPARE(readFile(path(QStringLiteral("QXPD"))), QByteArray("old main program"));
        QVERIFY(!QFile::exists(path(QStringLiteral("Backup/QXPD.bak"))));
        QCOMPARE(snapshotOf(outside), before);
        // The updater ends with the main program as it is installed.
        QVERIFY(w->close());
        QCOMPARE(m_shell->requests.size(), 1);
        QCOMPARE(snapshotOf(outside), before);

        // A library alone, already as new as listed, writes its line to no batch outside.
        QFile::remove(path(QStringLiteral("Report")));
        QFile::remove(path(QStringLiteral("Data")));
        m_server->set(QStringLiteral("QXPD.htm"), listText({{QStringLiteral("tool.dll"), Listed2024}}));
        QVERIFY(writeFile(path(QStringLiteral("update/tool.dll")), "a download of an earlier run"));
        auto p = drive();
        QVERIFY_THROWS_EXCEPTION(AppError, p->run->install());
        QCOMPARE(snapshotOf(outside), before);
        QFile::remove(path(QStringLiteral("DLL")));
    }

    // The folder is swapped for a link to elsewhere and back, over and over, while
    // templates are installed: each installation goes into the folder it checked
    // (or refuses the link), never through the link.
    void swappedFolderNeverLeadsElsewhere()
    {
        QTemporaryDir elsewhere;
        const QString outside = elsewhere.path() + QLatin1Char('/');
        QVERIFY(writeFile(outside + QStringLiteral("bank9.frf"), "someone's template", Old));
        const Snapshot before = snapshotOf(outside);
        makeWorkFolders();
        QVERIFY(QDir().mkpath(path(QStringLiteral("Report"))));
        QVERIFY(QFile::link(elsewhere.path(), path(QStringLiteral("Report.swap"))));
        m_server->set(QStringLiteral("QXPD.htm"), listText({{QStringLiteral("bank9.frf"), Listed2024}}));
        m_server->set(QStringLiteral("bank9.frf"), "new template");
        const QByteArray report = QFile::encodeName(path(QStringLiteral("Report")));
        const QByteArray swap = QFile::encodeName(path(QStringLiteral("Report.swap")));
        std::atomic<bool> stop{false};
        std::atomic<int> swaps{0};
        std::thread swapper([&] {
            while (!stop) {
                // The folder and the link change places at once: Report is never missing.
                if (::renameat2(AT_FDCWD, report.constData(), AT_FDCWD, swap.constData(), RENAME_EXCHANGE) == 0)
                    ++swaps;
            }
        });
        int installed = 0;
        int refused = 0;
        for (int i = 0; i < 40; ++i) {
            auto p = drive();
            try {
                p->run->install();
                ++installed;
            } catch (const AppError &) {
                ++refused;
            }
        }
        stop = true;
        swapper.join();
        QVERIFY(swaps > 0);
        QCOMPARE(installed + refused, 40);
        QCOMPARE(snapshotOf(outside), before);
        // Put the folder back where it was, so the program folder can be looked at.
        if (!QFileInfo(path(QStringLiteral("Report"))).isSymLink())
            QVERIFY(::renameat2(AT_FDCWD, report.constData(), AT_FDCWD, swap.constData(), RENAME_EXCHANGE) == 0);
        QVERIFY(QFile::remove(path(QStringLiteral("Report"))));
        QVERIFY(QDir(path(QStringLiteral("Report.swap"))).removeRecursively());
    }

    // Another user of a shared folder plants links: nothing is written through them.
    void linksAreNotFollowed()
    {
        QTemporaryDir elsewhere;
        const QString victim = elsewhere.path() + QStringLiteral("/victim");
        QVERIFY(writeFile(victim, "someone else's file", Old));
        QVERIFY(writeFile(path(QStringLiteral("notes.txt")), "old notes", Old));
        makeWorkFolders();
        // The installed file is a link: the installation refuses it and puts back what it replaced.
        QVERIFY(QFile::link(victim, path(QStringLiteral("QXPD"))));
        m_server->set(QStringLiteral("QXPD.htm"), listText({{QStringLiteral("notes.txt"), Listed2024},
                                                             {QStringLiteral("QXPD"), Listed2024}}));
        m_server->set(QStringLiteral("notes.txt"), "new notes");
        m_server->set(QStringLiteral("QXPD"), "new main program");
        auto p = drive();
        QCOMPARE(stateOf(*p->run, QStringLiteral("QXPD")), int(TUpdateRun::StateDone));
        try {
            p->run->install();
            QFAIL("a file was installed through a link");
        } catch (const AppError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("符号链接")), qPrintable(e.message()));
        }
        QCOMPARE(readFile(victim), QByteArray("someone else's file"));
        QCOMPARE(readFile(path(QStringLiteral("notes.txt"))), QByteArray("old notes"));
        QVERIFY(QFileInfo(path(QStringLiteral("QXPD"))).isSymLink());
        QVERIFY(!QFile::exists(path(QStringLiteral("Backup/QXPD.bak"))));

        // A link planted in update/ under a download's name is removed, not written through.
        QFile::remove(path(QStringLiteral("QXPD")));
        QFile::remove(path(QStringLiteral("update/QXPD")));
        QVERIFY(QFile::link(victim, path(QStringLiteral("update/QXPD"))));
        p.reset(); // one updater at a time
        auto q = drive();
        q->run->install();
        QCOMPARE(readFile(victim), QByteArray("someone else's file"));
        QCOMPARE(readFile(path(QStringLiteral("QXPD"))), QByteArray("new main program"));
        QVERIFY(!QFileInfo(path(QStringLiteral("QXPD"))).isSymLink());

        // The work folder itself is a link elsewhere: the run does not start.
        QTemporaryDir away;
        QVERIFY(QDir(path(QStringLiteral("update"))).removeRecursively());
        QVERIFY(QFile::link(away.path(), path(QStringLiteral("update"))));
        q.reset();
        auto r = drive();
        QCOMPARE(r->listFailures, QStringList{QStringLiteral("文件夹 ") + QDir::toNativeSeparators(path(QStringLiteral("update")))
                                              + QStringLiteral(" 是一个符号链接，不能使用")});
        QCOMPARE(QDir(away.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        QFile::remove(path(QStringLiteral("update")));
    }

    // The checked writer's streaming form: the target changes only at the commit.
    void streamingWriterIsWholeOrNothing()
    {
        const QString target = path(QStringLiteral("big.bin"));
        QVERIFY(writeFile(target, "old"));
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const QStringList files{QStringLiteral("UpdateQXPD.ini"), QStringLiteral("big.bin")};
        auto folderFiles = [this] {
            return QDir(m_folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        };

        // The disk fills up between two pieces.
        SafeFile::setDiskSpaceHandler([](const QString &, qint64) { return qint64(5000); });
        {
            SafeFile::Writer w(target);
            w.write(QByteArray(4000, 'a'));
            try {
                w.write(QByteArray(4000, 'b'));
                QFAIL("the second piece was taken on a full disk");
            } catch (const AppError &e) {
                QVERIFY2(e.message().startsWith(QStringLiteral("无法写入文件 ") + QDir::toNativeSeparators(target)
                                                + QStringLiteral("：磁盘空间不足")),
                         qPrintable(e.message()));
            }
            QVERIFY_THROWS_EXCEPTION(AppError, w.commit());
        }
        SafeFile::setDiskSpaceHandler({});
        QCOMPARE(readFile(target), QByteArray("old"));
        QCOMPARE(folderFiles(), files);

        // A writer that is not committed leaves nothing behind.
        {
            SafeFile::Writer w(target);
            w.write("new");
        }
        QCOMPARE(readFile(target), QByteArray("old"));
        QCOMPARE(folderFiles(), files);

        // Committed: the whole file, the old permissions and the execute bits asked for.
        {
            SafeFile::Writer w(target);
            w.addPermissions(QFileDevice::ExeOwner | QFileDevice::ExeUser);
            w.write("new ");
            w.write("content");
            QCOMPARE(w.size(), qint64(11));
            w.commit();
        }
        QCOMPARE(readFile(target), QByteArray("new content"));
        QCOMPARE(folderFiles(), files);
        const QFileDevice::Permissions perms = QFile::permissions(target);
        QVERIFY(perms & QFileDevice::ExeOwner);
        QVERIFY(!(perms & QFileDevice::ReadGroup));
        QVERIFY(!(perms & QFileDevice::ReadOther));

        // A copy neither reads through a link nor writes through one.
        QTemporaryDir elsewhere;
        const QString outside = elsewhere.path() + QStringLiteral("/outside");
        QVERIFY(writeFile(outside, "outside"));
        QVERIFY(QFile::link(outside, path(QStringLiteral("link"))));
        QVERIFY_THROWS_EXCEPTION(AppError, SafeFile::copy(path(QStringLiteral("link")), path(QStringLiteral("copy"))));
        QVERIFY(!QFile::exists(path(QStringLiteral("copy"))));
        QVERIFY_THROWS_EXCEPTION(AppError, SafeFile::copy(target, path(QStringLiteral("link"))));
        QCOMPARE(readFile(outside), QByteArray("outside"));
        QFile::remove(path(QStringLiteral("link")));
    }

    // The cap on what a run may unpack is a setting of the settings file.
    void unpackCapIsASetting()
    {
        QVERIFY(writeFile(iniPath(), "[update]\r\n测试服务器=" + m_server->base().toUtf8() + "\r\n[QXPD]\r\nmax_unpack_mb=1\r\n"));
        QVERIFY(writeFile(path(QStringLiteral("tool.dat")), "old tool", Old));
        m_server->set(QStringLiteral("QXPD.htm"), listText({{QStringLiteral("tool.dat.cab"), Listed2024}}));
        m_server->set(QStringLiteral("tool.dat.cab"), pack(QByteArray(2 * 1024 * 1024, 't')));
        auto w = makeWindow();
        QCOMPARE(w->Run()->maxRunBytes(), qint64(2) * 1024 * 1024 * 1024);
        run(w.get());
        QCOMPARE(w->Run()->maxRunBytes(), qint64(1024 * 1024));
        QCOMPARE(m_boxes->boxes.size(), 1);
        QVERIFY2(m_boxes->boxes[0].text.startsWith(QStringLiteral("升级包[tool.dat.cab]无法解开：解开后 2097152 字节，超过本次升级还允许解开的 ")),
                 qPrintable(m_boxes->boxes[0].text));
        QCOMPARE(readFile(path(QStringLiteral("tool.dat"))), QByteArray("old tool"));
        QCOMPARE(m_terminated, 0);
        // The settings written at every start keep the operator's line.
        QCOMPARE(IniFile(iniPath()).readString(QStringLiteral("QXPD"), QStringLiteral("max_unpack_mb")), QStringLiteral("1"));
    }

    void twoDigitYears_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("time");
        QTest::newRow("en_US 98") << "en_US" << "6/30/98 12:00 PM" << QDateTime(QDate(1998, 6, 30), QTime(12, 0));
        QTest::newRow("en_US 24, date only") << "en_US" << "3/5/24" << QDateTime(QDate(2024, 3, 5), QTime(0, 0));
        QTest::newRow("en_US 24 with time") << "en_US" << "3/5/24 2:03 PM" << QDateTime(QDate(2024, 3, 5), QTime(14, 3));
        QTest::newRow("en_US 49 is 2049") << "en_US" << "12/31/49 11:59 PM" << QDateTime(QDate(2049, 12, 31), QTime(23, 59));
        QTest::newRow("en_US 50 is 1950") << "en_US" << "1/1/50 12:00 AM" << QDateTime(QDate(1950, 1, 1), QTime(0, 0));
        QTest::newRow("en_US 00 is 2000") << "en_US" << "2/29/00 9:00 AM" << QDateTime(QDate(2000, 2, 29), QTime(9, 0));
        QTest::newRow("en_US four digits") << "en_US" << "3/5/1924 2:03 PM" << QDateTime(QDate(1924, 3, 5), QTime(14, 3));
        QTest::newRow("de_DE 24") << "de_DE" << "05.03.24 14:03" << QDateTime(QDate(2024, 3, 5), QTime(14, 3));
        QTest::newRow("de_DE 98") << "de_DE" << "30.06.98 12:00" << QDateTime(QDate(1998, 6, 30), QTime(12, 0));
        QTest::newRow("de_DE with seconds") << "de_DE" << "05.03.24 14:03:09" << Time2024;
        QTest::newRow("de_DE ISO as today") << "de_DE" << "2024-03-05 14:03:09" << Time2024;
    }
    void twoDigitYears()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(QDateTime, time);
        QCOMPARE(ParseListDateTime(text, QLocale(locale)), time);
    }

    void twoDigitYearInARun()
    {
        QVERIFY(writeFile(path(QStringLiteral("QXPD")), "old main program", Old));
        QVERIFY(writeFile(path(QStringLiteral("notes.txt")), "notes", Old));
        m_server->set(QStringLiteral("QXPD.htm"), listText({{QStringLiteral("QXPD"), QStringLiteral("3/5/24 2:03 PM")},
                                                             {QStringLiteral("notes.txt"), QStringLiteral("6/30/98 12:00 PM")}}));
        m_server->set(QStringLiteral("QXPD"), "new main program");
        auto p = drive(QLocale(QStringLiteral("en_US")));
        QCOMPARE(p->run->entries()[0].localState, QStringLiteral("需要升级"));
        QCOMPARE(p->run->entries()[1].localState, QStringLiteral("不需更新"));
        QCOMPARE(m_server->requests, (QStringList{"/download/piaoju/QXPD.htm", "/download/piaoju/QXPD"}));
    }

    void fullDisk()
    {
        const QByteArray program(409600, 'p');
        QVERIFY(writeFile(path(QStringLiteral("QXPD")), "old main program", Old));
        QVERIFY(writeFile(path(QStringLiteral("tool.dat")), "old tool", Old));
        m_server->set(QStringLiteral("QXPD.htm"), listText({{QStringLiteral("QXPD"), Listed2024}}));
        m_server->set(QStringLiteral("QXPD"), program);
        makeWorkFolders();
        const Snapshot before = snapshot();

        // The download itself runs out of room.
        SafeFile::setDiskSpaceHandler([](const QString &, qint64) { return qint64(159744); });
        auto p = drive();
        QCOMPARE(stateOf(*p->run, QStringLiteral("QXPD")), int(TUpdateRun::StateFailed));
        QVERIFY2(failureOf(*p->run, QStringLiteral("QXPD")).contains(QString::fromLocal8Bit(std::strerror(ENOSPC))),
                 qPrintable(failureOf(*p->run, QStringLiteral("QXPD"))));
        p->run->install();
        QCOMPARE(snapshot({QStringLiteral("update/update.ini")}), before);

        // The download fits, the copy into the program folder does not: rolled back.
        const QString target = path(QStringLiteral("QXPD"));
        SafeFile::setDiskSpaceHandler([target](const QString &p, qint64 size) {
            return p == target ? qint64(1000) : size;
        });
        m_server->set(QStringLiteral("QXPD.htm"), listText({{QStringLiteral("notes.txt"), Listed2024},
                                                             {QStringLiteral("QXPD"), Listed2024}}));
        m_server->set(QStringLiteral("notes.txt"), "notes");
        p.reset(); // one updater at a time
        auto q = drive();
        QCOMPARE(stateOf(*q->run, QStringLiteral("QXPD")), int(TUpdateRun::StateDone));
        try {
            q->run->install();
            QFAIL("the installation went through on a full disk");
        } catch (const AppError &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("无法写入文件[") + QDir::toNativeSeparators(target) + "]："),
                     qPrintable(e.message()));
            QVERIFY(e.message().endsWith(QStringLiteral("升级没有完成，已替换的文件已从备份恢复。")));
        }
        QCOMPARE(readFile(target), QByteArray("old main program"));
        QVERIFY(!QFile::exists(path(QStringLiteral("notes.txt"))));

        // A package is not unpacked when the disk lacks the room for it.
        SafeFile::setDiskSpaceHandler([](const QString &p, qint64 size) {
            return p.endsWith(QLatin1String("update/tool.dat")) ? qint64(100) : size;
        });
        m_server->set(QStringLiteral("QXPD.htm"), listText({{QStringLiteral("tool.dat.cab"), Listed2024}}));
        m_server->set(QStringLiteral("tool.dat.cab"), pack(program));
        q.reset();
        auto r = drive();
        try {
            r->run->install();
            QFAIL("a package was unpacked without room");
        } catch (const AppError &e) {
            QCOMPARE(e.message(), QStringLiteral("升级包[tool.dat.cab]无法解开：磁盘空间不足：需要 409600 字节，")
                                      + QDir::toNativeSeparators(path(QStringLiteral("update")))
                                      + QStringLiteral(" 只剩 100 字节"));
        }
        QCOMPARE(readFile(path(QStringLiteral("tool.dat"))), QByteArray("old tool"));
        // The downloads stay in update/ for another try; nothing else changed.
        QCOMPARE(updateFolder(), (QStringList{QStringLiteral("QXPD"), QStringLiteral("tool.dat.cab")}));
    }

    void runUnpacksAtMostItsCap()
    {
        QVERIFY(writeFile(path(QStringLiteral("tool.dat")), "old tool", Old));
        m_server->set(QStringLiteral("QXPD.htm"), listText({{QStringLiteral("tool.dat.cab"), Listed2024},
                                                             {QStringLiteral("big.bin"), Listed2024}}));
        const QByteArray tool(100000, 't');
        m_server->set(QStringLiteral("tool.dat.cab"), pack(tool));
        m_server->set(QStringLiteral("big.bin"), QByteArray(200000, 'b'));
        auto p = std::make_unique<TUpdateRun>();
        p->setMaxRunBytes(150000);
        p->start(m_server->base(), QStringLiteral("QXPD"));
        QVERIFY(waitUntil([&] { return !p->isRunning(); }, 10000));
        // The package came down (a few hundred bytes); the big file is over the cap.
        QCOMPARE(int(p->entries()[0].state), int(TUpdateRun::StateDone));
        QCOMPARE(int(p->entries()[1].state), int(TUpdateRun::StateFailed));
        QCOMPARE(p->entries()[1].failure, QStringLiteral("超过本次升级允许下载和解开的 150000 字节"));
        QVERIFY(!QFile::exists(path(QStringLiteral("update/big.bin"))));
        // Unpacking the package would pass the cap too.
        p.reset(); // one updater at a time
        auto q = std::make_unique<TUpdateRun>();
        q->setMaxRunBytes(50000);
        q->start(m_server->base(), QStringLiteral("QXPD"));
        QVERIFY(waitUntil([&] { return !q->isRunning(); }, 10000));
        try {
            q->install();
            QFAIL("more than the cap was unpacked");
        } catch (const AppError &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("升级包[tool.dat.cab]无法解开：解开后 100000 字节，超过本次升级还允许解开的 ")),
                     qPrintable(e.message()));
        }
        QCOMPARE(readFile(path(QStringLiteral("tool.dat"))), QByteArray("old tool"));
    }

    void everyProgramIsInstalledExecutable()
    {
        QVERIFY(writeFile(path(QStringLiteral("QXPD")), "old main", Old));
        QFile(path(QStringLiteral("QXPD"))).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        m_server->set(QStringLiteral("QXPD.htm"), listText({{QStringLiteral("QXPD.cab"), Listed2024},
                                                             {QStringLiteral("UpdateSelf"), Listed2024},
                                                             {QStringLiteral("UpdateQXPD"), Listed2024},
                                                             {QStringLiteral("readme.txt"), Listed2024}}));
        m_server->set(QStringLiteral("QXPD.cab"), pack("new main"));
        m_server->set(QStringLiteral("UpdateSelf"), "self updater");
        m_server->set(QStringLiteral("UpdateQXPD"), "new updater");
        m_server->set(QStringLiteral("readme.txt"), "read me");
        auto p = drive();
        p->run->install();
        QCOMPARE(readFile(path(QStringLiteral("QXPD"))), QByteArray("new main"));
        QVERIFY(QFileInfo(path(QStringLiteral("QXPD"))).isExecutable());
        QCOMPARE(readFile(path(QStringLiteral("UpdateSelf"))), QByteArray("self updater"));
        QVERIFY(QFileInfo(path(QStringLiteral("UpdateSelf"))).isExecutable());
        QCOMPARE(readFile(path(QStringLiteral("update/UpdateQXPD"))), QByteArray("new updater"));
        QVERIFY(QFileInfo(path(QStringLiteral("update/UpdateQXPD"))).isExecutable());
        QVERIFY(!QFileInfo(path(QStringLiteral("readme.txt"))).isExecutable());
        QVERIFY(p->run->selfUpdate());
    }

    // Twenty thousand listed files, all up to date: compared in under two seconds,
    // and the window answers all the while.
    void largeListIsComparedQuickly()
    {
        QList<Listed> files;
        for (int i = 0; i < 20000; ++i) {
            const QString name = QStringLiteral("file%1.dat").arg(i, 5, 10, QLatin1Char('0'));
            files.append({name, Listed2024});
            QFile f(path(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.close();
        }
        m_server->set(QStringLiteral("QXPD.htm"), listText(files));
        auto w = makeWindow();
        w->show();
        QElapsedTimer clock;
        qint64 listAt = -1;
        qint64 longestGap = 0;
        qint64 lastTick = -1;
        connect(w->Run(), &TUpdateRun::listReady, this, [&] { listAt = clock.elapsed(); });
        QTimer ticker;
        ticker.setInterval(10);
        connect(&ticker, &QTimer::timeout, this, [&] {
            const qint64 now = clock.elapsed();
            if (listAt >= 0 && lastTick >= 0)
                longestGap = std::max(longestGap, now - lastTick);
            lastTick = now;
        });
        clock.start();
        ticker.start();
        run(w.get());
        const qint64 took = clock.elapsed() - listAt;
        ticker.stop();
        QVERIFY(listAt >= 0);
        QVERIFY2(took < 2000, qPrintable(QStringLiteral("compared in %1 ms").arg(took)));
        QVERIFY2(longestGap < 250, qPrintable(QStringLiteral("the window waited %1 ms").arg(longestGap)));
        QCOMPARE(rows(w.get())->rowCount(), 20000);
        QCOMPARE(cell(w.get(), 19999, 2), QStringLiteral("不需更新"));
        QCOMPARE(m_terminated, 1);
        w->hide();
    }

    void activationHidesTheLog()
    {
        auto w = makeWindow();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->Button1Click();
        QCOMPARE(w->FormHeight(), 438);
        QApplication::setActiveWindow(nullptr);
        QApplication::setActiveWindow(w.get());
        waitUntil([&] { return w->FormHeight() == 280; });
        QCOMPARE(w->FormHeight(), 280);
        w->Button1Click();
        QCOMPARE(w->FormHeight(), 438);
        QApplication::setActiveWindow(nullptr);
        QApplication::setActiveWindow(w.get());
        waitUntil([&] { return w->FormHeight() == 280; });
        QCOMPARE(w->FormHeight(), 280);
        w->hide();
    }

    void selfUpdateStartsTheSelfUpdateProgram_data()
    {
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QByteArray>("served");
        QTest::addColumn<bool>("selfUpdaterPresent");
        QTest::newRow("plain") << "UpdateQXPD" << QByteArray("new updater") << true;
        QTest::newRow("package, other letter case") << "updateqxpd.CAB" << pack("new updater") << true;
        QTest::newRow("no self-update program") << "UpdateQXPD" << QByteArray("new updater") << false;
        QTest::newRow("package, no self-update program") << "UpdateQXPD.cab" << pack("new updater") << false;
        QTest::newRow("other letter case, no self-update program") << "updateqxpd" << QByteArray("new updater") << false;
        QTest::newRow("package, other letter case, no self-update program") << "UPDATEQXPD.cab" << pack("new updater")
                                                                            << false;
    }
    void selfUpdateStartsTheSelfUpdateProgram()
    {
        QFETCH(QString, listed);
        QFETCH(QByteArray, served);
        QFETCH(bool, selfUpdaterPresent);
        QVERIFY(writeFile(path(QStringLiteral("QXPD")), "main", Old));
        QVERIFY(writeFile(path(QStringLiteral("UpdateQXPD")), "old updater", Old));
        QFile(path(QStringLiteral("UpdateQXPD"))).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                  | QFileDevice::ExeOwner);
        if (selfUpdaterPresent)
            QVERIFY(writeFile(path(QStringLiteral("UpdateSelf")), "self"));
        m_server->set(QStringLiteral("QXPD.htm"), listText({{listed, Listed2024}}));
        m_server->set(listed, served);
        auto w = makeWindow();
        run(w.get());
        QCOMPARE(m_terminated, 1);
        QCOMPARE(readFile(path(QStringLiteral("Backup/")) + listed + QStringLiteral(".bak")), QByteArray("old updater"));
        QStringList started;
        for (const auto &r : std::as_const(m_shell->requests))
            started << r.target;
        QStringList expected{path(QStringLiteral("QXPD"))};
        if (selfUpdaterPresent) {
            // The self-update program takes the new copy from update/, under the
            // updater's own name whatever the list's letter case.
            expected << path(QStringLiteral("UpdateSelf"));
            const QString unpacked = path(QStringLiteral("update/UpdateQXPD"));
            QCOMPARE(readFile(unpacked), QByteArray("new updater"));
            QVERIFY(QFileInfo(unpacked).isExecutable());
            QCOMPARE(updateFolder(), QStringList{QStringLiteral("UpdateQXPD")});
            QCOMPARE(readFile(path(QStringLiteral("UpdateQXPD"))), QByteArray("old updater"));
        } else {
            // The updater put its new copy in place of itself: the next start runs it.
            QCOMPARE(readFile(path(QStringLiteral("UpdateQXPD"))), QByteArray("new updater"));
            QVERIFY(QFileInfo(path(QStringLiteral("UpdateQXPD"))).isExecutable());
            QCOMPARE(updateFolder(), QStringList());
            QVERIFY(log(w.get()).contains(QStringLiteral("升级程序已替换为新版本：")
                                          + QDir::toNativeSeparators(path(QStringLiteral("UpdateQXPD")))));
        }
        QCOMPARE(started, expected);
    }

    // ---- the run's own stops, names, addresses, rollback, the end, leftovers -

    // The run stops a transfer itself: that file fails for its own reason, and the
    // file after it comes down as served.
    void stoppedTransferFailsOnlyItsFile_data()
    {
        QTest::addColumn<bool>("fullDisk");
        QTest::newRow("over the run's cap") << false;
        QTest::newRow("full disk") << true;
    }
    void stoppedTransferFailsOnlyItsFile()
    {
        QFETCH(bool, fullDisk);
        QVERIFY(writeFile(iniPath(), "[update]\r\n测试服务器=" + m_server->base().toUtf8() + "\r\n[QXPD]\r\nmax_unpack_mb=1\r\n"));
        QVERIFY(writeFile(path(QStringLiteral("QXPD")), "old main program", Old));
        m_server->set(QStringLiteral("QXPD.htm"), listText({{QStringLiteral("QXPD"), Listed2024},
                                                             {QStringLiteral("after1.txt"), Listed2024}}));
        m_server->set(QStringLiteral("QXPD"), QByteArray(fullDisk ? 409600 : 2 * 1024 * 1024, 'p'));
        m_server->set(QStringLiteral("after1.txt"), "after");
        const QString download = path(QStringLiteral("update/QXPD"));
        if (fullDisk)
            SafeFile::setDiskSpaceHandler([download](const QString &p, qint64 size) {
                return p == download ? qint64(1000) : size;
            });
        auto w = makeWindow();
        run(w.get());
        const QString reason = fullDisk ? QStringLiteral("无法写入文件 ") + QDir::toNativeSeparators(download)
                                              + QStringLiteral("：磁盘空间不足 (") + QString::fromLocal8Bit(std::strerror(ENOSPC))
                                              + QLatin1Char(')')
                                        : QStringLiteral("超过本次升级允许下载和解开的 1048576 字节");
        QCOMPARE(m_boxes->texts(), QStringList{QStringLiteral("以下文件没有下载成功，没有更新：\nQXPD：") + reason + RetryOrClose});
        QCOMPARE(rowState(w.get(), 1), int(TForm_Update::StateDone));
        QCOMPARE(readFile(path(QStringLiteral("after1.txt"))), QByteArray("after"));
        QCOMPARE(readFile(path(QStringLiteral("QXPD"))), QByteArray("old main program"));
        QCOMPARE(updateFolder(), QStringList());
    }

    // A user name and password in the server's address appear in no line of the
    // log and in no message.
    void passwordInTheAddressIsShownNowhere()
    {
        TestHttpServer other;
        const QString base = QStringLiteral("http://clerk:S3c%40ret@127.0.0.1:%1/download/piaoju/").arg(m_server->port());
        QVERIFY(writeFile(iniPath(), "[update]\r\n测试服务器=" + base.toUtf8() + "\r\n"));
        QVERIFY(writeFile(path(QStringLiteral("QXPD")), "old main program", Old));
        m_server->set(QStringLiteral("QXPD.htm"), listText({{QStringLiteral("QXPD"), Listed2024},
                                                             {QStringLiteral("gone.txt"), Listed2024},
                                                             {QStringLiteral("moved.txt"), Listed2024}}));
        m_server->set(QStringLiteral("QXPD"), "new main program");
        m_server->set(QStringLiteral("moved.txt"), other.base().toUtf8() + "moved.txt", TestHttpServer::Redirect);
        auto w = makeWindow();
        run(w.get());
        QCOMPARE(readFile(path(QStringLiteral("QXPD"))), QByteArray("new main program"));
        const QStringList lines = log(w.get());
        QVERIFY(lines.contains(QStringLiteral("连接远程文件：") + m_server->base() + QStringLiteral("QXPD")));
        QVERIFY(lines.contains(QStringLiteral("连接远程文件：") + m_server->base() + QStringLiteral("gone.txt")));
        QCOMPARE(m_boxes->boxes.size(), 1);
        for (const QString &line : lines + m_boxes->texts())
            QVERIFY2(!line.contains(QLatin1String("S3c")) && !line.contains(QLatin1String("clerk")), qPrintable(line));
    }

    // A library's name goes into the registration batch, and Windows drops a
    // trailing dot and opens a device by its name: such names are refused, and
    // only a library that stands installed gets its line, its name quoted.
    void namesForTheBatchAndForWindows()
    {
        QVERIFY(writeFile(path(QStringLiteral("DLL/current.dll")), "current", Time2024));
        const QByteArray settings = readFile(iniPath());
        QList<Listed> files;
        for (const char *name : {"current.dll", "x & calc & y.dll", "a%PATH%b.dll", "say\"hi\".dll", "up^per.dll",
                                 "pipe|more.dll", "less<more>.dll", "good lib.dll", "gone.dll", "R&D notes.txt",
                                 "UpdateQXPD.ini.", "CON", "nul.txt", "Com1.dll", "lpt9 .frf", "report.frf."})
            files.append({QString::fromUtf8(name), Listed2024});
        m_server->set(QStringLiteral("QXPD.htm"), listText(files));
        for (const Listed &f : std::as_const(files))
            if (f.name != QLatin1String("gone.dll"))
                m_server->set(f.name, "served " + f.name.toUtf8());
        makeWorkFolders();
        auto p = drive();
        QCOMPARE(m_server->requests, (QStringList{"/download/piaoju/QXPD.htm", "/download/piaoju/good lib.dll",
                                                  "/download/piaoju/gone.dll", "/download/piaoju/R&D notes.txt"}));
        const QString bad = QStringLiteral("：文件名不合法");
        QCOMPARE(p->run->failures(),
                 (QStringList{QStringLiteral("x & calc & y.dll") + bad, QStringLiteral("a%PATH%b.dll") + bad,
                              QStringLiteral("say\"hi\".dll") + bad, QStringLiteral("up^per.dll") + bad,
                              QStringLiteral("pipe|more.dll") + bad, QStringLiteral("less<more>.dll") + bad,
                              QStringLiteral("gone.dll：服务器回答 404 Not Found"), QStringLiteral("UpdateQXPD.ini.") + bad,
                              QStringLiteral("CON") + bad, QStringLiteral("nul.txt") + bad, QStringLiteral("Com1.dll") + bad,
                              QStringLiteral("lpt9 .frf") + bad, QStringLiteral("report.frf.") + bad}));
        p->run->install();
        QCOMPARE(readFile(path(QStringLiteral("DLL/Reg.bat"))),
                 QByteArray("tregsvr.exe  \"current.dll\"\r\ntregsvr.exe  \"good lib.dll\"\r\n"));
        QCOMPARE(readFile(path(QStringLiteral("DLL/good lib.dll"))), QByteArray("served good lib.dll"));
        QCOMPARE(readFile(path(QStringLiteral("R&D notes.txt"))), QByteArray("served R&D notes.txt"));
        QStringList libraries = QDir(path(QStringLiteral("DLL"))).entryList(QDir::Files | QDir::Hidden);
        libraries.sort();
        QCOMPARE(libraries, (QStringList{QStringLiteral("Reg.bat"), QStringLiteral("current.dll"), QStringLiteral("good lib.dll")}));
        QCOMPARE(readFile(iniPath()), settings);
        for (const char *name : {"CON", "nul.txt", "UpdateQXPD.ini.", "Report/lpt9 .frf", "Report/report.frf."})
            QVERIFY2(!QFile::exists(path(QString::fromUtf8(name))), name);
    }

    // A rollback puts the old file back with its old time, so the next run sees
    // it as old and installs the update; a new file is removed, and said so.
    void rolledBackFileIsUpdatedByTheNextRun()
    {
        QVERIFY(writeFile(path(QStringLiteral("QXPD")), "old main program", Old));
        m_server->set(QStringLiteral("QXPD.htm"), listText({{QStringLiteral("QXPD"), Listed2024},
                                                             {QStringLiteral("new.txt"), Listed2024},
                                                             {QStringLiteral("tool.dat.cab"), Listed2024}}));
        m_server->set(QStringLiteral("QXPD"), "new main program");
        m_server->set(QStringLiteral("new.txt"), "new file");
        m_server->set(QStringLiteral("tool.dat.cab"), pack("new tool", 100));
        makeWorkFolders();
        auto p = drive();
        QVERIFY_THROWS_EXCEPTION(AppError, p->run->install());
        QCOMPARE(readFile(path(QStringLiteral("QXPD"))), QByteArray("old main program"));
        QCOMPARE(QFileInfo(path(QStringLiteral("QXPD"))).lastModified(), Old);
        QVERIFY(!QFile::exists(path(QStringLiteral("new.txt"))));
        const QString qxpd = QDir::toNativeSeparators(path(QStringLiteral("QXPD")));
        const QString newFile = QDir::toNativeSeparators(path(QStringLiteral("new.txt")));
        QVERIFY(p->log.contains(QStringLiteral("已恢复文件：") + qxpd));
        QVERIFY(p->log.contains(QStringLiteral("已删除新文件：") + newFile));
        QVERIFY(!p->log.contains(QStringLiteral("已恢复文件：") + newFile));

        // The package mended on the server: the next run fetches QXPD again and installs it.
        m_server->set(QStringLiteral("tool.dat.cab"), pack("new tool"));
        p.reset(); // one updater at a time
        auto q = drive();
        QCOMPARE(q->run->entries()[0].localState, QStringLiteral("需要升级"));
        q->run->install();
        QCOMPARE(readFile(path(QStringLiteral("QXPD"))), QByteArray("new main program"));
        QCOMPARE(readFile(path(QStringLiteral("new.txt"))), QByteArray("new file"));
        QCOMPARE(readFile(path(QStringLiteral("tool.dat"))), QByteArray("new tool"));
    }

    // The address is handed over as built: what the list writes is asked for, and
    // the address class reads no escape, fragment or query into it.
    void addressIsTakenLiterally_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("updatePath");
        QTest::addColumn<QString>("requested");
        QTest::newRow("escapes in the name") << "x%2e%2e%2fy.txt" << "" << "/download/piaoju/x%2e%2e%2fy.txt";
        QTest::newRow("escapes in the folder") << "a.txt" << "%2e%2e" << "/download/piaoju/%2e%2e/a.txt";
        QTest::newRow("fragment sign") << "a#b.txt" << "" << "/download/piaoju/a#b.txt";
        QTest::newRow("query sign") << "why?.txt" << "" << "/download/piaoju/why?.txt";
    }
    void addressIsTakenLiterally()
    {
        QFETCH(QString, name);
        QFETCH(QString, updatePath);
        QFETCH(QString, requested);
        m_server->set(QStringLiteral("QXPD.htm"), listText({{name, Listed2024, updatePath}}));
        const QString served = updatePath.isEmpty() ? name : updatePath + QLatin1Char('/') + name;
        m_server->set(served, "the listed file");
        makeWorkFolders();
        auto p = drive();
        QCOMPARE(m_server->requests, (QStringList{QStringLiteral("/download/piaoju/QXPD.htm"), requested}));
        QVERIFY(p->log.contains(QStringLiteral("连接远程文件：") + m_server->base() + served));
        p->run->install();
        QCOMPARE(readFile(path(name)), QByteArray("the listed file"));
    }

    // The main program ended itself for the update: however the updater ends, it
    // starts the main program again, the version that is installed then.
    void mainProgramStartsAgainWhateverBecameOfTheRun_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QByteArray>("installed");
        QTest::newRow("a name always refused") << "refused" << QByteArray("new main program");
        QTest::newRow("a download failed") << "failed" << QByteArray("new main program");
        QTest::newRow("aborted") << "aborted" << QByteArray("old main program");
        QTest::newRow("no list") << "no list" << QByteArray("old main program");
        QTest::newRow("installation put back") << "put back" << QByteArray("old main program");
        QTest::newRow("closed before the run") << "closed" << QByteArray("old main program");
    }
    void mainProgramStartsAgainWhateverBecameOfTheRun()
    {
        QFETCH(QString, how);
        QFETCH(QByteArray, installed);
        QVERIFY(writeFile(path(QStringLiteral("QXPD")), "old main program", Old));
        QList<Listed> files{{QStringLiteral("QXPD"), Listed2024}};
        m_server->set(QStringLiteral("QXPD"), "new main program");
        if (how == QLatin1String("refused"))
            files.append({QStringLiteral("update.ini"), Listed2024});
        if (how == QLatin1String("failed"))
            files.append({QStringLiteral("gone.txt"), Listed2024});
        if (how == QLatin1String("put back")) {
            files.append({QStringLiteral("tool.dat.cab"), Listed2024});
            m_server->set(QStringLiteral("tool.dat.cab"), pack("new tool", 100));
        }
        if (how == QLatin1String("aborted"))
            m_server->set(QStringLiteral("QXPD"), QByteArray(100000, 'n'), TestHttpServer::Hold, 500);
        if (how != QLatin1String("no list"))
            m_server->set(QStringLiteral("QXPD.htm"), listText(files));
        auto w = makeWindow();
        if (how == QLatin1String("aborted")) {
            w->btn_nextClick();
            waitUntil([&] { return m_server->heldCount() == 1; });
            QCOMPARE(m_server->heldCount(), 1);
            button(w.get(), "Button2")->click();
            QVERIFY(!w->IsRunning());
        } else if (how != QLatin1String("closed")) {
            run(w.get());
        }
        if (how == QLatin1String("refused") || how == QLatin1String("failed")) {
            // The operator is told which files were not updated.
            QCOMPARE(m_boxes->boxes.size(), 1);
            QVERIFY2(m_boxes->boxes[0].text.startsWith(QStringLiteral("以下文件没有下载成功，没有更新：\n")
                                                       + (how == QLatin1String("refused") ? QStringLiteral("update.ini：")
                                                                                          : QStringLiteral("gone.txt："))),
                     qPrintable(m_boxes->boxes[0].text));
        }
        QVERIFY(m_shell->requests.isEmpty());
        QCOMPARE(m_terminated, 0);

        QVERIFY(w->close());
        QCOMPARE(m_shell->requests.size(), 1);
        QCOMPARE(m_shell->requests[0].kind, Shell::Request::StartProgram);
        QCOMPARE(m_shell->requests[0].target, path(QStringLiteral("QXPD")));
        QCOMPARE(readFile(path(QStringLiteral("QXPD"))), installed);
    }

    // An updater killed while it downloaded or unpacked left its temporary files in
    // update/: the next start removes them and keeps everything else.
    void startRemovesStaleTemporaryFiles()
    {
        makeWorkFolders();
        QVERIFY(writeFile(path(QStringLiteral("update/QXPD")), "a whole download of a run that ended"));
        QVERIFY(writeFile(path(QStringLiteral("update/big.bin")), QByteArray(1024 * 1024, 'b')));
        QVERIFY(writeFile(path(QStringLiteral("update/big.bin.cab")), pack(QByteArray(1024 * 1024, 'b'))));
        QVERIFY(writeFile(path(QStringLiteral("update/.hidden")), "not the writer's"));
        QVERIFY(writeFile(path(QStringLiteral("update/update.ini")), "[QXPD]\r\n"));
        QVERIFY(writeFile(path(QStringLiteral(".keep")), "the operator's own"));
        // Writers that never end, as in an updater that was killed, in every folder it writes.
        std::vector<std::unique_ptr<SafeFile::Writer>> writers;
        for (const char *target : {"update/big.bin", "update/tool.dat", "QXPD", "Backup/QXPD.bak", "Report/a.frf",
                                   "Data/b.sql", "DLL/c.dll"}) {
            QVERIFY(QDir().mkpath(QFileInfo(path(QLatin1String(target))).absolutePath()));
            writers.push_back(std::make_unique<SafeFile::Writer>(path(QLatin1String(target))));
            writers.back()->write(QByteArray(1000, 'x'));
        }
        auto w = makeWindow();
        QCOMPARE(updateFolder(), QStringList());
        QCOMPARE(readFile(path(QStringLiteral("update/update.ini"))), QByteArray("[QXPD]\r\n"));
        QCOMPARE(QDir(m_folder).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral(".keep")});
        for (const char *folder : {"Backup", "Report", "Data", "DLL"})
            QCOMPARE(QDir(path(QLatin1String(folder))).entryList(QDir::Files | QDir::Hidden), QStringList());
        writers.clear();
        QCOMPARE(updateFolder(), QStringList());
    }

    // An installation that fails leaves nothing it unpacked behind (the downloads
    // stay for another try); and a package is unpacked only when the disk takes
    // the unpacked file and its copy to the target.
    void failedInstallLeavesNoUnpackedFile_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("error");
        QTest::newRow("the disk takes the unpacked file, not its copy")
            << "disk" << "升级包[tool.dat.cab]无法解开：磁盘空间不足：需要 819200 字节，<program folder> 只剩 ";
        QTest::newRow("the target is a folder") << "folder" << "无法写入文件[<program folder>/tool.dat]：这是一个文件夹";
        QTest::newRow("a later package is bad, after the updater was unpacked")
            << "later" << "升级包[tool.dat.cab]无法解开：压缩数据只解出 409600 字节，长度字段要求 500000 字节";
    }
    void failedInstallLeavesNoUnpackedFile()
    {
        QFETCH(QString, how);
        QFETCH(QString, error);
        error.replace(QStringLiteral("<program folder>"), QDir::toNativeSeparators(m_folder.chopped(1)));
        makeWorkFolders();
        QList<Listed> files{{QStringLiteral("tool.dat.cab"), Listed2024}};
        m_server->set(QStringLiteral("tool.dat.cab"), pack(QByteArray(409600, 't')));
        if (how == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path(QStringLiteral("tool.dat"))));
        } else {
            QVERIFY(writeFile(path(QStringLiteral("tool.dat")), "old tool", Old));
        }
        if (how == QLatin1String("later")) {
            files.prepend({QStringLiteral("UpdateQXPD.cab"), Listed2024});
            m_server->set(QStringLiteral("UpdateQXPD.cab"), pack("new updater"));
            m_server->set(QStringLiteral("tool.dat.cab"), pack(QByteArray(409600, 't'), 500000));
        }
        m_server->set(QStringLiteral("QXPD.htm"), listText(files));
        if (how == QLatin1String("disk"))
            SafeFile::setDiskSpaceHandler(diskWithRoom(614400)); // one and a half times the file
        auto p = drive();
        QCOMPARE(stateOf(*p->run, QStringLiteral("tool.dat.cab")), int(TUpdateRun::StateDone));
        try {
            p->run->install();
            QFAIL("the installation went through");
        } catch (const AppError &e) {
            QVERIFY2(e.message().startsWith(error), qPrintable(e.message()));
        }
        QCOMPARE(updateFolder(), QStringList{QStringLiteral("tool.dat.cab")});
        QVERIFY(!p->run->selfUpdate());
        if (how == QLatin1String("folder"))
            QVERIFY(QFileInfo(path(QStringLiteral("tool.dat"))).isDir());
        else
            QCOMPARE(readFile(path(QStringLiteral("tool.dat"))), QByteArray("old tool"));
    }

    void closingDuringDownload_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes: the run stops") << true;
        QTest::newRow("no: the run goes on") << false;
    }
    void closingDuringDownload()
    {
        QFETCH(bool, yes);
        m_server->set(QStringLiteral("QXPD.htm"), listText({{QStringLiteral("big.bin"), Listed2024},
                                                             {QStringLiteral("next.bin"), Listed2024}}));
        m_server->set(QStringLiteral("big.bin"), QByteArray(100000, 'c'), TestHttpServer::Hold, 500);
        m_server->set(QStringLiteral("next.bin"), "next");
        auto w = makeWindow();
        w->show();
        w->btn_nextClick();
        waitUntil([&] { return m_server->heldCount() == 1; });
        QCOMPARE(m_server->heldCount(), 1);
        // The download ends while the question is open.
        QStringList asked;
        MsgBox::setHandler([this, yes, &asked](const MsgBox::Request &req) {
            asked << req.title + QLatin1Char('|') + req.text;
            m_server->release();
            QTest::qWait(300);
            return yes ? QMessageBox::Yes : QMessageBox::No;
        });
        const bool closed = w->close();
        m_boxes.reset();
        m_boxes = std::make_unique<MsgBoxRecorder>();
        QCOMPARE(asked, QStringList{QStringLiteral("信息提示|正在下载文件，要退出吗？")});
        QCOMPARE(closed, yes);
        if (yes) {
            QVERIFY(!w->isVisible());
            QVERIFY(!w->IsRunning());
            QVERIFY(!w->IsTransferring());
            QVERIFY(w->FileList().isEmpty());
            QTest::qWait(200);
            QCOMPARE(m_server->requests.size(), 2); // no further file
            QCOMPARE(updateFolder(), QStringList());
            QVERIFY(!QFile::exists(path(QStringLiteral("big.bin"))));
            QCOMPARE(m_terminated, 0);
            QVERIFY(m_shell->requests.isEmpty());
        } else {
            QVERIFY(w->isVisible());
            QVERIFY(waitUntil([&] { return !w->IsRunning(); }, 10000));
            QCOMPARE(readFile(path(QStringLiteral("big.bin"))), QByteArray(100000, 'c'));
            QCOMPARE(readFile(path(QStringLiteral("next.bin"))), QByteArray("next"));
            QCOMPARE(m_terminated, 1);
            w->hide();
        }
    }
};

QTEST_MAIN(TestUpdater)
#include "tst_updater.moc"
