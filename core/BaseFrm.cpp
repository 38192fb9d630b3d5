#include "core/BaseFrm.h"

#include "core/PubConstant.h"
#include "db/dberror.h"
#include "ui/application.h"
#include "ui/msgbox.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <optional>

TfrmBase::TfrmBase(QWidget *owner) : QWidget(nullptr), m_owner(owner) {}

TfrmBase::~TfrmBase() = default;

QMdiArea *TfrmBase::findArea(QWidget *frame)
{
    if (!frame)
        return nullptr;
    if (auto *area = qobject_cast<QMdiArea *>(frame))
        return area;
    if (auto *area = frame->findChild<QMdiArea *>(QStringLiteral("MDIClient")))
        return area;
    return frame->findChild<QMdiArea *>();
}

void TfrmBase::createStep()
{
    // The creation step runs inside the construction; its failure is shown and
    // the window opens all the same. A window whose data the database would not
    // give (another program holds it, the file is damaged...) does not open
    // empty: the construction raises that, with the window named as not opened.
    std::optional<DbUnavailable> notRead;
    ErrorBox::guard([&] {
        try {
            FormCreate();
        } catch (const DbUnavailable &e) {
            if (!e.whileReading())
                throw;
            notRead = e.withNotDone(QStringLiteral("窗口“%1”未能打开。").arg(windowTitle()));
        }
    });
    if (notRead) {
        deleteLater();
        throw *notRead;
    }

    m_area = findArea(m_owner);
    if (m_area) {
        m_sub = m_area->addSubWindow(this, Qt::FramelessWindowHint);
        m_sub->setAttribute(Qt::WA_DeleteOnClose);
        m_sub->setSystemMenu(nullptr);
        m_sub->setOption(QMdiSubWindow::RubberBandResize, false);
        m_sub->setOption(QMdiSubWindow::RubberBandMove, false);
    } else {
        // No frame: a window of its own, freed with its owner.
        if (m_owner)
            setParent(m_owner, Qt::Window);
        setAttribute(Qt::WA_DeleteOnClose);
    }
    show();
}

void TfrmBase::Create(const QString &formKey)
{
    createStep();
    SetModified(false);
    if (m_area)
        FitToClientArea();
    if (m_area)
        m_formKey = formKey;
}

void TfrmBase::CreateOwnerOnly() { createStep(); }

void TfrmBase::FitToClientArea()
{
    if (!m_area || !m_sub)
        return;
    const QRect r = m_area->viewport()->rect();
    if (m_sub->geometry() != r)
        m_sub->setGeometry(r);
}

void TfrmBase::SetModified(bool value)
{
    if (m_modified == value)
        return;
    m_modified = value;
    DoModifiedChanged();
}

void TfrmBase::DoModifiedChanged()
{
    if (OnModifiedChanged)
        OnModifiedChanged(this);
}

void TfrmBase::UpdateControls() { SetModified(false); }

void TfrmBase::DoExitSave(bool &bCanClose)
{
    if (OnExitSave)
        OnExitSave(this, bCanClose);
}

void TfrmBase::DoExitNoSave(bool &bCanClose)
{
    if (OnExitNoSave)
        OnExitNoSave(this, bCanClose);
}

void TfrmBase::FormCreate() { SetModified(false); }

void TfrmBase::FormClose() {}

bool TfrmBase::FormCloseQuery()
{
    if (!m_modified || !m_askOnClose)
        return true;
    const auto answer = MsgBox::show(this, {QMessageBox::Question, MsgTitleHint, MsgDataModified,
                                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                            QMessageBox::Yes});
    bool canClose = true;
    switch (answer) {
    case QMessageBox::Yes:
        DoExitSave(canClose);
        // The edits count as kept only when the save let the window go; a save
        // that refused leaves them marked, so the next close asks again.
        if (canClose)
            m_modified = false;
        return canClose;
    case QMessageBox::No:
        DoExitNoSave(canClose);
        m_modified = false;
        return canClose;
    default:
        return false;
    }
}

bool TfrmBase::QuerySave() { return FormCloseQuery(); }

void TfrmBase::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    bool canClose = false;
    if (!ErrorBox::guard([&] { canClose = FormCloseQuery(); }) || !canClose) {
        event->ignore();
        return;
    }
    m_closing = true;
    event->accept();
    ErrorBox::guard([this] { FormClose(); });
    // The frame goes with the window; it frees both.
    if (m_sub)
        m_sub->close();
}
