// Qt's own dialogs as the clerk meets them: in Chinese whatever the machine's
// locale, and their state file (QtProject.conf) kept where the program's file
// rules hold. The program is set up as main() of the programs sets it up.
#include "settings/qtsettings.h"
#include "support/files.h"
#include "ui/application.h"
#include "ui/modal.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <utime.h>
#endif

namespace {

// The file dialog the program shows, closed once fn has looked at it (fn is
// asked again every 50 ms until it answers true, at most 5 s).
void lookAtFileDialog(const QString &dir, const std::function<bool(QFileDialog *)> &fn)
{
    QTimer poll;
    poll.setInterval(50);
    int rounds = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        if (fn(dlg) || ++rounds > 100)
            dlg->reject();
    });
    poll.start();
    Modal::getOpenFileName(nullptr, QStringLiteral("选择备份文件"), dir, QStringLiteral("备份文件 (*.cds)"));
}

QString kindOf(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return QStringLiteral("link");
#ifndef Q_OS_WIN
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode))
        return QStringLiteral("pipe");
#endif
    if (info.isDir())
        return QStringLiteral("folder");
    return info.exists() ? QStringLiteral("file") : QStringLiteral("none");
}

} // namespace

class TestQtDialogs : public QObject
{
    Q_OBJECT

    QString config() const { return qEnvironmentVariable("XDG_CONFIG_HOME"); }

private Q_SLOTS:
    void qtSettingsStayWhereTheFileRulesHold_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("kind");
        // Where Qt keeps them unless told: the config folder itself.
        QTest::newRow("the config folder's QtProject.conf a named pipe") << "QtProject.conf" << "pipe";
        QTest::newRow("the config folder's QtProject.conf a link") << "QtProject.conf" << "link";
        // The program's own place for them.
        QTest::newRow("the private QtProject.conf a named pipe") << "QXERP/Qt/QtProject.conf" << "pipe";
        QTest::newRow("the private QtProject.conf a link") << "QXERP/Qt/QtProject.conf" << "link";
        QTest::newRow("the private folder a link") << "QXERP/Qt" << "link";
    }

    // A file dialog reads Qt's state file when it opens and writes it when it
    // closes, by name. A pipe there froze the program; a link was written through.
    void qtSettingsStayWhereTheFileRulesHold()
    {
#ifdef Q_OS_WIN
        QSKIP("Qt keeps its own settings in the registry there");
#else
        QFETCH(QString, place);
        QFETCH(QString, kind);
        QVERIFY(!config().isEmpty());
        QDir(config()).removeRecursively();
        QVERIFY(QDir().mkpath(config()));
        QTemporaryDir outside;
        const QString target = outside.filePath(kind == "link" && place == "QXERP/Qt" ? "elsewhere" : "written_by_qt.conf");
        if (place == "QXERP/Qt")
            QVERIFY(QDir().mkpath(target));
        const QString planted = config() + QLatin1Char('/') + place;
        QVERIFY(QDir().mkpath(QFileInfo(planted).absolutePath()));
        if (kind == "pipe")
            QVERIFY(makePipe(planted));
        else
            QVERIFY(QFile::link(target, planted));
        PipeWatch watch({planted});
        QtSettings::keepPrivate();
        QTemporaryDir files;
        bool shown = false;
        lookAtFileDialog(files.path(), [&](QFileDialog *) { return shown = true; });
        QVERIFY(shown);
        QVERIFY(!watch.waited());
        QCOMPARE(kindOf(planted), kind);
        QCOMPARE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 place == "QXERP/Qt" ? QStringList{QStringLiteral("elsewhere")} : QStringList());
        if (place == "QXERP/Qt")
            QVERIFY(QDir(target).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        // The dialog's state went to a file of ours: a regular file, the owner's alone.
        const QString kept = QtSettings::folder() + QStringLiteral("/QtProject.conf");
        QCOMPARE(kindOf(kept), QStringLiteral("file"));
        QVERIFY(kept != planted);
        struct stat st;
        QVERIFY(::stat(QFile::encodeName(QtSettings::folder()).constData(), &st) == 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);
#endif
    }

    // The settings kept where they belong are read and written there: a dialog
    // after the first finds the state the first left.
    void qtSettingsAreKeptInTheProgramsConfiguration()
    {
#ifdef Q_OS_WIN
        QSKIP("Qt keeps its own settings in the registry there");
#else
        QDir(config()).removeRecursively();
        QVERIFY(QDir().mkpath(config()));
        QtSettings::keepPrivate();
        QCOMPARE(QtSettings::folder(), config() + QStringLiteral("/QXERP/Qt"));
        QTemporaryDir files;
        lookAtFileDialog(files.path(), [](QFileDialog *) { return true; });
        QCOMPARE(kindOf(config() + QStringLiteral("/QXERP/Qt/QtProject.conf")), QStringLiteral("file"));
        QCOMPARE(kindOf(config() + QStringLiteral("/QtProject.conf")), QStringLiteral("none"));
#endif
    }

    // Under the machine's C.UTF-8 locale the file list said "Folder", "914 bytes"
    // and "13 Dec 2026 09:05:00": sizes, dates and kinds follow the system locale
    // and Qt's own texts, not the default locale.
    void fileDialogSpeaksChinese()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("备份")));
        const QDateTime when(QDate(2026, 12, 13), QTime(9, 5));
        QVERIFY(writeFile(dir.filePath(QStringLiteral("20261213_PiaoJu.cds")), QByteArray(914, 'x'), when));
#ifndef Q_OS_WIN
        const utimbuf times{time_t(when.toSecsSinceEpoch()), time_t(when.toSecsSinceEpoch())};
        QVERIFY(::utime(QFile::encodeName(dir.filePath(QStringLiteral("备份"))).constData(), &times) == 0);
#endif
        QStringList folderRow, fileRow, headers;
        lookAtFileDialog(dir.path(), [&](QFileDialog *dlg) {
            auto *model = dlg->findChild<QFileSystemModel *>();
            if (!model)
                return false;
            const QModelIndex root = model->index(dir.path());
            if (model->rowCount(root) < 2)
                return false;
            for (int r = 0; r < model->rowCount(root); ++r) {
                QStringList row;
                for (int c = 0; c < 4; ++c)
                    row << model->index(r, c, root).data().toString();
                (row.first() == QStringLiteral("备份") ? folderRow : fileRow) = row;
            }
            headers.clear();
            for (int c = 0; c < 4; ++c)
                headers << model->headerData(c, Qt::Horizontal).toString();
            return !fileRow.isEmpty() && !folderRow.isEmpty() && !fileRow.at(3).isEmpty();
        });
        QCOMPARE(fileRow.value(0), QStringLiteral("20261213_PiaoJu.cds"));
        QCOMPARE(fileRow.value(1), QStringLiteral("914 字节"));
        QCOMPARE(fileRow.value(3), QStringLiteral("2026/12/13 09:05"));
        QCOMPARE(folderRow.value(2), QStringLiteral("文件夹"));
        QCOMPARE(folderRow.value(3), QStringLiteral("2026/12/13 09:05"));
        QCOMPARE(headers, (QStringList{QStringLiteral("名称"), QStringLiteral("体积"), QStringLiteral("类型"), QStringLiteral("修改日期")}));
    }
};

int main(int argc, char *argv[])
{
    // Qt keeps its own settings below XDG_CONFIG_HOME: a folder of the test's own.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path() + QStringLiteral("/config")));
    // The machine's locale as the reviewer's was.
    qputenv("LC_ALL", "C.UTF-8");
    // As main() of the program.
    Application::useChineseSystemLocale();
    Application app(argc, argv);
    app.loadChineseTexts();
    TestQtDialogs test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_qtdialogs.moc"
