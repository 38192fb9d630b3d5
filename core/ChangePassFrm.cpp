/*
 * A modal dialog that changes the logged-in operator's password. Execute shows it, and OK runs
 * ChangePassword, which passes the three boxes to TOperatorStore::changePassword. The dialog
 * closes as Accepted only when the outcome is Changed. Otherwise any message the store returned is
 * shown, and the dialog stays open with the focus on the box the outcome points at.
 */
#include "core/ChangePassFrm.h"
#include "ui_ChangePassFrm.h"

#include "core/OperatorStore.h"
#include "core/uPubVar.h"
#include "system/windowfactory.h"
#include "ui/modal.h"
#include "ui/msgbox.h"
#include "ui/marginpicture.h"

#include <QLinearGradient>
#include <QPainter>
#include <memory>

QX_REGISTER_WINDOW(TfrmChangePass)

namespace {

// The picture on the left: a key on the login dialog's blue.
QPixmap keyPicture(const QSize &size)
{
    // A ring and a shaft with two teeth, drawn over marginPicture's background. For a 100×200
    // size: cx=50, cy=76, r=17 and pen width 7.65. The shaft runs from 93 down to 170, and the
    // teeth start at 164.9 (reaching 63.6) and at 151.3 (reaching 60.2).
    QPixmap pm = marginPicture(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal cx = size.width() / 2.0, cy = size.height() * 0.38, r = size.width() * 0.17;
    p.setPen(QPen(QColor(0xf5, 0xd0, 0x4c), r * 0.45, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(cx, cy), r, r);
    const qreal top = cy + r, bottom = size.height() * 0.85;
    p.drawLine(QPointF(cx, top), QPointF(cx, bottom));
    p.drawLine(QPointF(cx, bottom - r * 0.3), QPointF(cx + r * 0.8, bottom - r * 0.3));
    p.drawLine(QPointF(cx, bottom - r * 1.1), QPointF(cx + r * 0.6, bottom - r * 1.1));
    return pm;
}

} // namespace

TfrmChangePass::TfrmChangePass(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , ui(std::make_unique<Ui::TfrmChangePass>())
{
    ui->setupUi(this);
    // The picture is drawn at the label's minimum size from the form, so its proportions follow
    // that size.
    ui->Image1->setPixmap(keyPicture(ui->Image1->minimumSize()));
    connect(ui->btnOK, &QPushButton::clicked, this, &TfrmChangePass::btnOKClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &TfrmChangePass::btnCancelClick);
}

TfrmChangePass::~TfrmChangePass() = default;

int TfrmChangePass::Execute() { return Modal::exec(this); }

void TfrmChangePass::btnOKClick()
{
    // On any outcome but Changed, the dialog stays open for another try.
    if (ChangePassword())
        accept();
}

void TfrmChangePass::btnCancelClick() { reject(); }

bool TfrmChangePass::ChangePassword()
{
    using Outcome = TOperatorStore::PasswordOutcome;
    const TOperatorStore::PasswordChange change = TOperatorStore::changePassword(
        CurrentOperatorID, ui->edtOldPass->text(), ui->edtNewPass->text(), ui->edtConfirmPass->text());
    // The message is shown before the switch, so even a Changed outcome shows its message when the
    // store gives one.
    if (!change.message.isEmpty())
        MsgBox::plain(this, change.message);
    switch (change.outcome) {
    case Outcome::Changed:
        return true;
    case Outcome::NotConfirmed:
        ui->edtConfirmPass->setFocus();
        break;
    case Outcome::Unstorable:
    case Outcome::TooLong:
        ui->edtNewPass->setFocus();
        break;
    case Outcome::WrongCurrent:
        ui->edtOldPass->setFocus();
        break;
    // Neither of these outcomes points at a box, so the focus stays where it was.
    case Outcome::NoOperator:
    case Outcome::Failed:
        break;
    }
    return false;
}

#include "moc_ChangePassFrm.cpp"
