#include "core/Login2Frm.h"
#include "ui_Login2Frm.h"

#include "core/OperatorStore.h"
#include "core/PubConstant.h"
#include "core/QXPubFuncSettings.h"
#include "system/appdirs.h"
#include "system/apperror.h"
#include "ui/application.h"
#include "dataset/clientdataset.h"
#include "system/clock.h"
#include "core/dmConnection.h"
#include "system/shell.h"
#include "core/uPubVar.h"
#include "db/dbconnection.h"
#include "db/dberror.h"
#include "ui/msgbox.h"
#include "ui/marginpicture.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QThread>

namespace {

// The picture on the left of the dialog.
QPixmap loginPicture(const QSize &size)
{
    QPixmap pm = marginPicture(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A bill with its amount boxes.
    const QRectF bill(size.width() * 0.15, size.height() * 0.3, size.width() * 0.7, size.height() * 0.4);
    p.setPen(QPen(QColor(0x1f, 0x4e, 0x8c), 2));
    p.setBrush(QColor(0xfd, 0xfb, 0xf2));
    p.drawRoundedRect(bill, 4, 4);
    p.setPen(QPen(QColor(0xc0, 0x39, 0x2b), 1));
    const qreal cell = bill.width() / 10;
    for (int i = 0; i < 6; ++i)
        p.drawRect(QRectF(bill.right() - (i + 1) * cell - 4, bill.bottom() - cell - 6, cell, cell));
    p.drawLine(QPointF(bill.left() + 8, bill.top() + 14), QPointF(bill.right() - 8, bill.top() + 14));
    return pm;
}

} // namespace

TfrmLogin2::TfrmLogin2(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TfrmLogin2>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);
    ui->Image1->setPixmap(loginPicture(ui->Image1->minimumSize()));
    // Completion proposes the listed operators in a list under the box but never
    // writes into it: a typed ID ("000") is what Enter and OK submit, even when
    // a listed ID ("0001") begins with it.
    ui->cmbOperator->completer()->setCompletionMode(QCompleter::PopupCompletion);
    ui->cmbOperator->installEventFilter(this);
    ui->cmbOperator->lineEdit()->installEventFilter(this);
    ui->cmbOperator->completer()->popup()->installEventFilter(this);
    ui->edtPassword->installEventFilter(this);
    connect(ui->btnOK, &QPushButton::clicked, this, &TfrmLogin2::btnOKClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &TfrmLogin2::btnCancelClick);
    FormCreate();
}

TfrmLogin2::~TfrmLogin2() = default;

void TfrmLogin2::FormCreate()
{
    // A failure of the second query is shown here; the remaining steps are
    // skipped and the dialog opens with an empty list.
    ErrorBox::guard([this] {
        DataPacket operators;
        auto readOperators = [&operators] { operators = TOperatorStore::loginOperators(); };
        // Tried again while the operator asks for it (another program's lock)
        // or once the program folder's database is taken instead.
        for (;;) {
            try {
                readOperators();
                break;
            } catch (const std::exception &e) {
                if (!RecoverFromFailedQuery(e))
                    return;
            }
        }
        ClientDataSet cds;
        cds.setData(operators);
        Field *id = cds.fieldByName(QStringLiteral("OperatorID"));
        Field *name = cds.fieldByName(QStringLiteral("OperatorName"));
        for (cds.first(); !cds.eof(); cds.next())
            ui->cmbOperator->addItem(id->asString() + QStringLiteral(" : ") + name->asString());
        ui->cmbOperator->setEditText(ReadIniString(QStringLiteral("Login"), QStringLiteral("LoginID")));
        setWindowTitle(QStringLiteral("用户登录[QixelBilltrove") + VersionText + QStringLiteral("]"));
        AppCaptionText = ReadAppCaption(false) + VersionText;
    });
}

bool TfrmLogin2::RecoverFromFailedQuery(const std::exception &failure)
{
    QString database;
    try {
        database = ConnectionString::parse(DBConnectionString).dataSource;
    } catch (const std::exception &) {
        // A connection string this program cannot use (the old Windows program's
        // provider): register the components where that applies, go back to the
        // program's own database and try once more.
#ifdef Q_OS_WIN
        const QString bat = AppDirs::programDir() + QStringLiteral("注册组件.bat");
        if (QFileInfo::exists(bat))
            Shell::startProgram(bat);
        Clock::sleep(5000);
#endif
        ResetConnectionString();
        return true;
    }
    // Another program holds the database for a moment: the same database is
    // read again when the operator asks, never another one (the bills of the
    // day would be split between two files).
    const auto *unavailable = dynamic_cast<const DbUnavailable *>(&failure);
    if (unavailable && unavailable->reason() == DbUnavailable::Reason::Busy) {
        const QString text = QStringLiteral("数据库 %1 正被其他程序使用，暂时不能读取。\n请稍等片刻后点“重试”；点“取消”将退出程序，设置保持不变。")
                                 .arg(QDir::toNativeSeparators(database));
        if (MsgBox::show(this, {QMessageBox::Warning, QString(), text, QMessageBox::Retry | QMessageBox::Cancel,
                                QMessageBox::Retry})
            == QMessageBox::Retry)
            return true;
        endProgram();
        return false;
    }
    // The configured database itself is missing or unusable. Bills must not go
    // elsewhere unasked: the operator decides whether to work with the program
    // folder's own database instead, or ends the program.
    if (DBConnectionString == DefaultConnectionString())
        throw;
    const QString own = ConnectionString::parse(DefaultConnectionString()).dataSource;
    const QString text =
        QStringLiteral("无法读取数据库 %1：\n%2\n\n是否改用程序目录下的数据库 %3？\n选择“否”将退出程序，设置保持不变。")
            .arg(QDir::toNativeSeparators(database), exceptionMessage(failure), QDir::toNativeSeparators(own));
    if (MsgBox::show(this, {QMessageBox::Warning, QString(), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No})
        == QMessageBox::Yes) {
        ResetConnectionString();
        return true;
    }
    endProgram();
    return false;
}

void TfrmLogin2::endProgram()
{
    m_endsProgram = true;
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
    setResult(QDialog::Rejected);
}

int TfrmLogin2::exec()
{
    // The operator chose to end the program while the dialog was made.
    if (m_endsProgram) {
        setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    return QDialog::exec();
}

QString TfrmLogin2::OperatorIDOf(const QString &comboText)
{
    const qsizetype colon = comboText.indexOf(u':');
    return (colon >= 0 ? comboText.left(colon) : comboText).trimmed();
}

void TfrmLogin2::Login()
{
    const TOperatorStore::LoggedIn op =
        TOperatorStore::login(OperatorIDOf(ui->cmbOperator->currentText()), ui->edtPassword->text());
    CurrentOperatorID = op.id;
    CurrentOperatorName = op.name;
    accept();
    WriteIniString(QStringLiteral("Login"), QStringLiteral("LoginID"), CurrentOperatorID);
}

void TfrmLogin2::btnOKClick()
{
    ErrorBox::guard([this] { Login(); });
}

void TfrmLogin2::btnCancelClick()
{
    // Ends the program: at start-up no main window is made; at an operator
    // switch the running program stops.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
    reject();
}

bool TfrmLogin2::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        QAbstractItemView *proposals = ui->cmbOperator->completer()->popup();
        if (watched == proposals && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            // Enter while the proposals are shown: a proposal the operator moved
            // to is taken; otherwise the text stays as typed and the focus moves on.
            if (proposals->currentIndex().isValid())
                return false;
            proposals->hide();
            ui->edtPassword->setFocus();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == ui->edtPassword) {
                ui->btnOK->click();
                return true;
            }
            if (watched == ui->cmbOperator || watched == ui->cmbOperator->lineEdit()) {
                ui->edtPassword->setFocus();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
