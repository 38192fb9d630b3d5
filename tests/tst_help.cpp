// The help command and the about box of the main window: the manual built into
// the program folder opens in the help window with its contents and search; a
// missing or unreadable help file is reported and changes nothing.
#include "core/DelphiHtmlHelp.h"
#include "core/PubConstant.h"
#include "core/MainFrm.h"
#include "core/uPubVar.h"
#include "support/files.h"
#include "support/testfixture.h"
#include "support/windows.h"
#include "system/appdirs.h"
#include "system/windowfactory.h"
#include "ui/helpviewer.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QHelpContentWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextBrowser>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace {

// The help window's title, the first entry of its contents and the title of its default page all
// equal this string, so several tests compare against it.
const QString ManualTitle = QStringLiteral("QixelBilltrove 使用手册");

} // namespace

// Each test gets a fresh program folder from init(); cleanup() closes any help window left open,
// because HelpWindow() hands back one window that outlives the command that opened it.
class TestHelp : public QObject
{
    Q_OBJECT

private:
    // Recreated for every test; the help file is copied into its path, and the program is expected
    // to look for the help file there.
    std::unique_ptr<TestProgramFolder> m_folder;
    // Records message boxes instead of showing them, so a test can read their texts and icons; it
    // is reset before the folder in cleanup().
    std::unique_ptr<MsgBoxRecorder> m_boxes;

    // HelpFileName is appended to the folder path with no separator added, so path() must end with
    // one.
    QString helpPath() const { return m_folder->path() + HelpFileName; }

    void installHelpFile()
    {
        // Copies the help file staged beside the built program. QFile::copy fails if the target
        // already exists, so call this once per test. A failed QVERIFY here returns only from this
        // helper, and the caller goes on.
        QVERIFY(QFile::copy(stagedProgramDir() + HelpFileName, helpPath()));
    }

    // Opens the help through the command of the help menu and waits for its contents.
    HelpViewer *openHelp(TfrmMain &w)
    {
        // Triggering the bar item runs the same action the help menu uses.
        w.BarItem(QStringLiteral("bbtnHelpContent"))->trigger();
        HelpViewer *viewer = HelpWindow();
        // Waits up to 10 seconds for the contents. A viewer whose contents never become ready
        // yields nullptr, so callers fail on QVERIFY(viewer) rather than reading a half-built
        // tree; with no window at all, nullptr comes back without waiting.
        if (viewer && !QTest::qWaitFor([viewer] { return viewer->contentsReady(); }, 10000))
            return nullptr;
        return viewer;
    }

private Q_SLOTS:
    // Sets the operator globals and the caption before makeMain() builds the main window from
    // them.
    void init()
    {
        m_folder = std::make_unique<TestProgramFolder>();
        m_boxes = std::make_unique<MsgBoxRecorder>();
        CurrentOperatorID = QStringLiteral("0001");
        CurrentOperatorName = QStringLiteral("系统管理员");
        AppCaptionText = QStringLiteral("管理系统V1.49");
    }

    void cleanup()
    {
        // The window is closed and settle() then lets pending events run; the check that follows
        // shows the window does not linger into the next test.
        if (HelpViewer *viewer = HelpWindow())
            viewer->close();
        settle();
        QVERIFY(!HelpWindow());
        m_boxes.reset();
        m_folder.reset();
    }

    // ---- the help file -------------------------------------------------------

    void buildStagesTheHelpFileBesideTheProgram()
    {
        // Checks that the build put a non-empty file under this literal name; the other tests
        // reach it through HelpFileName.
        const QString staged = stagedProgramDir() + QStringLiteral("Billtrove帮助系统.qch");
        QVERIFY2(QFile::exists(staged), qPrintable(staged));
        QVERIFY(QFileInfo(staged).size() > 0);
    }

    void helpCommandShowsTheManual()
    {
        installHelpFile();
        auto w = makeMain();
        // Snapshot of the folder's entries, compared at the end to show that opening the help
        // writes nothing into the program folder.
        const QStringList before = QDir(m_folder->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        HelpViewer *viewer = openHelp(*w);
        QVERIFY(viewer);
        QVERIFY(viewer->isVisible());
        QCOMPARE(m_boxes->boxes.size(), 0);
        QCOMPARE(viewer->windowTitle(), ManualTitle);
        // The manual's title comes first, then nine topics, each indented by two spaces as
        // children of the title entry.
        QCOMPARE(viewer->contentTitles(),
                 (QStringList{ManualTitle, "  登录、切换操作员和更改密码", "  开具票据", "  打印票据与调整模板",
                              "  查询和重新打开票据", "  作废和删除票据", "  基础资料", "  操作员和权限",
                              "  数据备份与恢复", "  在线升级"}));
        // The default topic is the first page of the contents.
        QTRY_COMPARE(viewer->currentTitle(), ManualTitle);
        auto *browser = viewer->findChild<QTextBrowser *>(QStringLiteral("browser"));
        QVERIFY(browser);
        QVERIFY(browser->toPlainText().contains(QStringLiteral("本手册的内容")));
        // The engine keeps its own files elsewhere: the program folder is as it was.
        QCOMPARE(QDir(m_folder->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }

    void contentsOpenAPage()
    {
        installHelpFile();
        auto w = makeMain();
        HelpViewer *viewer = openHelp(*w);
        QVERIFY(viewer);
        auto *tree = viewer->findChild<QHelpContentWidget *>(QStringLiteral("treeContents"));
        QVERIFY(tree);
        QModelIndex voidPage;
        // The root is the first top-level entry, and only its direct children are searched.
        // voidPage stays invalid if no child has that title, which the QVERIFY below catches.
        const QModelIndex root = tree->model()->index(0, 0);
        for (int row = 0; row < tree->model()->rowCount(root); ++row)
            if (tree->model()->index(row, 0, root).data().toString() == QStringLiteral("作废和删除票据"))
                voidPage = tree->model()->index(row, 0, root);
        QVERIFY(voidPage.isValid());
        // The entry is scrolled into view first, so that visualRect() gives a point inside the
        // viewport for the click.
        tree->scrollTo(voidPage);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(voidPage).center());
        QTRY_COMPARE(viewer->currentTitle(), QStringLiteral("作废和删除票据"));
        auto *browser = viewer->findChild<QTextBrowser *>(QStringLiteral("browser"));
        QVERIFY(browser->toPlainText().contains(QStringLiteral("只有已作废的票据才能删除")));
        // The page URL ends with the topic's own file name.
        QVERIFY(viewer->currentPage().toString().endsWith(QStringLiteral("/void.html")));
        // Back returns to the first page.
        auto *back = viewer->findChild<QToolButton *>(QStringLiteral("btnBack"));
        // After one navigation from the first page, the back button must be enabled.
        QVERIFY(back->isEnabled());
        back->click();
        QCOMPARE(viewer->currentTitle(), ManualTitle);
    }

    void searchFindsThePages_data()
    {
        // Each row gives the search text and the titles expected first in the result list; an
        // empty list means no page matches.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("titles");
        // Chinese words inside sentences are found, not only whole runs of text.
        QTest::newRow("word inside sentences") << "进纸导板" << QStringList{"打印票据与调整模板"};
        QTest::newRow("Latin word, any case") << "excel" << QStringList{"查询和重新打开票据"};
        // Both words must appear on a page. The first two results must be these pages, and further
        // results may follow, so the count is not checked for this row.
        QTest::newRow("two words, both needed") << "作废 删除" << QStringList{"作废和删除票据", "开具票据"};
        QTest::newRow("nothing") << "不存在的词语" << QStringList();
    }

    void searchFindsThePages()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, titles);
        installHelpFile();
        auto w = makeMain();
        HelpViewer *viewer = openHelp(*w);
        QVERIFY(viewer);
        viewer->findChild<QLineEdit *>(QStringLiteral("edtSearch"))->setText(text);
        viewer->findChild<QToolButton *>(QStringLiteral("btnSearch"))->click();
        auto *results = viewer->findChild<QListWidget *>(QStringLiteral("lstResults"));
        QStringList found;
        for (int row = 0; row < results->count(); ++row)
            found << results->item(row)->text().section(QStringLiteral("（"), 0, 0);
        if (titles.isEmpty()) {
            // With no hits, the list holds a single line naming the searched text.
            QCOMPARE(found, QStringList{QStringLiteral("没有找到“%1”。").arg(text)});
            return;
        }
        // Only the leading titles are compared. The exact count is checked for every row except
        // the two-word one.
        QCOMPARE(found.mid(0, titles.size()), titles);
        if (text != QStringLiteral("作废 删除"))
            QCOMPARE(found.size(), titles.size());
        // Clicking a result shows the page with the word marked.
        QTest::mouseClick(results->viewport(), Qt::LeftButton, {}, results->visualItemRect(results->item(0)).center());
        QCOMPARE(viewer->currentTitle(), titles.first());
        auto *browser = viewer->findChild<QTextBrowser *>(QStringLiteral("browser"));
        // The browser's selection must be the first word of the search. Both sides are lowercased,
        // so "excel" matches the page's spelling in any case; for "作废 删除" it must be "作废".
        QCOMPARE(browser->textCursor().selectedText().toLower(), text.section(QLatin1Char(' '), 0, 0).toLower());
    }

    void theWindowServesLaterRequests()
    {
        installHelpFile();
        auto w = makeMain();
        HelpViewer *first = openHelp(*w);
        QVERIFY(first);
        // The backup page's URL is built by swapping the file name in the current page's URL;
        // showPage() reports success as a bool.
        QVERIFY(first->showPage(QUrl(first->currentPage().toString().replace(QStringLiteral("index.html"),
                                                                               QStringLiteral("backup.html")))));
        QCOMPARE(first->currentTitle(), QStringLiteral("数据备份与恢复"));
        // A second help request while the window is still open.
        w->BarItem(QStringLiteral("bbtnHelpContent"))->trigger();
        // The same window object serves the request; no second window is made.
        QCOMPARE(HelpWindow(), first);
        // Every request shows the first page again.
        QCOMPARE(first->currentTitle(), ManualTitle);
    }

    // ---- failures -------------------------------------------------------------

    void missingOrUnreadableHelpFileIsReported_data()
    {
        // A null QByteArray means no file is written. QByteArray("") is empty but not null, so it
        // gives a zero-byte file. The words link, fifo and folder pick a kind of entry rather than
        // file contents.
        QTest::addColumn<QByteArray>("contents"); // empty: no file
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << QByteArray() << "帮助文件 %1 不存在!\n不能使用帮助!";
        QTest::newRow("not a help file") << QByteArray("MZ not a help file at all") << "帮助文件 %1 无法读取!\n不能使用帮助!";
        QTest::newRow("empty file") << QByteArray("") << "帮助文件 %1 无法读取!\n不能使用帮助!";
        // Never reached through a link in the program folder, never waited on.
        QTest::newRow("a link to a help file") << QByteArray("link") << "帮助文件 %1 是一个符号链接!\n不能使用帮助!";
        // What stands there is said, not "不存在".
        QTest::newRow("a named pipe") << QByteArray("fifo") << "帮助文件 %1 不是一个普通文件!\n不能使用帮助!";
        QTest::newRow("a folder") << QByteArray("folder") << "帮助文件 %1 是一个文件夹!\n不能使用帮助!";
    }

    void missingOrUnreadableHelpFileIsReported()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, message);
        QTemporaryDir elsewhere;
        if (contents == "link") {
            // The link's target lies in a temporary folder outside the program folder and holds a
            // valid help file, yet the link must still be refused.
            QVERIFY(QFile::copy(stagedProgramDir() + HelpFileName, elsewhere.filePath("help.qch")));
            QVERIFY(QFile::link(elsewhere.filePath("help.qch"), helpPath()));
        } else if (contents == "fifo") {
            // The row is skipped where makePipe cannot create a named pipe.
            if (!makePipe(helpPath()))
                QSKIP("no named pipes here");
        } else if (contents == "folder") {
            QVERIFY(QDir().mkpath(helpPath()));
        } else if (!contents.isNull()) {
            QFile f(helpPath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(contents);
        }
        // Set up before the command runs; waited() must report false afterwards.
        PipeWatch watch({helpPath()});
        auto w = makeMain();
        // The status panel's text is taken beforehand and compared at the end, to show that the
        // failed command leaves the panel unchanged.
        const QString status = w->findChild<QLabel *>(QStringLiteral("PanelRQ"))->text();
        w->BarItem(QStringLiteral("bbtnHelpContent"))->trigger();
        // Exactly one box, naming the help path with native separators.
        QCOMPARE(m_boxes->texts(), QStringList{message.arg(QDir::toNativeSeparators(helpPath()))});
        QVERIFY(!watch.waited());
        QCOMPARE(m_boxes->boxes.first().icon, QMessageBox::Critical);
        QVERIFY(!HelpWindow());
        QVERIFY(w->isVisible());
        // A failed help command opens no child form and leaves the main window showing.
        QCOMPARE(w->ChildForms().size(), 0);
        QCOMPARE(w->findChild<QLabel *>(QStringLiteral("PanelRQ"))->text(), status);
    }

    void helpFileRemovedLeavesTheOpenWindowAsItWas()
    {
        installHelpFile();
        auto w = makeMain();
        HelpViewer *viewer = openHelp(*w);
        QVERIFY(viewer);
        // The same swap as in theWindowServesLaterRequests, giving the backup page.
        const QString backup = viewer->currentPage().toString().replace(QStringLiteral("index.html"),
                                                                         QStringLiteral("backup.html"));
        QVERIFY(viewer->showPage(QUrl(backup)));
        // The help file is removed while the viewer stays open on the backup page.
        QVERIFY(QFile::remove(helpPath()));
        w->BarItem(QStringLiteral("bbtnHelpContent"))->trigger();
        // The removed file is reported with the same text as a missing one.
        QCOMPARE(m_boxes->texts(),
                 QStringList{QStringLiteral("帮助文件 %1 不存在!\n不能使用帮助!").arg(QDir::toNativeSeparators(helpPath()))});
        // The open window is kept, still visible and still on the backup page.
        QCOMPARE(HelpWindow(), viewer);
        QVERIFY(viewer->isVisible());
        QCOMPARE(viewer->currentTitle(), QStringLiteral("数据备份与恢复"));
    }

    // ---- the about box -----------------------------------------------------------

    void aboutCommandShowsTheVersion()
    {
        auto w = makeMain();
        QStringList seen;
        // The handler takes the place of the modal loop. It records the dialog's class name,
        // title, both labels and the button text, then returns Accepted as the dialog's result.
        ModalHandler modal([&](QDialog *d) {
            seen << QString::fromLatin1(d->metaObject()->className()) << d->windowTitle()
                 << d->findChild<QLabel *>(QStringLiteral("lbVersion"))->text()
                 << d->findChild<QLabel *>(QStringLiteral("lbVersionNo"))->text()
                 << d->findChild<QPushButton *>(QStringLiteral("spOK"))->text();
            const QPixmap picture = d->findChild<QLabel *>(QStringLiteral("img"))->pixmap();
            // Only whether the picture is present is checked, not its content.
            seen << (picture.isNull() ? QStringLiteral("no picture") : QStringLiteral("picture"));
            return int(QDialog::Accepted);
        });
        w->BarItem(QStringLiteral("bbtnAbout"))->trigger();
        // The product name and the version are shown in separate labels.
        QCOMPARE(seen, (QStringList{"TfrmVersion", "关于...", "QixelBilltrove", "V1.49", "确定(&A)", "picture"}));
        QCOMPARE(m_boxes->boxes.size(), 0);
    }

    void anyClickInsideClosesTheAboutBox_data()
    {
        // An empty target means the click goes to the dialog itself.
        QTest::addColumn<QString>("target"); // object name; empty: the dialog itself
        QTest::newRow("background") << "";
        QTest::newRow("panel") << "Panel1";
        QTest::newRow("picture") << "img";
        QTest::newRow("product name") << "lbVersion";
        QTest::newRow("version") << "lbVersionNo";
        QTest::newRow("button") << "spOK";
    }

    void anyClickInsideClosesTheAboutBox()
    {
        QFETCH(QString, target);
        auto w = makeMain();
        // The about box is built by class name through the factory, with the main window as
        // parent; the unique_ptr deletes it when the test ends.
        std::unique_ptr<QWidget> box(WindowFactory::construct(QStringLiteral("TfrmVersion"), w.get()));
        auto *dlg = qobject_cast<QDialog *>(box.get());
        QVERIFY(dlg);
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg));
        QWidget *widget = target.isEmpty() ? dlg : dlg->findChild<QWidget *>(target);
        QVERIFY(widget);
        // A point of the widget not covered by one of its children.
        QPoint at(3, 3);
        if (!target.isEmpty() && target != QLatin1String("Panel1"))
            at = widget->rect().center();
        QCOMPARE(widget->childAt(at), nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, at);
        // A click anywhere inside hides the box and sets its result to Accepted.
        QVERIFY(!dlg->isVisible());
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
    }
};

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
