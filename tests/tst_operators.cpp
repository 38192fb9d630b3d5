// Operators and groups: the window 用户和组 with its tree, list and deletes; the
// operator editor; the group editor with its members and its menu-rights tree;
// the password change; and the way all of them meet the login and the main
// window's menu rights.
#include "core/ChangePassFrm.h"
#include "core/EncodePsw.h"
#include "core/GroupEditFrm.h"
#include "core/Login2Frm.h"
#include "core/MemberLists.h"
#include "core/UserAndGroupFrm.h"
#include "core/UserEditFrm.h"
#include "core/MainFrm.h"
#include "core/OperatorStore.h"
#include "system/apperror.h"
#include "core/uPubVar.h"
#include "dataset/clientdataset.h"
#include "support/testfixture.h"
#include "support/windows.h"
#include "ui/datagrid.h"
#include "ui/dbtreelist.h"
#include "ui/dbtreeview.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QtTest>
#include <memory>

namespace {

// Types into a box as the operator does: the box's own text is replaced.
void typeInto(QLineEdit *edit, const QString &text)
{
    // Select-all then Delete empties the box by keys, so whatever the box does on typing also sees
    // the old text go.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    for (const QChar c : text) {
        // ASCII goes through QTest::keyClicks. Any other character is sent as one KeyPress with
        // Key_unknown that carries only the text, since it has no key of its own.
        if (c.unicode() < 0x80) {
            QTest::keyClicks(edit, QString(c));
        } else {
            // Characters an input method would hand over.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(edit, &press);
        }
    }
}

// The captions of the list's items, top to bottom.
QStringList listTexts(QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// The first column of each row as text; a row without columns gives an empty string.
QStringList column(const QList<QVariantList> &rows)
{
    QStringList out;
    for (const QVariantList &r : rows)
        out << r.value(0).toString();
    return out;
}

// Every entry of the main window's menu bar but the window menu, as the rights
// tree and the rights rows name them.
const QStringList MenuEntries{
    "bbtnBaseData",       "bbtnItemList",       "bbtnDq",             "dxBarLargeButton7",  "dxBarLargeButton24",
    "dxBarLargeButton48", "dxBarLargeButton47", "bbtnPaymentPeriod",  "bbtnBanks",          "bbtnMyAccounts",
    "bbtnExit",           "bbtnKuCun",          "dxBarLargeButton2",  "dxBarLargeButton3",  "bbtnBaoSun",
    "dxBarLargeButton4",  "dxBarLargeButton18", "dxBarLargeButton54", "dxBarLargeButton21", "dxBarLargeButton45",
    "dxBarLargeButton49", "dxBarSubItem5",      "dxBarLargeButton19", "dxBarLargeButton25", "bbtnReport",
    "bbtnDaiyReport",     "bbtnSystem",         "bbtnChangePass",     "bbtnSwitchOperator", "bbtnOperator",
    "dxBarLargeButton51", "dxBarLargeButton52", "btnBackup",          "btnRestore",         "bbtnHelp",
    "bbtnHelpContent",    "bbtnToolBar",        "bbtnBottomToolBar",  "dxBarButton10",      "dxBarButton9",
    "bbtnAbout",          "dxBarLargeButton53"};

} // namespace

// Each test starts in init, which builds a new database, the message and dialog recorders and a
// shown main window, and ends in cleanup, which takes them down. init also sets CurrentOperatorID
// and CurrentOperatorName again, since logins in earlier tests change them.
class TestOperators : public QObject
{
    Q_OBJECT

private:
    // The program's database for this test, holding the rows init adds; value, rows and exec query
    // it directly.
    std::unique_ptr<TestProgramFolder> m_folder;
    // Records each message box instead of showing it: its text, title, icon, buttons and whether
    // it was untitled. answer chooses the reply a box gets.
    std::unique_ptr<MsgBoxRecorder> m_boxes;
    // Catches every modal dialog and runs the lambda given in init on it, in place of a modal
    // loop.
    std::unique_ptr<ModalHandler> m_modal;
    // The main window, created in init and destroyed first in cleanup.
    std::unique_ptr<TfrmMain> m_main;
    // Drives the next modal dialog(s); the dialog's own result is returned.
    std::function<void(QDialog *)> m_script;
    QStringList m_shown; // class names of the dialogs shown

    // Opens 用户和组 through the main window's bbtnOperator item. The window must then be the only
    // child form; otherwise nullptr comes back.
    TfrmUserAndGroup *openWindow()
    {
        m_main->BarItem(QStringLiteral("bbtnOperator"))->trigger();
        const QList<TfrmBase *> children = m_main->ChildForms();
        if (children.size() != 1)
            return nullptr;
        auto *w = qobject_cast<TfrmUserAndGroup *>(children.first());
        // Idle handling runs before the caller reads bar and menu states, which the tests check
        // right after.
        m_main->AppIdle();
        return w;
    }

    // Keys of the window's tree: 0 is the root, 1 the operators node and 2 the groups node. A
    // failing QVERIFY returns from this helper only.
    void selectNode(TfrmUserAndGroup *w, const QString &id)
    {
        QVERIFY(w->dbtvTree->selectKey(id));
        m_main->AppIdle();
    }

    // Exactly one item must carry the caption. Making it current is what the edit and delete
    // commands then act on.
    void selectItem(TfrmUserAndGroup *w, const QString &caption)
    {
        const auto found = w->ListViewData->findItems(caption, Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        w->ListViewData->setCurrentItem(found.first());
        m_main->AppIdle();
    }

    // Drives a real login dialog without a modal loop: the ID goes into the combo's edit text,
    // then OK is pressed. Message boxes the dialog showed are dropped, so the caller's checks see
    // only their own. A successful login also makes that operator the current one.
    bool logsIn(const QString &id, const QString &password)
    {
        const int before = int(m_boxes->boxes.size());
        TfrmLogin2 dlg;
        child<QComboBox>(&dlg, "cmbOperator")->setEditText(id);
        child<QLineEdit>(&dlg, "edtPassword")->setText(password);
        child<QPushButton>(&dlg, "btnOK")->click();
        while (m_boxes->boxes.size() > before)
            m_boxes->boxes.removeLast();
        return dlg.result() == QDialog::Accepted;
    }

    // The cipher text stored for the operator, read straight from the table.
    QString stored(const QString &operatorID)
    {
        return m_folder->value("SELECT Pswd FROM PUBOperator WHERE OperatorID = '" + operatorID + "'").toString();
    }

private Q_SLOTS:
    void init()
    {
        // Each test gets a new database.
        m_folder = std::make_unique<TestProgramFolder>();
        m_boxes = std::make_unique<MsgBoxRecorder>();
        m_script = nullptr;
        m_shown.clear();
        // Each modal dialog's class is noted in m_shown before the script runs. The script is
        // copied first, so it may set m_script for a later dialog without destroying the closure
        // that is running.
        m_modal = std::make_unique<ModalHandler>([this](QDialog *d) {
            m_shown << QString::fromLatin1(d->metaObject()->className());
            if (m_script) {
                auto script = m_script;
                script(d);
            }
            // The dialog's own result is what its exec returns, so the code under test sees
            // whichever button the script pressed.
            return d->result();
        });
        // Next to the system group G001 and operator 0001 already present, these rows make 3
        // operators, 3 groups, 4 memberships and 3 rights rows. That is the 3/3/4/3 that
        // systemRowsAndNoChangeNothing checks. G003 and 0103 carry a NULL IsSysDefine.
        m_folder->exec("INSERT INTO PUBOperatorGroup (GroupID, GroupName, IsSysDefine) VALUES "
                       "('G002', '出纳组', '0'), ('G003', '会计组', NULL)");
        m_folder->exec("INSERT INTO PUBOperator (OperatorID, OperatorName, Pswd, IsAdmin, IsSysDefine, State) VALUES "
                       "('0102', '张三', '', '0', '0', '1'), ('0103', '李四', '', '0', NULL, '1')");
        m_folder->exec("INSERT INTO PUBOperVsGroup (GroupID, OperatorID) VALUES "
                       "('G002', '0102'), ('G003', '0102'), ('G002', '0103')");
        m_folder->exec("INSERT INTO MainMenuRight (GroupID, MenuName, RightLevel) VALUES "
                       "('G002', 'bbtnSystem', 1), ('G002', 'bbtnOperator', 1), ('G003', 'bbtnKuCun', 1)");
        // An empty terminate handler stands for the main window while the test runs; cleanup
        // clears it again once the window is gone.
        TfrmMain::SetTerminateHandler([] {});
        // The system operator 0001 is the one logged in when the main window is built.
        CurrentOperatorID = QStringLiteral("0001");
        CurrentOperatorName = QStringLiteral("系统管理员");
        m_main = std::make_unique<TfrmMain>();
        // Shown at a fixed size, so visibility checks on its children mean what they would on
        // screen.
        m_main->resize(1000, 700);
        m_main->show();
        // Any message box shown while the main window opens fails the test here.
        QCOMPARE(m_boxes->texts(), QStringList());
    }

    void cleanup()
    {
        // The window goes first, and settle lets pending deletions finish while the dialog
        // handler, recorder and database still exist. The database goes last.
        m_main.reset();
        settle();
        m_modal.reset();
        m_boxes.reset();
        m_folder.reset();
        TfrmMain::SetTerminateHandler({});
    }

    // ---- the window ------------------------------------------------------

    void rootListsUsersAndGroups()
    {
        TfrmUserAndGroup *w = openWindow();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("用户和组"));
        QCOMPARE(w->FormKey(), QStringLiteral("TfrmUserAndGroup"));
        QStringList bar;
        for (QAction *a : w->BarManager->actions())
            bar << (a->isSeparator() ? QStringLiteral("|") : a->objectName());
        // The bar holds every command, with separators shown here as "|", in this order whether or
        // not a command is visible.
        QCOMPARE(bar, (QStringList{"bbtnAdd", "|", "bbtnEdit", "|", "bbtnDelete", "|", "bbtnRefresh", "|", "bbtnExit"}));
        auto shownBar = [w] {
            QStringList shown;
            for (QAction *a : w->BarManager->actions())
                if (a->isVisible())
                    shown << (a->isSeparator() ? QStringLiteral("|") : a->objectName());
            return shown;
        };
        // On the root only Refresh and Exit are shown, with the one separator between them.
        QCOMPARE(shownBar(), (QStringList{"bbtnRefresh", "|", "bbtnExit"}));
        QStringList tree;
        for (QTreeWidgetItem *n : w->dbtvTree->allNodes())
            tree << n->text(0) + "/" + (n->parent() ? n->parent()->text(0) : QString());
        // Each node is given as its caption and its parent's caption: the root and its two
        // children, nothing deeper.
        QCOMPARE(tree, (QStringList{"用户和组/", "用户/用户和组", "组/用户和组"}));

        // Right after opening the root is selected.
        QCOMPARE(w->CurrentNodeID(), QStringLiteral("0"));
        QCOMPARE(listTexts(w->ListViewData), (QStringList{"用户", "组"}));
        QVERIFY(!w->bbtnAdd->isVisible());
        QVERIFY(!w->bbtnEdit->isVisible());
        QVERIFY(!w->bbtnDelete->isVisible());
        // Invoking aboutToShow emits the popup's signal, which updates its entries without opening
        // the menu.
        QMetaObject::invokeMethod(w->PopupMenuMain, "aboutToShow");
        QVERIFY(!w->pmNew->isVisible());
        QVERIFY(!w->pmEdit->isVisible());
        // The menu's pmAutoPL entry starts checked.
        QVERIFY(w->pmAutoPL->isChecked());

        // Double-clicking 组 selects the groups node and lists the groups.
        selectItem(w, QStringLiteral("组"));
        // Double-clicking an item of the root's list selects that node in the tree and lists its
        // children.
        w->ListViewDataDblClick();
        m_main->AppIdle();
        QCOMPARE(w->CurrentNodeID(), QStringLiteral("2"));
        QCOMPARE(w->dbtvTree->currentNode()->text(0), QStringLiteral("组"));
        // The system group is listed first, before the groups added in init.
        QCOMPARE(listTexts(w->ListViewData), (QStringList{"系统管理员组", "出纳组", "会计组"}));
        QCOMPARE(TfrmUserAndGroup::ItemKey(w->ListViewData->item(1)), QStringLiteral("G002"));
        QVERIFY(w->bbtnAdd->isVisible());
        QCOMPARE(shownBar(),
                 (QStringList{"bbtnAdd", "|", "bbtnEdit", "|", "bbtnDelete", "|", "bbtnRefresh", "|", "bbtnExit"}));
        QVERIFY(w->bbtnEdit->isVisible() && !w->bbtnEdit->isEnabled()); // no item selected yet
        selectItem(w, QStringLiteral("出纳组"));
        // Selecting an item enables Edit and Delete.
        QVERIFY(w->bbtnEdit->isEnabled() && w->bbtnDelete->isEnabled());
        QMetaObject::invokeMethod(w->PopupMenuMain, "aboutToShow");
        QVERIFY(w->pmNew->isVisible() && w->pmEdit->isVisible() && w->pmDelete->isVisible());

        selectNode(w, QStringLiteral("1"));
        // The operators node lists the operators' names; ItemKey gives their IDs.
        QCOMPARE(listTexts(w->ListViewData), (QStringList{"系统管理员", "张三", "李四"}));
        QCOMPARE(TfrmUserAndGroup::ItemKey(w->ListViewData->item(2)), QStringLiteral("0103"));
        QCOMPARE(m_boxes->texts(), QStringList());
    }

    void emptyTableKeepsEditAndDeleteDisabled()
    {
        // With no group at all, the groups node lists nothing, and Edit and Delete stay visible
        // but disabled.
        m_folder->exec("DELETE FROM PUBOperatorGroup");
        TfrmUserAndGroup *w = openWindow();
        selectNode(w, QStringLiteral("2"));
        QCOMPARE(w->ListViewData->count(), 0);
        QVERIFY(w->bbtnAdd->isVisible());
        QVERIFY(w->bbtnEdit->isVisible() && !w->bbtnEdit->isEnabled());
        QVERIFY(w->bbtnDelete->isVisible() && !w->bbtnDelete->isEnabled());
        // Triggering the disabled Delete must raise no question.
        w->bbtnDelete->trigger();
        QCOMPARE(m_boxes->texts(), QStringList());
    }

    // Rows marked as the system's own are refused with a Critical box and no question. Other rows
    // get a Yes/No question, which these rows answer No. Either way every table keeps its count.
    void systemRowsAndNoChangeNothing_data()
    {
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("answerNo");
        QTest::addColumn<QString>("message");
        QTest::newRow("system operator") << "1" << "系统管理员" << false << "系统内定的数据不能删除!";
        QTest::newRow("system group") << "2" << "系统管理员组" << false << "系统内定的数据不能删除!";
        QTest::newRow("operator, answered No") << "1" << "张三" << true << "是否真的删除 [张三] 吗?";
        QTest::newRow("group, answered No") << "2" << "出纳组" << true << "是否真的删除 [出纳组] 吗?";
    }

    void systemRowsAndNoChangeNothing()
    {
        QFETCH(QString, node);
        QFETCH(QString, caption);
        QFETCH(bool, answerNo);
        QFETCH(QString, message);
        const QString counts = "SELECT (SELECT count(*) FROM PUBOperator) || '/' || (SELECT count(*) FROM "
                               "PUBOperatorGroup) || '/' || (SELECT count(*) FROM PUBOperVsGroup) || '/' || "
                               "(SELECT count(*) FROM MainMenuRight)";
        // 3 operators, 3 groups, 4 memberships and 3 rights rows, both before and after.
        QCOMPARE(m_folder->value(counts).toString(), QStringLiteral("3/3/4/3"));
        TfrmUserAndGroup *w = openWindow();
        selectNode(w, node);
        selectItem(w, caption);
        // Without a chosen answer, the recorder's reply lets the delete go ahead, as
        // deleteTakesMembershipsAndRights relies on.
        if (answerNo)
            m_boxes->answer(QMessageBox::No);
        w->bbtnDelete->trigger();
        QCOMPARE(m_boxes->texts(), QStringList{message});
        QCOMPARE(m_boxes->boxes.first().title, QStringLiteral("提示"));
        QCOMPARE(m_boxes->boxes.first().icon, answerNo ? QMessageBox::Question : QMessageBox::Critical);
        if (answerNo)
            QCOMPARE(m_boxes->boxes.first().buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(m_folder->value(counts).toString(), QStringLiteral("3/3/4/3"));
        QCOMPARE(w->ListViewData->findItems(caption, Qt::MatchExactly).size(), 1);
    }

    // Deleting a group takes its memberships and its rights; deleting an operator takes only its
    // memberships. Each list is in ORDER BY order, so O'1 sorts after the digits.
    void deleteTakesMembershipsAndRights_data()
    {
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("operators");
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QStringList>("memberships"); // group/operator
        QTest::addColumn<QStringList>("rights");      // group/menu
        const QStringList allRights{"G002/bbtnOperator", "G002/bbtnSystem", "G003/bbtnKuCun"};
        QTest::newRow("a group: its memberships and rights go")
            << "2" << "出纳组" << QStringList{"0001", "0102", "0103", "O'1"} << QStringList{"G001", "G003"}
            << QStringList{"G001/0001", "G003/0102", "G003/O'1"} << QStringList{"G003/bbtnKuCun"};
        QTest::newRow("an operator: its memberships go, rights stay")
            << "1" << "张三" << QStringList{"0001", "0103", "O'1"} << QStringList{"G001", "G002", "G003"}
            << QStringList{"G001/0001", "G002/0103", "G003/O'1"} << allRights;
        // The key O'1 holds a quote, and only that operator and its one membership go: the quote
        // reaches the delete as part of the key.
        QTest::newRow("a key with a quote removes just that operator")
            << "1" << "王'五" << QStringList{"0001", "0102", "0103"} << QStringList{"G001", "G002", "G003"}
            << QStringList{"G001/0001", "G002/0102", "G002/0103", "G003/0102"} << allRights;
    }

    void deleteTakesMembershipsAndRights()
    {
        QFETCH(QString, node);
        QFETCH(QString, caption);
        QFETCH(QStringList, operators);
        QFETCH(QStringList, groups);
        QFETCH(QStringList, memberships);
        QFETCH(QStringList, rights);
        // The doubled quotes store the key O'1 and a name containing a quote.
        m_folder->exec("INSERT INTO PUBOperator (OperatorID, OperatorName, Pswd, IsAdmin, IsSysDefine, State) VALUES "
                       "('O''1', '王''五', '', '0', '0', '1')");
        m_folder->exec("INSERT INTO PUBOperVsGroup (GroupID, OperatorID) VALUES ('G003', 'O''1')");
        TfrmUserAndGroup *w = openWindow();
        selectNode(w, node);
        // The list is counted before the delete so that one item fewer can be checked after it.
        const int before = w->ListViewData->count();
        selectItem(w, caption);
        w->bbtnDelete->trigger();
        // The question quotes the item's caption in brackets.
        QCOMPARE(m_boxes->texts(), QStringList{"是否真的删除 [" + caption + "] 吗?"});
        QCOMPARE(column(m_folder->rows("SELECT OperatorID FROM PUBOperator ORDER BY OperatorID")), operators);
        QCOMPARE(column(m_folder->rows("SELECT GroupID FROM PUBOperatorGroup ORDER BY GroupID")), groups);
        QCOMPARE(column(m_folder->rows(
                     "SELECT GroupID || '/' || OperatorID FROM PUBOperVsGroup ORDER BY GroupID, OperatorID")),
                 memberships);
        QCOMPARE(column(m_folder->rows("SELECT GroupID || '/' || MenuName FROM MainMenuRight ORDER BY 1")), rights);
        // The list is listed again without the row.
        QCOMPARE(w->ListViewData->count(), before - 1);
        QVERIFY(w->ListViewData->findItems(caption, Qt::MatchExactly).isEmpty());
    }

    void failedDeleteLeavesEveryTableAsItWas_data()
    {
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("caption");
        QTest::newRow("group") << "2" << "出纳组";
        QTest::newRow("operator") << "1" << "张三";
    }

    // The trigger aborts any delete on the memberships. The window reports it in a second,
    // Critical box holding the database's text. Every table, the one the first statement deleted
    // from included, is then as it was: the delete's statements stand or fall together.
    void failedDeleteLeavesEveryTableAsItWas()
    {
        QFETCH(QString, node);
        QFETCH(QString, caption);
        // The second statement, on the memberships, fails.
        m_folder->exec("CREATE TRIGGER block_members BEFORE DELETE ON PUBOperVsGroup "
                       "BEGIN SELECT RAISE(ABORT, 'memberships are locked'); END");
        // One text for all four tables, concatenated, so a change in any of them shows.
        const QString everything =
            "SELECT (SELECT group_concat(OperatorID) FROM PUBOperator) || '|' || (SELECT group_concat(GroupID) FROM "
            "PUBOperatorGroup) || '|' || (SELECT group_concat(GroupID || OperatorID) FROM PUBOperVsGroup) || '|' || "
            "(SELECT group_concat(GroupID || MenuName) FROM MainMenuRight)";
        const QString before = m_folder->value(everything).toString();
        TfrmUserAndGroup *w = openWindow();
        selectNode(w, node);
        selectItem(w, caption);
        w->bbtnDelete->trigger();
        // First the question, then the error.
        QCOMPARE(m_boxes->boxes.size(), 2);
        QCOMPARE(m_boxes->boxes.at(1).icon, QMessageBox::Critical);
        QVERIFY2(m_boxes->boxes.at(1).text.contains("memberships are locked"), qPrintable(m_boxes->boxes.at(1).text));
        QCOMPARE(m_folder->value(everything).toString(), before);
        QCOMPARE(w->ListViewData->findItems(caption, Qt::MatchExactly).size(), 1);
    }

    // Rows written behind the window's back show whether a command lists again. Add lists again
    // even when cancelled, a cancelled Edit does not, and Refresh does.
    void newListsAgainEvenWhenCancelledEditDoesNot()
    {
        TfrmUserAndGroup *w = openWindow();
        selectNode(w, QStringLiteral("1"));
        m_folder->exec("INSERT INTO PUBOperator (OperatorID, OperatorName) VALUES ('0200', '外来一')");
        // Cancel on the operator editor closes it without saving.
        m_script = [](QDialog *d) { child<QPushButton>(d, "speCancel")->click(); };
        w->bbtnAdd->trigger();
        QCOMPARE(m_shown, QStringList{"TfrmUserEdit"});
        QCOMPARE(w->ListViewData->findItems(QStringLiteral("外来一"), Qt::MatchExactly).size(), 1);

        m_folder->exec("INSERT INTO PUBOperator (OperatorID, OperatorName) VALUES ('0201', '外来二')");
        selectItem(w, QStringLiteral("张三"));
        m_script = [](QDialog *d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("编辑用户"));
            QCOMPARE(child<QLineEdit>(d, "leOperatorID")->text(), QStringLiteral("0102"));
            child<QPushButton>(d, "speCancel")->click();
        };
        w->bbtnEdit->trigger();
        QCOMPARE(m_shown, (QStringList{"TfrmUserEdit", "TfrmUserEdit"}));
        // The row added before the cancelled edit is not yet listed.
        QVERIFY(w->ListViewData->findItems(QStringLiteral("外来二"), Qt::MatchExactly).isEmpty());
        w->bbtnRefresh->trigger();
        QCOMPARE(w->ListViewData->findItems(QStringLiteral("外来二"), Qt::MatchExactly).size(), 1);
        QCOMPARE(m_boxes->texts(), QStringList());
    }

    // ---- the operator editor ----------------------------------------------

    void newOperatorWithGroupsLogsIn()
    {
        TfrmUserAndGroup *w = openWindow();
        selectNode(w, QStringLiteral("1"));
        // The new-operator dialog opens on its basic page. Its groups page offers every group,
        // three here, and spAdd moves the left list's current group to the right list.
        m_script = [](QDialog *d) {
            auto *edit = qobject_cast<TfrmUserEdit *>(d);
            QVERIFY(edit);
            QCOMPARE(d->windowTitle(), QStringLiteral("新增用户"));
            auto *pages = child<QTabWidget>(d, "pcOperators");
            QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("tsBasicInfo"));
            typeInto(child<QLineEdit>(d, "leOperatorID"), "0150");
            typeInto(child<QLineEdit>(d, "leOperatorName"), "出纳员");
            pages->setCurrentIndex(1);
            QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("tsGroup"));
            // After two moves, two groups are on the right and one is left.
            QCOMPARE(edit->cdsLeft->recordCount(), 3);
            QVERIFY(edit->cdsLeft->locate("GroupID", "G002"));
            child<QPushButton>(d, "spAdd")->click();
            QVERIFY(edit->cdsLeft->locate("GroupID", "G003"));
            child<QPushButton>(d, "spAdd")->click();
            QCOMPARE(edit->cdsRight->recordCount(), 2);
            QCOMPARE(edit->cdsLeft->recordCount(), 1);
            // Back to the first page: the ID is changed after the groups were added.
            pages->setCurrentIndex(0);
            typeInto(child<QLineEdit>(d, "leOperatorID"), "0151");
            child<QPushButton>(d, "speOk")->click();
        };
        w->bbtnAdd->trigger();
        QCOMPARE(m_boxes->texts(), QStringList());
        // LIKE '015%' would also catch 0150, so a single row proves only the final ID was saved. A
        // new operator is stored with IsSysDefine 0, IsAdmin 0, State 1, an empty password and no
        // department.
        QCOMPARE(m_folder->rows("SELECT OperatorID, OperatorName, IsSysDefine, IsAdmin, State, Pswd, DeptID IS NULL FROM "
                                "PUBOperator WHERE OperatorID LIKE '015%'"),
                 (QList<QVariantList>{{"0151", "出纳员", "0", "0", "1", "", 1}}));
        // Both memberships carry 0151, though they were added while the ID still read 0150.
        QCOMPARE(column(m_folder->rows("SELECT GroupID || '/' || OperatorID FROM PUBOperVsGroup WHERE OperatorID LIKE "
                                       "'015%' ORDER BY 1")),
                 (QStringList{"G002/0151", "G003/0151"}));
        QCOMPARE(w->ListViewData->findItems(QStringLiteral("出纳员"), Qt::MatchExactly).size(), 1);
        // The new operator logs in with the empty password.
        QVERIFY(logsIn("0151", ""));
        // The login made 0151 the current operator; a wrong password is then refused.
        QCOMPARE(CurrentOperatorID, QStringLiteral("0151"));
        QVERIFY(!logsIn("0151", "x"));
    }

    void operatorInputIsChecked()
    {
        TfrmUserAndGroup *w = openWindow();
        selectNode(w, QStringLiteral("1"));
        // Leaving the basic page is refused while the ID or the name is missing, each with its own
        // Critical, untitled message. OK without a name shows a different message with no icon. In
        // every case the dialog stays open.
        m_script = [this](QDialog *d) {
            auto *pages = child<QTabWidget>(d, "pcOperators");
            pages->setCurrentIndex(1);
            QCOMPARE(pages->currentIndex(), 0);
            typeInto(child<QLineEdit>(d, "leOperatorID"), "0160");
            pages->setCurrentIndex(1);
            QCOMPARE(pages->currentIndex(), 0);
            child<QPushButton>(d, "speOk")->click();
            QVERIFY(d->isVisible());
            // Blanks alone are no name: refused on leaving the page and on 确定.
            typeInto(child<QLineEdit>(d, "leOperatorName"), " ");
            pages->setCurrentIndex(1);
            QCOMPARE(pages->currentIndex(), 0);
            child<QPushButton>(d, "speOk")->click();
            QVERIFY(d->isVisible());
            typeInto(child<QLineEdit>(d, "leOperatorName"), " 赵六");
            pages->setCurrentIndex(1);
            QCOMPARE(pages->currentIndex(), 1);
            child<QPushButton>(d, "spAddM")->click(); // every group, the administrators' too
            child<QPushButton>(d, "spAddM")->click(); // on an empty left list: nothing
            auto *edit = qobject_cast<TfrmUserEdit *>(d);
            // All three groups move right with spAddM and back with spBackM.
            QCOMPARE(edit->cdsRight->recordCount(), 3);
            QCOMPARE(edit->cdsLeft->recordCount(), 0);
            child<QPushButton>(d, "spBackM")->click();
            QCOMPARE(edit->cdsRight->recordCount(), 0);
            QCOMPARE(edit->cdsLeft->recordCount(), 3);
            child<QPushButton>(d, "speCancel")->click();
        };
        w->bbtnAdd->trigger();
        // In order: page change without an ID, page change without a name, OK without a name, page
        // change with a blank name, OK with a blank name. Only the page-change messages, at 0, 1
        // and 3, are checked for icon and title.
        QCOMPARE(m_boxes->texts(), (QStringList{"  请输入用户编号!  ", "  请输入用户名称!  ", "用户名称不能为空!",
                                                "  请输入用户名称!  ", "用户名称不能为空!"}));
        for (int i : {0, 1, 3}) {
            QCOMPARE(m_boxes->boxes.at(i).icon, QMessageBox::Critical);
            QCOMPARE(m_boxes->boxes.at(i).title, QString());
            QVERIFY(m_boxes->boxes.at(i).untitled); // an empty title bar, not the program's name
        }
        QCOMPARE(m_boxes->boxes.at(2).icon, QMessageBox::NoIcon);
        // Cancelled, nothing is stored: there are still 3 operators.
        QCOMPARE(m_folder->value("SELECT count(*) FROM PUBOperator").toInt(), 3);
    }

    // An ID of blanks only could never be found again: refused like an empty one.
    void blankOperatorAndGroupIDsAreRefused()
    {
        TfrmUserAndGroup *w = openWindow();
        selectNode(w, QStringLiteral("1"));
        m_script = [](QDialog *d) {
            // An ID of three blanks is refused on leaving the page and again on OK.
            typeInto(child<QLineEdit>(d, "leOperatorID"), "   ");
            typeInto(child<QLineEdit>(d, "leOperatorName"), "空格");
            auto *pages = child<QTabWidget>(d, "pcOperators");
            pages->setCurrentIndex(1);
            QCOMPARE(pages->currentIndex(), 0);
            child<QPushButton>(d, "speOk")->click();
            QVERIFY(d->isVisible());
            child<QPushButton>(d, "speCancel")->click();
        };
        w->bbtnAdd->trigger();
        // The page-change message comes first, then the one from OK.
        QCOMPARE(m_boxes->texts(), (QStringList{"  请输入用户编号!  ", "用户编码不能为空!"}));
        QCOMPARE(m_folder->value("SELECT count(*) FROM PUBOperator WHERE trim(OperatorID) = ''").toInt(), 0);

        // The groups part starts with an empty recorder.
        m_boxes->clear();
        selectNode(w, QStringLiteral("2"));
        // The group editor refuses a blank ID with the same message on the page change and on OK,
        // and a name of blanks on OK; no group is written.
        m_script = [](QDialog *d) {
            typeInto(child<QLineEdit>(d, "leGroupID"), "  ");
            typeInto(child<QLineEdit>(d, "leGroupName"), "空格组");
            auto *pages = child<QTabWidget>(d, "pcGroup");
            pages->setCurrentIndex(1);
            QCOMPARE(pages->currentIndex(), 0);
            child<QPushButton>(d, "speOk")->click();
            QVERIFY(d->isVisible());
            typeInto(child<QLineEdit>(d, "leGroupID"), "g9");
            typeInto(child<QLineEdit>(d, "leGroupName"), "   ");
            child<QPushButton>(d, "speOk")->click();
            QVERIFY(d->isVisible());
            child<QPushButton>(d, "speCancel")->click();
        };
        w->bbtnAdd->trigger();
        QCOMPARE(m_boxes->texts(), (QStringList{"  请输入组编号!  ", "  请输入组编号!  ", "  请输入组名称!  "}));
        for (const MsgBox::Request &b : m_boxes->boxes) {
            QCOMPARE(b.icon, QMessageBox::Critical);
            QVERIFY(b.untitled);
        }
        QCOMPARE(column(m_folder->rows("SELECT GroupID FROM PUBOperatorGroup ORDER BY GroupID")),
                 (QStringList{"G001", "G002", "G003"}));
    }

    // A row stored under another key than the one listed (blanks around it,
    // written by an older version) is not silently left: the clerk is told.
    void deleteThatRemovesNoRowSaysSo()
    {
        // Stored under G followed by three blanks, the group is listed, yet its delete removes no
        // row. The clerk is warned and the row stays.
        m_folder->exec("INSERT INTO PUBOperatorGroup (GroupID, GroupName, IsSysDefine) VALUES ('G   ', '空格组', '0')");
        TfrmUserAndGroup *w = openWindow();
        selectNode(w, QStringLiteral("2"));
        selectItem(w, QStringLiteral("空格组"));
        w->bbtnDelete->trigger();
        QCOMPARE(m_boxes->texts(), (QStringList{"是否真的删除 [空格组] 吗?",
                                                "没有找到 [空格组]，没有删除任何数据，请刷新后再试。"}));
        // The warning has the Warning icon and the title 提示.
        QCOMPARE(m_boxes->boxes.at(1).icon, QMessageBox::Warning);
        QCOMPARE(m_boxes->boxes.at(1).title, QStringLiteral("提示"));
        // There are four groups, the added one among them.
        QCOMPARE(m_folder->value("SELECT count(*) FROM PUBOperatorGroup").toInt(), 4);
        QCOMPARE(w->ListViewData->findItems(QStringLiteral("空格组"), Qt::MatchExactly).size(), 1);
    }

    void duplicateOperatorWritesNothing()
    {
        TfrmUserAndGroup *w = openWindow();
        selectNode(w, QStringLiteral("1"));
        bool stayedOpen = false;
        // The ID 0102 is taken. G001 is chosen so that any membership written would show.
        m_script = [&stayedOpen](QDialog *d) {
            typeInto(child<QLineEdit>(d, "leOperatorID"), "0102");
            typeInto(child<QLineEdit>(d, "leOperatorName"), "重名");
            child<QTabWidget>(d, "pcOperators")->setCurrentIndex(1);
            auto *edit = qobject_cast<TfrmUserEdit *>(d);
            QVERIFY(edit->cdsLeft->locate("GroupID", "G001"));
            child<QPushButton>(d, "spAdd")->click();
            child<QPushButton>(d, "speOk")->click();
            // The failed save leaves the dialog open and not accepted.
            stayedOpen = d->isVisible() && d->result() != QDialog::Accepted;
            // The data stays for another try.
            QCOMPARE(edit->cdsRight->recordCount(), 1);
            child<QPushButton>(d, "speCancel")->click();
        };
        w->bbtnAdd->trigger();
        QVERIFY(stayedOpen);
        QCOMPARE(m_boxes->boxes.size(), 1);
        // The message starts with this line and a CR LF; the text after it is not checked.
        QVERIFY2(m_boxes->boxes.first().text.startsWith("可能是用户编号重复!\r\n"), qPrintable(m_boxes->boxes.first().text));
        QCOMPARE(m_boxes->boxes.first().icon, QMessageBox::Critical);
        // The existing operator keeps its name, and G001 still has only its one membership: the
        // failed save wrote neither the operator nor its membership.
        QCOMPARE(m_folder->value("SELECT OperatorName FROM PUBOperator WHERE OperatorID = '0102'").toString(),
                 QStringLiteral("张三"));
        QCOMPARE(m_folder->value("SELECT count(*) FROM PUBOperVsGroup WHERE GroupID = 'G001'").toInt(), 1);
    }

    void editOperatorChangesNameAndMemberships()
    {
        TfrmUserAndGroup *w = openWindow();
        selectNode(w, QStringLiteral("1"));
        selectItem(w, QStringLiteral("张三"));
        // In edit mode the ID is read-only and RecordID holds the edited key. The right list holds
        // the operator's groups in this order, and the left list the one group it is not in. The
        // field name GROUPID in upper case is found as well.
        m_script = [](QDialog *d) {
            auto *edit = qobject_cast<TfrmUserEdit *>(d);
            auto *id = child<QLineEdit>(d, "leOperatorID");
            QVERIFY(id->isReadOnly());
            QCOMPARE(edit->RecordID, QStringLiteral("0102"));
            typeInto(child<QLineEdit>(d, "leOperatorName"), "张三丰");
            child<QTabWidget>(d, "pcOperators")->setCurrentIndex(1);
            QStringList chosen;
            for (edit->cdsRight->first(); !edit->cdsRight->eof(); edit->cdsRight->next())
                chosen << edit->cdsRight->fieldByName("GroupName")->asString();
            QCOMPARE(chosen, (QStringList{"出纳组", "会计组"}));
            QCOMPARE(edit->cdsLeft->recordCount(), 1);
            QVERIFY(edit->cdsRight->locate("GROUPID", "G002"));
            child<QPushButton>(d, "spBack")->click();
            // OK is pressed after spBack has removed G002.
            child<QPushButton>(d, "speOk")->click();
        };
        w->ListViewDataDblClick();
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(m_folder->value("SELECT OperatorName FROM PUBOperator WHERE OperatorID = '0102'").toString(),
                 QStringLiteral("张三丰"));
        // Only G003 remains.
        QCOMPARE(column(m_folder->rows("SELECT GroupID FROM PUBOperVsGroup WHERE OperatorID = '0102'")),
                 QStringList{"G003"});
        // The password, flags and state of an existing operator are its own.
        QCOMPARE(m_folder->rows("SELECT Pswd, IsAdmin, IsSysDefine, State FROM PUBOperator WHERE OperatorID = '0102'"),
                 (QList<QVariantList>{{"", "0", "0", "1"}}));
    }

    void groupsMoveByDragAndDrop()
    {
        // The editor is built without the window: RecordID and EditMode are set before InitData,
        // which reports failure through its return value and error.
        TfrmUserEdit dlg;
        dlg.RecordID = QStringLiteral("0103");
        dlg.EditMode = TEditMode::Edit;
        QString error;
        QVERIFY(dlg.InitData(error));
        dlg.show();
        // The drag-enter goes first, as in a real drag, and the lambda reports true only when the
        // viewport accepted both events. The payload under TMemberLists::MimeType is a side
        // letter, a line break and the group key: L for the left grid, R for the right.
        auto drop = [](DataGrid *target, const QString &data) {
            QWidget *viewport = target->view()->viewport();
            QMimeData mime;
            mime.setData(TMemberLists::MimeType, data.toUtf8());
            QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(viewport, &enter);
            QDropEvent ev(QPointF(5, 5), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(viewport, &ev);
            return enter.isAccepted() && ev.isAccepted();
        };
        auto *left = child<DataGrid>(&dlg, "dbgLeft");
        auto *right = child<DataGrid>(&dlg, "dbgRight");
        // Operator 0103 is in G002 only, so G001 and G003 are on the left.
        QCOMPARE(dlg.cdsLeft->recordCount(), 2);
        // G003 dropped from the left onto the right is added there, with the operator's ID filled
        // in.
        QVERIFY(drop(right, "L\nG003"));
        QCOMPARE(dlg.cdsRight->recordCount(), 2);
        QVERIFY(dlg.cdsRight->locate("GroupID", "G003"));
        QCOMPARE(dlg.cdsRight->fieldByName("OPERATORID")->asString(), QStringLiteral("0103"));
        // Back onto the grid it came from: nothing.
        QVERIFY(drop(right, "R\nG003"));
        QCOMPARE(dlg.cdsRight->recordCount(), 2);
        // G002 dropped from the right onto the left leaves only G003 on the right and puts G001
        // and G002 on the left again.
        QVERIFY(drop(left, "R\nG002"));
        QCOMPARE(dlg.cdsRight->recordCount(), 1);
        QCOMPARE(dlg.cdsLeft->recordCount(), 2);
        // Both grids show the key and the name, captioned.
        QCOMPARE(left->visibleColumns().size(), 2);
        QCOMPARE(left->columnCaption(left->visibleColumns().at(0)), QStringLiteral("编号"));
        QCOMPARE(right->columnCaption(right->visibleColumns().at(1)), QStringLiteral("名称"));
    }

    // ---- the group editor -------------------------------------------------

    void newGroupIDRule_data()
    {
        // The typed ID gets the prefix G: a leading g or G becomes that prefix, letters are
        // upper-cased and a leading blank stays. Eight typed characters make nine with the prefix,
        // above the limit of 8, and are refused.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved"); // empty: refused
        QTest::newRow("digits") << "5" << "G5";
        QTest::newRow("lower-case g") << "g5" << "G5";
        QTest::newRow("upper-case G") << "G5" << "G5";
        QTest::newRow("leading blank kept") << " 5" << "G 5";
        QTest::newRow("lower-case letters") << "ab" << "GAB";
        QTest::newRow("eight characters: nine with the prefix") << "12345678" << "";
    }

    void newGroupIDRule()
    {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        TfrmUserAndGroup *w = openWindow();
        selectNode(w, QStringLiteral("2"));
        m_script = [typed](QDialog *d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("新增组"));
            typeInto(child<QLineEdit>(d, "leGroupID"), typed);
            typeInto(child<QLineEdit>(d, "leGroupName"), "新组");
            child<QPushButton>(d, "speOk")->click();
            // A refused ID leaves the dialog open, so Cancel closes it.
            if (d->isVisible())
                child<QPushButton>(d, "speCancel")->click();
        };
        w->bbtnAdd->trigger();
        // When refused, only the length message is shown, and neither a group nor any rights row
        // is written.
        if (saved.isEmpty()) {
            QCOMPARE(m_boxes->texts(), QStringList{"组编号加上前缀G后不能超过8个字符!"});
            QCOMPARE(m_folder->value("SELECT count(*) FROM PUBOperatorGroup").toInt(), 3);
            QCOMPARE(m_folder->value("SELECT count(*) FROM MainMenuRight").toInt(), 3);
        } else {
            QCOMPARE(m_boxes->texts(), QStringList());
            // The saved key is looked up by the group's name.
            QCOMPARE(m_folder->value("SELECT GroupID FROM PUBOperatorGroup WHERE GroupName = '新组'").toString(), saved);
            QCOMPARE(w->ListViewData->findItems(QStringLiteral("新组"), Qt::MatchExactly).size(), 1);
        }
    }

    void newGroupGetsMembersAndARowPerMenuEntry()
    {
        TfrmUserAndGroup *w = openWindow();
        selectNode(w, QStringLiteral("2"));
        // The select-all box shows only on the rights page, index 2. The members page offers all
        // three operators.
        m_script = [](QDialog *d) {
            auto *edit = qobject_cast<TfrmGroupEdit *>(d);
            auto *pages = child<QTabWidget>(d, "pcGroup");
            auto *all = child<QCheckBox>(d, "cbSelectAll");
            QVERIFY(all->isHidden());
            typeInto(child<QLineEdit>(d, "leGroupID"), "7");
            typeInto(child<QLineEdit>(d, "leGroupName"), "复核组");
            pages->setCurrentIndex(1);
            QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("tbOperator"));
            QVERIFY(all->isHidden());
            QCOMPARE(edit->cdsLeft->recordCount(), 3); // every operator
            QVERIFY(edit->cdsLeft->locate("OperatorID", "0102"));
            child<QPushButton>(d, "spAdd")->click();
            QVERIFY(edit->cdsLeft->locate("OperatorID", "0103"));
            child<QPushButton>(d, "spAdd")->click();
            pages->setCurrentIndex(2);
            QVERIFY(!all->isHidden());
            pages->setCurrentIndex(0);
            QVERIFY(all->isHidden());
            child<QPushButton>(d, "speOk")->click();
        };
        w->bbtnAdd->trigger();
        QCOMPARE(m_boxes->texts(), QStringList());
        // A new group's IsSysDefine is NULL.
        QCOMPARE(m_folder->rows("SELECT GroupID, GroupName, IsSysDefine IS NULL FROM PUBOperatorGroup WHERE GroupID = 'G7'"),
                 (QList<QVariantList>{{"G7", "复核组", 1}}));
        QCOMPARE(column(m_folder->rows("SELECT OperatorID FROM PUBOperVsGroup WHERE GroupID = 'G7' ORDER BY 1")),
                 (QStringList{"0102", "0103"}));
        // There is one rights row per menu entry, 42 in all, each at level 0 since nothing was
        // ticked. COLLATE BINARY sorts these ASCII names as QStringList::sort does.
        QStringList expected = MenuEntries;
        expected.sort();
        QCOMPARE(column(m_folder->rows("SELECT MenuName FROM MainMenuRight WHERE GroupID = 'G7' ORDER BY MenuName "
                                       "COLLATE BINARY")),
                 expected);
        QCOMPARE(m_folder->value("SELECT count(*) FROM MainMenuRight WHERE GroupID = 'G7' AND RightLevel = 0").toInt(),
                 int(MenuEntries.size()));
    }

    void rightsTreeFollowsTheMainMenu()
    {
        // Built directly for G002 in edit mode: the title is 编辑组 and the ID is read-only.
        TfrmGroupEdit dlg;
        dlg.RecordID = QStringLiteral("G002");
        dlg.EditMode = TEditMode::Edit;
        QString error;
        QVERIFY(dlg.InitData(error));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("编辑组"));
        QVERIFY(child<QLineEdit>(&dlg, "leGroupID")->isReadOnly());
        auto *tree = child<DBTreeList>(&dlg, "dbtrlRight");
        QCOMPARE(tree->headerItem()->text(0), QStringLiteral("主窗口菜单名称"));
        QCOMPARE(tree->headerItem()->text(1), QStringLiteral("是否可见"));
        // The tree holds every menu entry in the menu's own order, with the menus at the top
        // level.
        QStringList names;
        for (QTreeWidgetItem *n : tree->allNodes())
            names << tree->nodeKey(n);
        QCOMPARE(names, MenuEntries);
        QStringList tops;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            tops << tree->topLevelItem(i)->text(0);
        QCOMPARE(tops, (QStringList{"基本信息(&A)", "开票(&B)", "票据管理(&E)", "系统(&S)", "帮助(&H)"}));
        // Entries nest as in the menu: dxBarLargeButton19 sits under the sub-menu dxBarSubItem5,
        // which sits under bbtnKuCun. At least one of the two is expanded.
        QTreeWidgetItem *collection = tree->findNode("dxBarLargeButton19");
        QCOMPARE(collection->text(0), QStringLiteral("委托收款凭证"));
        QCOMPARE(tree->nodeKey(collection->parent()), QStringLiteral("dxBarSubItem5"));
        QCOMPARE(tree->nodeKey(collection->parent()->parent()), QStringLiteral("bbtnKuCun"));
        QVERIFY(collection->isExpanded() || collection->parent()->isExpanded());
        // The stored marks of the group.
        QStringList checked;
        // The ticks in column 1 are G002's stored rights, in tree order.
        for (QTreeWidgetItem *n : tree->allNodes())
            if (tree->isChecked(n, 1))
                checked << tree->nodeKey(n);
        QCOMPARE(checked, (QStringList{"bbtnSystem", "bbtnOperator"}));
    }

    void marksAreSavedForEveryEntry()
    {
        // Stored names in other letter case are found; a name the menu no longer holds goes.
        m_folder->exec("DELETE FROM MainMenuRight WHERE GroupID = 'G002'");
        m_folder->exec("INSERT INTO MainMenuRight (GroupID, MenuName, RightLevel) VALUES "
                       "('G002', 'BBTNSYSTEM', 1), ('G002', 'bbtnoperator', 1), ('G002', 'bbtnGone', 1)");
        TfrmUserAndGroup *w = openWindow();
        selectNode(w, QStringLiteral("2"));
        selectItem(w, QStringLiteral("出纳组"));
        m_script = [](QDialog *d) {
            auto *tree = child<DBTreeList>(d, "dbtrlRight");
            auto *edit = qobject_cast<TfrmGroupEdit *>(d);
            QVERIFY(tree->isChecked(tree->findNode("bbtnSystem"), 1));
            QVERIFY(tree->isChecked(tree->findNode("bbtnOperator"), 1));
            QVERIFY(!tree->findNode("bbtnGone"));
            child<QTabWidget>(d, "pcGroup")->setCurrentIndex(2);
            // A sub-menu's mark leaves its entries' marks alone.
            tree->setChecked(tree->findNode("bbtnKuCun"), 1, true);
            tree->setChecked(tree->findNode("dxBarLargeButton2"), 1, true);
            // The ticked entry is the current one, in the tree and in its data.
            QCOMPARE(tree->currentItem(), tree->findNode("dxBarLargeButton2"));
            QCOMPARE(edit->cdsTempMenu->fieldByName("MenuName")->asString(), QStringLiteral("dxBarLargeButton2"));
            // Unticking bbtnSystem leaves bbtnOperator ticked. Each tick goes into cdsTempMenu's
            // RightLevel as 0 or 1.
            tree->setChecked(tree->findNode("bbtnSystem"), 1, false);
            QVERIFY(tree->isChecked(tree->findNode("bbtnOperator"), 1));
            QVERIFY(edit->cdsTempMenu->locate("MenuName", "bbtnSystem"));
            QCOMPARE(edit->cdsTempMenu->fieldByName("RightLevel")->asInteger(), 0);
            QVERIFY(edit->cdsTempMenu->locate("MenuName", "dxBarLargeButton2"));
            QCOMPARE(edit->cdsTempMenu->fieldByName("RightLevel")->asInteger(), 1);
            child<QPushButton>(d, "speOk")->click();
        };
        w->ListViewDataDblClick();
        QCOMPARE(m_boxes->texts(), QStringList());
        // Saved: the three ticked entries at level 1, one row for each of the 42 entries, and no
        // row for the name the menu no longer holds.
        QCOMPARE(column(m_folder->rows("SELECT MenuName FROM MainMenuRight WHERE GroupID = 'G002' AND RightLevel = 1 "
                                       "ORDER BY MenuName COLLATE BINARY")),
                 (QStringList{"bbtnKuCun", "bbtnOperator", "dxBarLargeButton2"}));
        QCOMPARE(m_folder->value("SELECT count(*) FROM MainMenuRight WHERE GroupID = 'G002'").toInt(),
                 int(MenuEntries.size()));
        QCOMPARE(m_folder->value("SELECT count(*) FROM MainMenuRight WHERE MenuName = 'bbtnGone'").toInt(), 0);
        // Another group's rows are untouched.
        QCOMPARE(column(m_folder->rows("SELECT MenuName FROM MainMenuRight WHERE GroupID = 'G003'")),
                 QStringList{"bbtnKuCun"});
    }

    void selectAllMarksAndClearsEveryEntry_data()
    {
        QTest::addColumn<bool>("checked");
        QTest::newRow("checked") << true;
        QTest::newRow("cleared") << false;
    }

    void selectAllMarksAndClearsEveryEntry()
    {
        QFETCH(bool, checked);
        TfrmUserAndGroup *w = openWindow();
        selectNode(w, QStringLiteral("2"));
        selectItem(w, QStringLiteral("会计组"));
        // One click on select-all ticks every entry; a second click clears them all.
        m_script = [checked](QDialog *d) {
            child<QTabWidget>(d, "pcGroup")->setCurrentIndex(2);
            auto *all = child<QCheckBox>(d, "cbSelectAll");
            all->click(); // checked
            if (!checked)
                all->click();
            auto *tree = child<DBTreeList>(d, "dbtrlRight");
            for (QTreeWidgetItem *n : tree->allNodes())
                QCOMPARE(tree->isChecked(n, 1), checked);
            child<QPushButton>(d, "speOk")->click();
        };
        w->ListViewDataDblClick();
        QCOMPARE(m_boxes->texts(), QStringList());
        // G003 ends with exactly one row per entry, all at the chosen level: its one stored row is
        // replaced, not doubled.
        QCOMPARE(m_folder->value(QStringLiteral("SELECT count(*) FROM MainMenuRight WHERE GroupID = 'G003' AND "
                                                "RightLevel = %1")
                                     .arg(checked ? 1 : 0))
                     .toInt(),
                 int(MenuEntries.size()));
        QCOMPARE(m_folder->value("SELECT count(*) FROM MainMenuRight WHERE GroupID = 'G003'").toInt(),
                 int(MenuEntries.size()));
    }

    void editGroupRemovesAMember()
    {
        TfrmUserAndGroup *w = openWindow();
        selectNode(w, QStringLiteral("2"));
        selectItem(w, QStringLiteral("出纳组"));
        // G002's members 0102 and 0103 are on the right and 0001 alone is on the left; spBack
        // takes 0103 away.
        m_script = [](QDialog *d) {
            auto *edit = qobject_cast<TfrmGroupEdit *>(d);
            child<QTabWidget>(d, "pcGroup")->setCurrentIndex(1);
            QCOMPARE(edit->cdsRight->recordCount(), 2);
            QCOMPARE(edit->cdsLeft->recordCount(), 1);
            QVERIFY(edit->cdsRight->locate("OperatorID", "0103"));
            child<QPushButton>(d, "spBack")->click();
            child<QPushButton>(d, "speOk")->click();
        };
        w->ListViewDataDblClick();
        QCOMPARE(m_boxes->texts(), QStringList());
        QCOMPARE(column(m_folder->rows("SELECT OperatorID FROM PUBOperVsGroup WHERE GroupID = 'G002'")),
                 QStringList{"0102"});
    }

    void groupPageChecksAndDuplicate()
    {
        TfrmUserAndGroup *w = openWindow();
        selectNode(w, QStringLiteral("2"));
        bool stayedOpen = false;
        // Leaving the first page is refused without an ID, then without a name. The typed g001
        // becomes G001, a key already stored.
        m_script = [&stayedOpen](QDialog *d) {
            auto *pages = child<QTabWidget>(d, "pcGroup");
            pages->setCurrentIndex(2);
            QCOMPARE(pages->currentIndex(), 0);
            typeInto(child<QLineEdit>(d, "leGroupID"), "g001");
            pages->setCurrentIndex(2);
            QCOMPARE(pages->currentIndex(), 0);
            typeInto(child<QLineEdit>(d, "leGroupName"), "重复组");
            pages->setCurrentIndex(1);
            auto *edit = qobject_cast<TfrmGroupEdit *>(d);
            QVERIFY(edit->cdsLeft->locate("OperatorID", "0103"));
            child<QPushButton>(d, "spAdd")->click();
            child<QPushButton>(d, "speOk")->click();
            // The duplicate leaves the dialog open and not accepted.
            stayedOpen = d->isVisible() && d->result() != QDialog::Accepted;
            child<QPushButton>(d, "speCancel")->click();
        };
        w->bbtnAdd->trigger();
        QVERIFY(stayedOpen);
        QCOMPARE(m_boxes->boxes.size(), 3);
        QCOMPARE(m_boxes->boxes.at(0).text, QStringLiteral("  请输入组编号!  "));
        QCOMPARE(m_boxes->boxes.at(1).text, QStringLiteral("  请输入组名称!  "));
        QCOMPARE(m_boxes->boxes.at(0).title, QString());
        QCOMPARE(m_boxes->boxes.at(0).icon, QMessageBox::Critical);
        // Right after this text comes no CR, unlike the operator's duplicate message.
        QVERIFY2(m_boxes->boxes.at(2).text.startsWith("可能是组别编号重复，请检查!"), qPrintable(m_boxes->boxes.at(2).text));
        QVERIFY(!m_boxes->boxes.at(2).text.startsWith("可能是组别编号重复，请检查!\r"));
        // G001 keeps its name, its one membership and no rights rows: nothing of the failed save
        // stays.
        QCOMPARE(m_folder->value("SELECT GroupName FROM PUBOperatorGroup WHERE GroupID = 'G001'").toString(),
                 QStringLiteral("系统管理员组"));
        QCOMPARE(m_folder->value("SELECT count(*) FROM PUBOperVsGroup WHERE GroupID = 'G001'").toInt(), 1);
        QCOMPARE(m_folder->value("SELECT count(*) FROM MainMenuRight WHERE GroupID = 'G001'").toInt(), 0);
    }

    void failedRightsKeepTheOldOnes()
    {
        // The trigger aborts every insert into the rights table while it exists.
        m_folder->exec("CREATE TRIGGER block_rights BEFORE INSERT ON MainMenuRight "
                       "BEGIN SELECT RAISE(ABORT, 'rights are locked'); END");
        TfrmUserAndGroup *w = openWindow();
        selectNode(w, QStringLiteral("2"));
        selectItem(w, QStringLiteral("出纳组"));
        bool stayedOpen = false;
        m_script = [this, &stayedOpen](QDialog *d) {
            typeInto(child<QLineEdit>(d, "leGroupName"), "出纳二组");
            // The first OK fails on the rights. The dialog stays open and not accepted, and the
            // failure is reported under the duplicate-ID message followed by the database's text.
            child<QPushButton>(d, "speOk")->click();
            stayedOpen = d->isVisible() && d->result() != QDialog::Accepted;
            // Unlocked, a second press saves the rights.
            m_folder->exec("DROP TRIGGER block_rights");
            // The second OK shows no message.
            child<QPushButton>(d, "speOk")->click();
        };
        w->ListViewDataDblClick();
        QVERIFY(stayedOpen);
        QCOMPARE(m_boxes->boxes.size(), 1);
        QVERIFY(m_boxes->boxes.first().text.startsWith("可能是组别编号重复，请检查!"));
        QVERIFY(m_boxes->boxes.first().text.contains("rights are locked"));
        QCOMPARE(m_folder->value("SELECT GroupName FROM PUBOperatorGroup WHERE GroupID = 'G002'").toString(),
                 QStringLiteral("出纳二组"));
        // After the second save G002 has one row per entry, and its two old ticks are still the
        // only level-1 rows.
        QCOMPARE(m_folder->value("SELECT count(*) FROM MainMenuRight WHERE GroupID = 'G002'").toInt(),
                 int(MenuEntries.size()));
        QCOMPARE(column(m_folder->rows("SELECT MenuName FROM MainMenuRight WHERE GroupID = 'G002' AND RightLevel = 1 "
                                       "ORDER BY 1")),
                 (QStringList{"bbtnOperator", "bbtnSystem"}));
    }

    // ---- rights in the main window -------------------------------------------

    // A group made in the editor with some rights and an operator made in the
    // editor in that group: after logging in, exactly those commands are shown.
    void groupRightsReachTheMainWindow()
    {
        TfrmUserAndGroup *w = openWindow();
        selectNode(w, QStringLiteral("2"));
        // Four entries are ticked for a new group G20, and then a new operator 0300 is put in that
        // group.
        const QStringList granted{"bbtnBaseData", "bbtnBanks", "bbtnSystem", "bbtnChangePass"};
        m_script = [granted](QDialog *d) {
            typeInto(child<QLineEdit>(d, "leGroupID"), "20");
            typeInto(child<QLineEdit>(d, "leGroupName"), "客户维护");
            child<QTabWidget>(d, "pcGroup")->setCurrentIndex(2);
            auto *tree = child<DBTreeList>(d, "dbtrlRight");
            for (const QString &name : granted)
                tree->setChecked(tree->findNode(name), 1, true);
            child<QPushButton>(d, "speOk")->click();
        };
        w->bbtnAdd->trigger();
        selectNode(w, QStringLiteral("1"));
        m_script = [](QDialog *d) {
            typeInto(child<QLineEdit>(d, "leOperatorID"), "0300");
            typeInto(child<QLineEdit>(d, "leOperatorName"), "客服");
            child<QTabWidget>(d, "pcOperators")->setCurrentIndex(1);
            auto *edit = qobject_cast<TfrmUserEdit *>(d);
            QVERIFY(edit->cdsLeft->locate("GroupID", "G20"));
            child<QPushButton>(d, "spAdd")->click();
            child<QPushButton>(d, "speOk")->click();
        };
        w->bbtnAdd->trigger();
        QCOMPARE(m_boxes->texts(), QStringList());

        // The operator switch shows the real login dialog.
        m_script = [](QDialog *d) {
            QVERIFY(qobject_cast<TfrmLogin2 *>(d));
            child<QComboBox>(d, "cmbOperator")->setEditText("0300");
            child<QLineEdit>(d, "edtPassword")->setText("");
            child<QPushButton>(d, "btnOK")->click();
        };
        // SwitchOperator shows the login dialog modally, so the script fills it in. Afterwards no
        // child form is left open.
        m_main->SwitchOperator();
        QCOMPARE(CurrentOperatorID, QStringLiteral("0300"));
        QVERIFY(m_main->ChildForms().isEmpty());
        // visibleItems gives the shown entries' names in lower case and sorted: exactly the four
        // granted.
        QCOMPARE(visibleItems(*m_main), (QStringList{"bbtnbanks", "bbtnbasedata", "bbtnchangepass", "bbtnsystem"}));
        // MayRun agrees: the granted bbtnBanks may run, while bbtnOperator and dxBarLargeButton2
        // may not.
        QVERIFY(m_main->MayRun(m_main->BarItem("bbtnBanks")));
        QVERIFY(!m_main->MayRun(m_main->BarItem("bbtnOperator")));
        QVERIFY(!m_main->MayRun(m_main->BarItem("dxBarLargeButton2")));
        QCOMPARE(m_boxes->texts(), QStringList());
    }

    // ---- the password change ------------------------------------------------

    void changePassword_data()
    {
        // The new password is stored trimmed, while the current one and the confirmation must
        // match exactly, letter case and blanks included. Length counts bytes, one per ASCII
        // character and two per Chinese character, up to 64. So 32 Chinese characters pass and 33
        // do not. On a refusal, focus is on the box named in focus.
        QTest::addColumn<QString>("before"); // the operator's password before
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("newPass");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("after"); // the password that logs in afterwards
        const QString ok = QStringLiteral("密码修改成功。");
        QTest::newRow("from the empty password") << "" << "" << "secret" << "secret" << ok << "" << "secret";
        QTest::newRow("to the empty password") << "old" << "old" << "" << "" << ok << "" << "";
        QTest::newRow("Chinese characters") << "old" << "old" << "出纳密码" << "出纳密码" << ok << "" << "出纳密码";
        QTest::newRow("blanks around the new one are not kept")
            << "old" << "old" << " pass word " << " pass word " << ok << "" << "pass word";
        QTest::newRow("confirmation differs in case")
            << "old" << "old" << "secret" << "Secret" << "输入的两个新密码不一致。" << "edtConfirmPass" << "old";
        QTest::newRow("wrong current password")
            << "old" << "Old" << "secret" << "secret" << "当前密码输入不正确。" << "edtOldPass" << "old";
        QTest::newRow("current password with a blank")
            << "old" << "old " << "secret" << "secret" << "当前密码输入不正确。" << "edtOldPass" << "old";
        // Every password the dialog accepts fits the column (up to 64 bytes); a
        // longer one is refused with the limit, not left to fail at the save.
        QTest::newRow("33 bytes")
            << "old" << "old" << QString(33, 'x') << QString(33, 'x') << ok << "" << QString(33, 'x');
        QTest::newRow("longest accepted")
            << "old" << "old" << QString(64, 'x') << QString(64, 'x') << ok << "" << QString(64, 'x');
        QTest::newRow("longest accepted in Chinese")
            << "old" << "old" << QString(32, u'密') << QString(32, u'密') << ok << "" << QString(32, u'密');
        QTest::newRow("one byte too long")
            << "old" << "old" << QString(65, 'x') << QString(65, 'x')
            << "新密码太长，最多只能有64个字节（一个汉字占两个字节）。" << "edtNewPass" << "old";
        QTest::newRow("one character too long in Chinese")
            << "old" << "old" << QString(33, u'密') << QString(33, u'密')
            << "新密码太长，最多只能有64个字节（一个汉字占两个字节）。" << "edtNewPass" << "old";
        // A character the stored cipher's code page cannot hold would be stored
        // as "?", so "ab😀" and "ab?" would open the same door: refused by name.
        QTest::newRow("emoji refused")
            << "old" << "old" << QString::fromUtf8("ab😀") << QString::fromUtf8("ab😀")
            << QString::fromUtf8("新密码中的字符“😀”不能保存，请改用汉字、字母、数字或常用符号。") << "edtNewPass" << "old";
        QTest::newRow("Korean refused")
            << "old" << "old" << QString::fromUtf8("密한") << QString::fromUtf8("密한")
            << QString::fromUtf8("新密码中的字符“한”不能保存，请改用汉字、字母、数字或常用符号。") << "edtNewPass" << "old";
        // A "?" typed as itself is accepted; only characters that would turn into one are refused.
        QTest::newRow("question mark itself accepted")
            << "old" << "old" << "ab?" << "ab?" << ok << "" << "ab?";
    }

    void changePassword()
    {
        QFETCH(QString, before);
        QFETCH(QString, current);
        QFETCH(QString, newPass);
        QFETCH(QString, confirm);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        QFETCH(QString, after);
        // The before password is stored as cipher for 0102, which the dialog then changes as the
        // current operator.
        m_folder->exec("UPDATE PUBOperator SET Pswd = '" + EncryptPassword(before) + "' WHERE OperatorID = '0102'");
        const QString storedBefore = stored("0102");
        CurrentOperatorID = QStringLiteral("0102");
        bool accepted = false;
        // accepted is taken from the dialog's result after OK; a refused dialog is closed with
        // Cancel.
        m_script = [&](QDialog *d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("修改密码"));
            child<QLineEdit>(d, "edtOldPass")->setText(current);
            child<QLineEdit>(d, "edtNewPass")->setText(newPass);
            child<QLineEdit>(d, "edtConfirmPass")->setText(confirm);
            child<QPushButton>(d, "btnOK")->click();
            accepted = d->result() == QDialog::Accepted;
            // On a refusal, focus moves to the box at fault.
            if (!focus.isEmpty())
                QCOMPARE(d->focusWidget() ? d->focusWidget()->objectName() : QString(), focus);
            if (!accepted)
                child<QPushButton>(d, "btnCancel")->click();
        };
        m_main->BarItem("bbtnChangePass")->trigger();
        // Only the password dialog is shown modally, and its message has no icon and no title.
        QCOMPARE(m_shown, QStringList{"TfrmChangePass"});
        QCOMPARE(m_boxes->texts(), QStringList{message});
        QCOMPARE(m_boxes->boxes.first().icon, QMessageBox::NoIcon);
        QCOMPARE(m_boxes->boxes.first().title, QString());
        QCOMPARE(accepted, message == QStringLiteral("密码修改成功。"));
        // A refusal leaves the stored cipher as it was.
        if (!accepted)
            QCOMPARE(stored("0102"), storedBefore);
        // The login afterwards, with the password as typed and trimmed.
        QVERIFY(logsIn("0102", after));
        // The login trims what is typed, so blanks around the password still let the operator in.
        QVERIFY(logsIn("0102", " " + after + " "));
        // The old password no longer works, unless it is also the new one.
        if (after != before)
            QVERIFY(!logsIn("0102", before));
    }

    void wrongThenRightCurrentPassword()
    {
        // Operator 0103 has the empty password from init. The first OK, with a wrong current
        // password, leaves the dialog open; the second, with the empty one, saves.
        CurrentOperatorID = QStringLiteral("0103");
        TfrmChangePass dlg;
        int pressed = 0;
        m_script = [&pressed](QDialog *d) {
            child<QLineEdit>(d, "edtOldPass")->setText("wrong");
            child<QLineEdit>(d, "edtNewPass")->setText("neu");
            child<QLineEdit>(d, "edtConfirmPass")->setText("neu");
            child<QPushButton>(d, "btnOK")->click();
            ++pressed;
            QVERIFY(d->isVisible());
            child<QLineEdit>(d, "edtOldPass")->setText("");
            child<QPushButton>(d, "btnOK")->click();
            ++pressed;
        };
        // Execute returns the dialog's result, here Accepted.
        QCOMPARE(dlg.Execute(), int(QDialog::Accepted));
        QCOMPARE(pressed, 2);
        QCOMPARE(m_boxes->texts(), (QStringList{"当前密码输入不正确。", "密码修改成功。"}));
        QVERIFY(logsIn("0103", "neu"));
    }

    void databaseWithTheOldNarrowPasswordColumn()
    {
        // A database made before the column was widened holds 64 digits: the
        // dialog refuses what does not fit it instead of failing at the save.
        m_folder->exec("CREATE TABLE PUBOperatorOld (OperatorID VARCHAR(8) COLLATE NOCASE NOT NULL, "
                       "OperatorName VARCHAR(40), Pswd VARCHAR(64) COLLATE NOCASE CHECK (length(Pswd) <= 64), "
                       "IsAdmin VARCHAR(1), IsSysDefine VARCHAR(1), State VARCHAR(1), DeptID VARCHAR(20), "
                       "PRIMARY KEY (OperatorID))");
        // SQLite cannot change a column's type in place, so the rows are copied into the narrower
        // table, the old table is dropped and the new one renamed.
        m_folder->exec("INSERT INTO PUBOperatorOld SELECT OperatorID, OperatorName, Pswd, IsAdmin, IsSysDefine, "
                       "State, DeptID FROM PUBOperator");
        m_folder->exec("DROP TABLE PUBOperator");
        m_folder->exec("ALTER TABLE PUBOperatorOld RENAME TO PUBOperator");
        m_folder->exec("UPDATE PUBOperator SET Pswd = '" + EncryptPassword("old") + "' WHERE OperatorID = '0102'");
        CurrentOperatorID = QStringLiteral("0102");
        const QString before = stored("0102");
        // Under this column 33 bytes are refused with a limit of 32, and 32 bytes are saved: the
        // limit follows the stored column.
        for (const QString &newPass : {QString(33, 'x'), QString(32, 'x')}) {
            // Each pass starts with an empty recorder and a new dialog.
            m_boxes->clear();
            TfrmChangePass dlg;
            m_script = [&](QDialog *d) {
                child<QLineEdit>(d, "edtOldPass")->setText("old");
                child<QLineEdit>(d, "edtNewPass")->setText(newPass);
                child<QLineEdit>(d, "edtConfirmPass")->setText(newPass);
                child<QPushButton>(d, "btnOK")->click();
                if (d->result() != QDialog::Accepted)
                    child<QPushButton>(d, "btnCancel")->click();
            };
            dlg.Execute();
            if (newPass.size() == 33) {
                QCOMPARE(m_boxes->texts(), QStringList{"新密码太长，最多只能有32个字节（一个汉字占两个字节）。"});
                QCOMPARE(stored("0102"), before);
            } else {
                QCOMPARE(m_boxes->texts(), QStringList{"密码修改成功。"});
                QVERIFY(logsIn("0102", newPass));
            }
        }
    }

    // A vanished operator row gives an error message. A stored password that is not hexadecimal
    // text is refused with no message at all.
    void refusalsWithoutARowOrWithAnUnreadablePassword_data()
    {
        QTest::addColumn<QString>("operatorID");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("row deleted meanwhile")
            << "0199" << QStringList{"发生错误：无法在数据库中找到当前的操作员信息。"};
        QTest::newRow("stored password is not hexadecimal text") << "0102" << QStringList();
    }

    void refusalsWithoutARowOrWithAnUnreadablePassword()
    {
        QFETCH(QString, operatorID);
        QFETCH(QStringList, messages);
        // XYZ1 is not hexadecimal text, and it must still be stored unchanged after either
        // refusal.
        m_folder->exec("UPDATE PUBOperator SET Pswd = 'XYZ1' WHERE OperatorID = '0102'");
        CurrentOperatorID = operatorID;
        TfrmChangePass dlg;
        // ChangePassword is called directly on the shown dialog, without OK, and returns false on
        // both refusals.
        dlg.show();
        child<QLineEdit>(&dlg, "edtOldPass")->setText("");
        child<QLineEdit>(&dlg, "edtNewPass")->setText("neu");
        child<QLineEdit>(&dlg, "edtConfirmPass")->setText("neu");
        QVERIFY(!dlg.ChangePassword());
        QCOMPARE(m_boxes->texts(), messages);
        QCOMPARE(stored("0102"), QStringLiteral("XYZ1"));
    }

    // ---- the rules without a window ---------------------------------------

    void storeLogin_data()
    {
        // The login trims the typed password, also matches a stored cipher in lower case, and lets
        // an empty stored password open with an empty one. It refuses by AppError with these
        // messages.
        QTest::addColumn<QString>("stored");   // Pswd as stored
        QTest::addColumn<QString>("id");       // the ID as the dialog hands it over
        QTest::addColumn<QString>("password"); // as typed
        QTest::addColumn<QString>("refusal");  // empty: logged in as 0102 张三
        const QString pw = EncryptPassword(QStringLiteral("pw"));
        QTest::newRow("right") << pw << "0102" << "pw" << "";
        QTest::newRow("blanks around the password") << pw << "0102" << "  pw " << "";
        QTest::newRow("stored in lower case") << pw.toLower() << "0102" << "pw" << "";
        QTest::newRow("empty password") << "" << "0102" << "" << "";
        QTest::newRow("wrong password") << pw << "0102" << "pW" << "密码输入错误，请重新输入！";
        QTest::newRow("no such operator") << pw << "0999" << "pw" << "此操作员不存在！";
    }
    void storeLogin()
    {
        QFETCH(QString, stored);
        QFETCH(QString, id);
        QFETCH(QString, password);
        QFETCH(QString, refusal);
        m_folder->exec("UPDATE PUBOperator SET Pswd = '" + stored + "' WHERE OperatorID = '0102'");
        try {
            // If a refusal was expected but a login came back, the next compare fails.
            const TOperatorStore::LoggedIn op = TOperatorStore::login(id, password);
            QCOMPARE(refusal, QString());
            QCOMPARE(op.id, QStringLiteral("0102"));
            QCOMPARE(op.name, QStringLiteral("张三"));
        } catch (const AppError &e) {
            QCOMPARE(e.message(), refusal);
        }
    }

    // An operator goes with its memberships, a group with its memberships and
    // rights; a key not stored deletes nothing.
    void storeRemovesWithMemberships()
    {
        // removeGroup and removeOperator return false for a key not stored and true when they
        // delete, so removing the same operator twice gives true, then false.
        QVERIFY(!TOperatorStore::removeGroup(QStringLiteral("G009")));
        QVERIFY(TOperatorStore::removeGroup(QStringLiteral("G002")));
        QCOMPARE(m_folder->rows("SELECT GroupID, OperatorID FROM PUBOperVsGroup ORDER BY GroupID, OperatorID"),
                 (QList<QVariantList>{{"G001", "0001"}, {"G003", "0102"}}));
        // G002's rights went with the group, while G003's stayed.
        QCOMPARE(m_folder->rows("SELECT GroupID, MenuName FROM MainMenuRight ORDER BY GroupID"),
                 (QList<QVariantList>{{"G003", "bbtnKuCun"}}));
        QVERIFY(TOperatorStore::removeOperator(QStringLiteral("0102")));
        QVERIFY(!TOperatorStore::removeOperator(QStringLiteral("0102")));
        QCOMPARE(m_folder->rows("SELECT GroupID, OperatorID FROM PUBOperVsGroup ORDER BY GroupID"),
                 (QList<QVariantList>{{"G001", "0001"}}));
        QCOMPARE(m_folder->value("SELECT count(*) FROM PUBOperator WHERE OperatorID = '0102'").toInt(), 0);
        // Removing an operator leaves the rights rows alone: one is left.
        QCOMPARE(m_folder->value("SELECT count(*) FROM MainMenuRight").toInt(), 1);
    }

    void storeGroupID_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("digits") << "5" << "G5" << "";
        QTest::newRow("lower-case g") << "g5" << "G5" << "";
        QTest::newRow("blanks after G trimmed") << "G5 " << "G5" << "";
        QTest::newRow("leading blank kept") << " 5" << "G 5" << "";
        QTest::newRow("eight with the prefix") << "1234567" << "G1234567" << "";
        QTest::newRow("nine with the prefix") << "12345678" << "G12345678" << "组编号加上前缀G后不能超过8个字符!";
    }
    void storeGroupID()
    {
        QFETCH(QString, typed);
        QFETCH(QString, id);
        QFETCH(QString, refusal);
        // newGroupID builds the key from what is typed, and groupIDRefusal checks it against the
        // limit of 8: G1234567 passes, G12345678 is refused.
        QCOMPARE(TOperatorStore::newGroupID(typed), id);
        QCOMPARE(TOperatorStore::groupIDRefusal(id, 8), refusal);
    }

    // A new operator with the values a new one gets; memberships added before
    // its ID was typed carry that ID; a duplicate ID writes nothing.
    void storeSavesOperator()
    {
        // operatorRefusal refuses an ID of blanks and an empty name, and gives an empty text when
        // both are fine.
        QCOMPARE(TOperatorStore::operatorRefusal(QStringLiteral("  "), QStringLiteral("王五")),
                 QStringLiteral("用户编码不能为空!"));
        QCOMPARE(TOperatorStore::operatorRefusal(QStringLiteral("0104"), QString()), QStringLiteral("用户名称不能为空!"));
        QCOMPARE(TOperatorStore::operatorRefusal(QStringLiteral("0104"), QStringLiteral("王五")), QString());
        // 0104 is saved, while 0102 is taken and must throw. Each pass builds its own datasets.
        for (const char *id : {"0104", "0102"}) {
            ClientDataSet row, groups, members;
            TOperatorStore::readOperator(QString(), TEditMode::New, &row);
            // A new operator has three groups to join and no memberships yet.
            TOperatorStore::readGroupsToJoin(QString(), &groups);
            QCOMPARE(groups.recordCount(), 3);
            TOperatorStore::readMemberships(QString(), TEditMode::New, &members);
            QCOMPARE(members.recordCount(), 0);
            members.append();
            members.fieldByName("GROUPID")->setValue(QStringLiteral("G002"));
            // A membership added before the ID is known carries an empty operator ID, and the save
            // gives it the operator's ID.
            members.fieldByName("OPERATORID")->setValue(QString());
            members.post();
            row.edit();
            row.fieldByName("OperatorID")->setValue(QString::fromLatin1(id));
            row.fieldByName("OperatorName")->setValue(QStringLiteral("王五"));
            row.post();
            if (qstrcmp(id, "0102") == 0) {
                QVERIFY_THROWS_EXCEPTION(AppError, TOperatorStore::saveOperator(&row, &members));
                continue;
            }
            TOperatorStore::saveOperator(&row, &members);
        }
        QCOMPARE(m_folder->rows("SELECT OperatorID, OperatorName, Pswd, IsAdmin, IsSysDefine, State FROM PUBOperator "
                                "WHERE OperatorName = '王五'"),
                 (QList<QVariantList>{{"0104", "王五", "", "0", "0", "1"}}));
        QCOMPARE(m_folder->rows("SELECT GroupID FROM PUBOperVsGroup WHERE OperatorID = '0104'"),
                 (QList<QVariantList>{{"G002"}}));
        // Five memberships: the four from before and the one for 0104. The refused 0102 added
        // none.
        QCOMPARE(m_folder->value("SELECT count(*) FROM PUBOperVsGroup").toInt(), 5);
        try {
            ClientDataSet row, members;
            TOperatorStore::readOperator(QString(), TEditMode::New, &row);
            TOperatorStore::readMemberships(QString(), TEditMode::New, &members);
            row.edit();
            row.fieldByName("OperatorID")->setValue(QStringLiteral("0103"));
            row.fieldByName("OperatorName")->setValue(QStringLiteral("又一个"));
            row.post();
            TOperatorStore::saveOperator(&row, &members);
            QFAIL("a duplicate ID was saved");
        } catch (const AppError &e) {
            // A duplicate ID is reported by an AppError starting with this line and a CR LF.
            QVERIFY2(e.message().startsWith(QStringLiteral("可能是用户编号重复!\r\n")), qPrintable(e.message()));
        }
    }

    // A group is saved with its members, then one rights row a mark; the
    // stored marks are found whatever their letter case.
    void storeSavesGroupAndRights()
    {
        ClientDataSet group, rights, operators, members;
        // readGroup fills the group row and its rights rows. storedRight finds a stored name in
        // any letter case and gives 0 for a name not stored.
        TOperatorStore::readGroup(QStringLiteral("G002"), TEditMode::Edit, &group, &rights);
        QCOMPARE(TOperatorStore::storedRight(&rights, QStringLiteral("BBTNSYSTEM")), 1);
        QCOMPARE(TOperatorStore::storedRight(&rights, QStringLiteral("bbtnKuCun")), 0);
        // Only 0001 is not yet in G002, so it alone can be added; G002 has two members.
        TOperatorStore::readOperatorsToAdd(QStringLiteral("G002"), &operators);
        QCOMPARE(operators.recordCount(), 1); // 0001
        TOperatorStore::readMembers(QStringLiteral("G002"), &members);
        QCOMPARE(members.recordCount(), 2);
        QVERIFY(members.locate(QStringLiteral("OPERATORID"), QStringLiteral("0103")));
        members.remove();
        // G002's rights rows become exactly the marks handed in, so bbtnOperator, not among them,
        // is gone.
        TOperatorStore::saveGroup(&group, &members, &rights,
                                  {{QStringLiteral("bbtnSystem"), 0}, {QStringLiteral("bbtnKuCun"), 1}});
        QCOMPARE(m_folder->rows("SELECT OperatorID FROM PUBOperVsGroup WHERE GroupID = 'G002'"),
                 (QList<QVariantList>{{"0102"}}));
        QCOMPARE(m_folder->rows("SELECT MenuName, RightLevel FROM MainMenuRight WHERE GroupID = 'G002' ORDER BY MenuName"),
                 (QList<QVariantList>{{"bbtnKuCun", 1}, {"bbtnSystem", 0}}));
    }

    // Each row's outcome comes with its message, and only Changed stores the new password.
    void storePasswordChange_data()
    {
        using O = TOperatorStore::PasswordOutcome;
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("newPass");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("message");
        QTest::newRow("changed") << "old" << "new" << "new" << int(O::Changed) << "密码修改成功。";
        QTest::newRow("not confirmed") << "old" << "new" << "NEW" << int(O::NotConfirmed) << "输入的两个新密码不一致。";
        QTest::newRow("wrong current") << "Old" << "new" << "new" << int(O::WrongCurrent) << "当前密码输入不正确。";
        QTest::newRow("too long") << "old" << QString(65, 'x') << QString(65, 'x') << int(O::TooLong)
                                  << "新密码太长，最多只能有64个字节（一个汉字占两个字节）。";
    }
    void storePasswordChange()
    {
        QFETCH(QString, current);
        QFETCH(QString, newPass);
        QFETCH(QString, confirm);
        QFETCH(int, outcome);
        QFETCH(QString, message);
        m_folder->exec("UPDATE PUBOperator SET Pswd = '" + EncryptPassword("old") + "' WHERE OperatorID = '0102'");
        const TOperatorStore::PasswordChange change =
            TOperatorStore::changePassword(QStringLiteral("0102"), current, newPass, confirm);
        QCOMPARE(int(change.outcome), outcome);
        QCOMPARE(change.message, message);
        // The stored cipher is that of the new password only for Changed; otherwise it is still
        // the old one's.
        QCOMPARE(stored("0102"), EncryptPassword(outcome == int(TOperatorStore::PasswordOutcome::Changed) ? "new" : "old"));
        const TOperatorStore::PasswordChange nobody =
            TOperatorStore::changePassword(QStringLiteral("0999"), current, newPass, newPass);
        // For an operator that does not exist, the missing row is reported in place of the
        // too-long and wrong-current refusals. The not-confirmed row is not checked.
        if (outcome != int(TOperatorStore::PasswordOutcome::NotConfirmed))
            QCOMPARE(nobody.message, QStringLiteral("发生错误：无法在数据库中找到当前的操作员信息。"));
    }
};

QTEST_MAIN(TestOperators)
#include "tst_operators.moc"
