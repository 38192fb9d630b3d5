#pragma once
// Base of every window that opens inside the main window.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include <QMdiArea>
#include <QMdiSubWindow>

class QCloseEvent;

// The save question's answer handlers: Sender and a flag the handler may set to
// false to keep the window open.
using TExitSaveEvent = std::function<void(QObject *Sender, bool &bCanClose)>;
using TNotifyEvent = std::function<void(QObject *Sender)>;

// A caption-less child window of the main window's child-window area. It frees
// itself when closed, carries the window key under which the main window finds
// it again, keeps a Modified state with a change event, and asks whether to save
// before a modified window that asks for it is closed.
//
// Construction is two-phase: the C++ constructor builds the layout (a subclass
// sets up its form there), then Create(key) runs the creation step FormCreate
// (virtual; a subclass's override runs and calls the inherited one) and the
// remaining steps. Use construct<T>() or the window factory; never show a
// TfrmBase that has not been created.
class TfrmBase : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmBase(QWidget *owner = nullptr);
    ~TfrmBase() override;

    // Second phase of the keyed construction, in this order:
    // 1. the creation step FormCreate (an exception it raises is shown in the
    //    standard error box and the window still opens; a DbUnavailable met while
    //    reading is raised instead, naming the window as not opened, and the
    //    window deletes itself later); the window joins its owner's child-window
    //    area and is shown;
    // 2. SetModified(false);
    // 3. fitted to the child-window area's client rectangle;
    // 4. FormKey := formKey.
    void Create(const QString &formKey);
    // Second phase of the owner-only construction: only step 1 runs; the window
    // keeps an empty key and is not fitted.
    void CreateOwnerOnly();

    // Constructs a descendant and runs its keyed creation.
    template <class T>
    static T *construct(QWidget *owner, const QString &formKey)
    {
        auto *w = new T(owner);
        w->Create(formKey);
        return w;
    }

    // Published events.
    TExitSaveEvent OnExitNoSave;
    TExitSaveEvent OnExitSave;
    TNotifyEvent OnModifiedChanged;

    bool Modified() const { return m_modified; }
    // Stores the value and calls DoModifiedChanged only when it differs.
    void SetModified(bool value);
    QString FormKey() const { return m_formKey; }
    // The main window stores the key once more after construction.
    void SetFormKey(const QString &key) { m_formKey = key; }
    bool AskOnClose() const { return m_askOnClose; }
    void SetAskOnClose(bool value) { m_askOnClose = value; }

    // Runs the close query without closing: true when the data may be left (not
    // modified, not asking, or Yes/No and the handlers allowed it), false on
    // Cancel or when a handler refused. Exceptions of the handlers reach the caller.
    bool QuerySave();

    // Virtual operations, in this order.
    virtual void DoModifiedChanged();
    // Refreshes state and buttons from the data; the base clears Modified.
    // Descendants call the inherited one first, then recompute Modified.
    virtual void UpdateControls();
    virtual void DoExitSave(bool &bCanClose);
    virtual void DoExitNoSave(bool &bCanClose);

    // The child-window area the window lives in and its frame (nullptr when the
    // window was created without a frame).
    QMdiArea *mdiArea() const { return m_area; }
    QMdiSubWindow *subWindow() const { return m_sub; }
    // Places the window at the area's client rectangle without activating it or
    // changing the stacking order.
    void FitToClientArea();
    // True from the moment the window agreed to close until it is destroyed.
    bool isClosing() const { return m_closing; }
    QWidget *owner() const { return m_owner; }

    // The child-window area of a frame: the frame itself, or the area it holds.
    static QMdiArea *findArea(QWidget *frame);

protected:
    // The creation step. The base clears Modified; descendants call it first
    // (or, for the list bases, after setting their strings).
    virtual void FormCreate();
    // Runs after the window agreed to close, before it is freed.
    virtual void FormClose();

    void closeEvent(QCloseEvent *event) override;

private:
    // The close query: asks the save question when Modified and AskOnClose.
    bool FormCloseQuery();
    void createStep();

    QPointer<QWidget> m_owner;
    QPointer<QMdiArea> m_area;
    QPointer<QMdiSubWindow> m_sub;
    QString m_formKey;
    bool m_modified = false;
    bool m_askOnClose = false;
    bool m_closing = false;
};
