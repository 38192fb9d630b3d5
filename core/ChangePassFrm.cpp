#include "core/ChangePassFrm.h"
#include "ui_ChangePassFrm.h"

#include "core/EncodePsw.h"
#include "core/dmConnection.h"
#include "core/uPubVar.h"
#include "dataset/clientdataset.h"
#include "db/sqldialect.h"
#include "system/windowfactory.h"
#include "ui/modal.h"
#include "ui/msgbox.h"
#include "ui/marginpicture.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <memory>

QX_REGISTER_WINDOW(TfrmChangePass)

namespace {

// The picture on the left: a key on the login dialog's blue.
QPixmap keyPicture(const QSize &size)
{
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

// The first character of a password that the stored cipher's code page cannot
// hold (it would be stored as "?", making two passwords one); empty when all fit.
QString unstorableCharacter(const QString &password)
{
    for (qsizetype i = 0; i < password.size();) {
        const qsizetype len = password.at(i).isHighSurrogate() && i + 1 < password.size() ? 2 : 1;
        const QString ch = password.mid(i, len);
        if (AnsiToText(TextToAnsi(ch)) != ch)
            return ch;
        i += len;
    }
    return {};
}

} // namespace

TfrmChangePass::TfrmChangePass(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , ui(std::make_unique<Ui::TfrmChangePass>())
{
    ui->setupUi(this);
    ui->Image1->setPixmap(keyPicture(ui->Image1->minimumSize()));
    connect(ui->btnOK, &QPushButton::clicked, this, &TfrmChangePass::btnOKClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &TfrmChangePass::btnCancelClick);
}

TfrmChangePass::~TfrmChangePass() = default;

int TfrmChangePass::Execute() { return Modal::exec(this); }

void TfrmChangePass::btnOKClick()
{
    if (ChangePassword())
        accept();
}

void TfrmChangePass::btnCancelClick() { reject(); }

bool TfrmChangePass::ChangePassword()
{
    if (ui->edtNewPass->text() != ui->edtConfirmPass->text()) {
        MsgBox::plain(this, QStringLiteral("输入的两个新密码不一致。"));
        ui->edtConfirmPass->setFocus();
        return false;
    }
    if (const QString bad = unstorableCharacter(ui->edtNewPass->text()); !bad.isEmpty()) {
        MsgBox::plain(this, QStringLiteral("新密码中的字符“%1”不能保存，请改用汉字、字母、数字或常用符号。").arg(bad));
        ui->edtNewPass->setFocus();
        return false;
    }
    auto cds = std::make_unique<ClientDataSet>();
    try {
        cds->setData(QueryData(QStringLiteral(" Select * From PUBOperator Where OperatorID = ") +
                               SqlDialect::quote(CurrentOperatorID)));
        if (cds->isEmpty()) {
            MsgBox::plain(this, QStringLiteral("发生错误：无法在数据库中找到当前的操作员信息。"));
            return false;
        }
        cds->first();
        Field *pswd = cds->fieldByName(QStringLiteral("Pswd"));
        if (DecryptPassword(pswd->asString()) != ui->edtOldPass->text()) {
            MsgBox::plain(this, QStringLiteral("当前密码输入不正确。"));
            ui->edtOldPass->setFocus();
            return false;
        }
        // The login trims what is typed before enciphering it: so is the new one here.
        const QString typed = ui->edtNewPass->text().trimmed();
        const QString cipher = EncryptPassword(typed);
        // Every password up to the longest the editors accept fits the column; a
        // database made with a narrower column takes only what its width holds
        // (hexadecimal digits, two a byte, in whole 8-byte blocks).
        int longest = MaxPasswordBytes;
        if (pswd->size() > 0)
            longest = std::min(longest, pswd->size() / 16 * 8);
        if (TextToAnsi(typed).size() > longest || (pswd->size() > 0 && cipher.size() > pswd->size())) {
            MsgBox::plain(this, QStringLiteral("新密码太长，最多只能有%1个字节（一个汉字占两个字节）。").arg(longest));
            ui->edtNewPass->setFocus();
            return false;
        }
        cds->edit();
        pswd->setValue(cipher);
        cds->post();
        if (cds->changeCount() > 0)
            ApplyDataSet(cds.get(), QStringLiteral("PUBOperator"));
        MsgBox::plain(this, QStringLiteral("密码修改成功。"));
        return true;
    } catch (...) {
        // Reading, deciphering or saving failed: the stored password is as it was.
        return false;
    }
}

#include "moc_ChangePassFrm.cpp"
