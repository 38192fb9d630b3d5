// The child-window base: two-phase construction, fitting, the close question and
// the window factory.
#include "core/BaseFrm.h"
#include "core/PubConstant.h"
#include "system/apperror.h"
#include "support/testfixture.h"
#include "system/windowfactory.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QtTest>

namespace {

// What a descendant's creation step sees.
struct Seen
{
    // Set by FormCreate, so it stays false for a window whose construction ran but whose creation
    // step did not.
    bool ran = false;
    // Starts as a marker rather than empty, so reading an empty key during FormCreate can be told
    // apart from never reading it.
    QString keyDuringCreate = QStringLiteral("unset");
    bool fittedDuringCreate = false;
};

// A form that records what its creation step observes, and can be told to mark itself modified or
// to throw from that step.
class TProbeFrm : public TfrmBase
{
public:
    explicit TProbeFrm(QWidget *owner) : TfrmBase(owner) { setWindowTitle(QStringLiteral("探针")); }
    Seen seen;
    bool raiseInCreate = false;
    bool modifyInCreate = false;
    // Counted only by the handler FormCreate installs, so changes before FormCreate ran are never
    // counted.
    int modifiedEvents = 0;

protected:
    // Calls the base step first and then snapshots the key and the sub-window, showing what is
    // already set when a descendant's own step runs.
    void FormCreate() override
    {
        TfrmBase::FormCreate();
        seen.ran = true;
        seen.keyDuringCreate = FormKey();
        seen.fittedDuringCreate = subWindow() != nullptr;
        // Installed before the optional SetModified below, so that change is event one; clearing
        // it after the step is event two.
        OnModifiedChanged = [this](QObject *) { ++modifiedEvents; };
        if (modifyInCreate)
            SetModified(true);
        // Thrown after the modification, so a test can check both that the failure is reported and
        // that later creation steps still run.
        if (raiseInCreate)
            throw AppError(QStringLiteral("创建失败"));
    }
};

class TRaisingCtorFrm : public TfrmBase
{
public:
    // Fails inside the first phase, before any creation step, to show the factory lets the
    // exception out.
    explicit TRaisingCtorFrm(QWidget *owner) : TfrmBase(owner) { throw AppError(QStringLiteral("构造失败")); }
};

// Each test builds its own main window and MDI area, so sub-window counts start at zero.
struct Frame : MdiFrame
{
    Frame() : MdiFrame(QSize(800, 600)) {}
};

} // namespace

class TestBaseFrm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keyedCreationRunsTheStepsInOrder();
    void ownerOnlyCreationKeepsNoKeyAndIsNotFitted();
    void creationStepFailureIsShownAndTheWindowOpens();
    void setModifiedFiresOnlyOnChange();
    void closeQuestion_data();
    void closeQuestion();
    void failedSaveKeepsAskingUntilSaved();
    void raisingSaveHandlerKeepsTheWindow();
    void querySaveDoesNotClose_data();
    void querySaveDoesNotClose();
    void factoryConstructsByNameWithoutRegardToCase();
    void factoryPassesConstructorFailures();
};

// Create(key) runs FormCreate while the key is still empty and before fitting. It then clears
// Modified, sets the key, and fits a frameless sub-window to the whole viewport.
void TestBaseFrm::keyedCreationRunsTheStepsInOrder()
{
    Frame f;
    auto *w = new TProbeFrm(&f.window);
    w->modifyInCreate = true;
    w->Create(QStringLiteral("TProbeFrm"));

    QVERIFY(w->seen.ran);
    QCOMPARE(w->seen.keyDuringCreate, QString());
    QVERIFY(!w->seen.fittedDuringCreate);
    // The Modified state the creation step left is cleared, with its event.
    QVERIFY(!w->Modified());
    QCOMPARE(w->modifiedEvents, 2);
    QCOMPARE(w->FormKey(), QStringLiteral("TProbeFrm"));

    QMdiSubWindow *sub = w->subWindow();
    QVERIFY(sub);
    QCOMPARE(f.area->subWindowList().size(), 1);
    QVERIFY(sub->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(w->isVisible());
    QCOMPARE(sub->geometry(), f.area->viewport()->rect());
}

// Without a key, the window still gets a sub-window and runs FormCreate, but keeps its Modified
// flag and is not stretched over the viewport.
void TestBaseFrm::ownerOnlyCreationKeepsNoKeyAndIsNotFitted()
{
    Frame f;
    auto *w = new TProbeFrm(&f.window);
    w->modifyInCreate = true;
    w->CreateOwnerOnly();
    QVERIFY(w->seen.ran);
    QVERIFY(w->subWindow());
    QCOMPARE(w->FormKey(), QString());
    QVERIFY(w->Modified()); // step 2 did not run
    QVERIFY(w->subWindow()->geometry() != f.area->viewport()->rect());
}

// A creation step that throws is reported as one critical box with the exception text. Creation
// then goes on: the window ends up visible, keyed and fitted.
void TestBaseFrm::creationStepFailureIsShownAndTheWindowOpens()
{
    MsgBoxRecorder boxes;
    Frame f;
    auto *w = new TProbeFrm(&f.window);
    w->raiseInCreate = true;
    w->Create(QStringLiteral("TProbeFrm"));
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("创建失败")});
    QCOMPARE(boxes.boxes.first().icon, QMessageBox::Critical);
    QVERIFY(w->isVisible());
    QCOMPARE(w->FormKey(), QStringLiteral("TProbeFrm"));
    QCOMPARE(w->subWindow()->geometry(), f.area->viewport()->rect());
}

void TestBaseFrm::setModifiedFiresOnlyOnChange()
{
    Frame f;
    // construct<> runs both phases with key "k". The counter is reset because creation itself
    // fires events.
    auto *w = TfrmBase::construct<TProbeFrm>(&f.window, QStringLiteral("k"));
    w->modifiedEvents = 0;
    // Already false, so no event fires; repeating true below likewise fires only once.
    w->SetModified(false);
    QCOMPARE(w->modifiedEvents, 0);
    w->SetModified(true);
    w->SetModified(true);
    QCOMPARE(w->modifiedEvents, 1);
    // The base UpdateControls clears it.
    w->UpdateControls();
    QVERIFY(!w->Modified());
    QCOMPARE(w->modifiedEvents, 2);
}

void TestBaseFrm::closeQuestion_data()
{
    // The answer is carried as int and cast back to a StandardButton. "handlers" is the
    // concatenated names of the exit handlers that ran.
    QTest::addColumn<bool>("modified");
    QTest::addColumn<bool>("ask");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saveLetsGo");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("handlers");
    QTest::addColumn<bool>("modifiedAfter");

    const int yes = QMessageBox::Yes, no = QMessageBox::No, cancel = QMessageBox::Cancel;
    QTest::newRow("unmodified") << false << true << yes << true << false << true << "" << false;
    // With asking off, close goes ahead without a box or handler even though the edits are
    // unsaved.
    QTest::newRow("modified, not asking: edits dropped") << true << false << yes << true << false << true << "" << true;
    QTest::newRow("cancel keeps window and edits") << true << true << cancel << true << true << false << "" << true;
    QTest::newRow("yes, saved") << true << true << yes << true << true << true << "save" << false;
    // The save handler vetoes by leaving canClose false, so the window and its Modified flag both
    // stay.
    QTest::newRow("yes, save refused") << true << true << yes << false << true << false << "save" << true;
    QTest::newRow("no") << true << true << no << true << true << true << "nosave" << false;
}

void TestBaseFrm::closeQuestion()
{
    QFETCH(bool, modified);
    QFETCH(bool, ask);
    QFETCH(int, answer);
    QFETCH(bool, saveLetsGo);
    QFETCH(bool, asked);
    QFETCH(bool, closed);
    QFETCH(QString, handlers);
    QFETCH(bool, modifiedAfter);

    MsgBoxRecorder boxes;
    boxes.answer(static_cast<QMessageBox::StandardButton>(answer));
    Frame f;
    // QPointer becomes null once the closed window is deleted, which is checked after settle().
    QPointer<TProbeFrm> w = TfrmBase::construct<TProbeFrm>(&f.window, QStringLiteral("TProbeFrm"));
    QString called;
    // Captures by reference because close() calls the handler synchronously, before the checks
    // below.
    w->OnExitSave = [&](QObject *sender, bool &canClose) {
        QCOMPARE(sender, w.data());
        called += QStringLiteral("save");
        canClose = saveLetsGo;
    };
    w->OnExitNoSave = [&](QObject *, bool &) { called += QStringLiteral("nosave"); };
    w->SetAskOnClose(ask);
    w->SetModified(modified);
    // Reset so the check below shows that a refused close leaves Modified untouched, firing no
    // event.
    w->modifiedEvents = 0;

    const bool result = w->close();
    QCOMPARE(result, closed);
    // Exactly one question box when asking applies, with text, title, icon and the three buttons
    // as listed.
    QCOMPARE(boxes.boxes.size(), asked ? 1 : 0);
    if (asked) {
        const MsgBox::Request &r = boxes.boxes.first();
        QCOMPARE(r.text, QStringLiteral("数据已经修改，是否要保存?"));
        QCOMPARE(r.title, QStringLiteral("提示"));
        QCOMPARE(r.icon, QMessageBox::Question);
        QCOMPARE(r.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    }
    QCOMPARE(called, handlers);
    if (!closed) {
        QCOMPARE(w->Modified(), modifiedAfter);
        QCOMPARE(w->modifiedEvents, 0);
        QVERIFY(w->isVisible());
    }
    // Deletion of a closed window happens after close() returns, so the pointer and sub-window
    // list are checked only after settling.
    settle();
    QCOMPARE(w.isNull(), closed);
    QCOMPARE(f.area->subWindowList().size(), closed ? 0 : 1);
}

// A refused save must not clear Modified. Otherwise the second close would skip the question and
// drop the edits; two boxes prove it asked again.
void TestBaseFrm::failedSaveKeepsAskingUntilSaved()
{
    MsgBoxRecorder boxes;
    Frame f;
    QPointer<TProbeFrm> w = TfrmBase::construct<TProbeFrm>(&f.window, QStringLiteral("TProbeFrm"));
    bool saveWorks = false;
    w->OnExitSave = [&](QObject *, bool &canClose) { canClose = saveWorks; };
    w->SetAskOnClose(true);
    w->SetModified(true);

    boxes.answer(QMessageBox::Yes);
    QVERIFY(!w->close());
    // Closing again must ask again: the edits are still unsaved.
    boxes.answer(QMessageBox::Yes);
    saveWorks = true;
    QVERIFY(w->close());
    QCOMPARE(boxes.boxes.size(), 2);
    settle();
    QVERIFY(w.isNull());
}

// Closing through the sub-window reaches the form's close question too.
void TestBaseFrm::raisingSaveHandlerKeepsTheWindow()
{
    MsgBoxRecorder boxes;
    boxes.answer(QMessageBox::Yes);
    Frame f;
    QPointer<TProbeFrm> w = TfrmBase::construct<TProbeFrm>(&f.window, QStringLiteral("TProbeFrm"));
    // Throws instead of setting canClose. The text becomes a second message box, and the close is
    // refused.
    w->OnExitSave = [](QObject *, bool &) { throw AppError(QStringLiteral("字段值不能为空！,不能保存!")); };
    w->SetAskOnClose(true);
    w->SetModified(true);
    QVERIFY(!w->subWindow()->close());
    QCOMPARE(boxes.texts(), (QStringList{QStringLiteral("数据已经修改，是否要保存?"), QStringLiteral("字段值不能为空！,不能保存!")}));
    settle();
    QVERIFY(!w.isNull());
    // The failed save left the edits marked as unsaved.
    QVERIFY(w->Modified());
    QCOMPARE(f.area->subWindowList().size(), 1);
}

// Yes and No both allow leaving and clear Modified; only Cancel returns false and keeps the edits.
void TestBaseFrm::querySaveDoesNotClose_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("modifiedAfter");
    QTest::newRow("yes") << int(QMessageBox::Yes) << true << false;
    QTest::newRow("no") << int(QMessageBox::No) << true << false;
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << false << true;
}

// QuerySave asks the same question as closing but never closes; the window survives every answer.
void TestBaseFrm::querySaveDoesNotClose()
{
    QFETCH(int, answer);
    QFETCH(bool, result);
    QFETCH(bool, modifiedAfter);
    MsgBoxRecorder boxes;
    boxes.answer(static_cast<QMessageBox::StandardButton>(answer));
    Frame f;
    QPointer<TProbeFrm> w = TfrmBase::construct<TProbeFrm>(&f.window, QStringLiteral("TProbeFrm"));
    w->SetAskOnClose(true);
    w->SetModified(true);
    QCOMPARE(w->QuerySave(), result);
    QCOMPARE(w->Modified(), modifiedAfter);
    settle();
    QVERIFY(!w.isNull());
    QVERIFY(w->isVisible());
}

// The registry is shared by all tests, so each registration here is removed at the end.
void TestBaseFrm::factoryConstructsByNameWithoutRegardToCase()
{
    WindowFactory::registerClass(QStringLiteral("TProbeFrm"),
                                 [](QWidget *owner) -> QWidget * { return new TProbeFrm(owner); });
    // Lookup ignores case, while classNames keeps the spelling used at registration.
    QVERIFY(WindowFactory::isRegistered(QStringLiteral("tprobefrm")));
    QVERIFY(WindowFactory::classNames().contains(QStringLiteral("TProbeFrm")));
    QVERIFY(!WindowFactory::isRegistered(QStringLiteral("TfrmNoSuchWindow")));
    // An unknown name yields null rather than throwing.
    QCOMPARE(WindowFactory::construct(QStringLiteral("TfrmNoSuchWindow"), nullptr), nullptr);

    Frame f;
    // The factory runs only the constructor, so FormCreate has not run and the window is hidden.
    // The caller owns the result and deletes it.
    QWidget *w = WindowFactory::construct(QStringLiteral("TPROBEFRM"), &f.window);
    auto *probe = dynamic_cast<TProbeFrm *>(w);
    QVERIFY(probe);
    // Only the first phase ran.
    QVERIFY(!probe->seen.ran);
    QVERIFY(!probe->isVisible());
    delete w;
    WindowFactory::unregisterClass(QStringLiteral("TProbeFrm"));
    QVERIFY(!WindowFactory::isRegistered(QStringLiteral("TProbeFrm")));
}

void TestBaseFrm::factoryPassesConstructorFailures()
{
    WindowFactory::registerClass(QStringLiteral("TRaisingCtorFrm"),
                                 [](QWidget *owner) -> QWidget * { return new TRaisingCtorFrm(owner); });
    // The constructor's AppError propagates out of construct unchanged. A throw here would skip
    // the unregister below.
    QVERIFY_THROWS_EXCEPTION(AppError, WindowFactory::construct(QStringLiteral("TRaisingCtorFrm"), nullptr));
    WindowFactory::unregisterClass(QStringLiteral("TRaisingCtorFrm"));
}

QTEST_MAIN(TestBaseFrm)
#include "tst_basefrm.moc"
