/*
 * Builds a query condition step by step from the columns a data grid shows: the user picks a
 * visible column, an operator and a value, adds that comparison, then joins the next one with
 * "and" or "or". Execute takes the grid, fills the field list through FormShow, runs the dialog
 * modally and hands back the collected condition text when OK closes it. cmbFieldChange chooses
 * the value editor (text box, two-way choice, date or time picker) from the chosen field's kind,
 * and spbtnADDClick turns the value into SQL text plus a readable status line. The buttons
 * alternate: after a comparison only and, or and OK are enabled; after a join only add.
 */
#include "bills/Cha_WanNeng.h"

#include "ui_Cha_WanNeng.h"

#include "dataset/clientdataset.h"
#include "db/sqldialect.h"
#include "settings/formatsettings.h"
#include "system/clock.h"
#include "ui/application.h"
#include "ui/datagrid.h"
#include "ui/modal.h"
#include "ui/msgbox.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTableView>
#include <QToolTip>

namespace {

// The status line starts with this text; join compares against it to tell that no comparison has
// been added yet.
const QString StatusStart = QStringLiteral("条件:");
// The spaces are part of the operator: it is offered and spliced between field and value as is,
// and spbtnADDClick trims it to recognise "like".
const QString LikeOperator = QStringLiteral("  like ");

// A number as the database reads it: digits with an optional sign and, for a
// non-integer field, one decimal point. Nothing else can follow it into the SQL.
bool isInteger(const QString &s)
{
    // Accepts "-12" or "7", but not "1.5" or "1e3".
    static const QRegularExpression re(QStringLiteral(R"(^[+-]?\d+$)"));
    return re.match(s).hasMatch();
}

bool isNumber(const QString &s)
{
    // Accepts "3", "3.", ".5" and "-2.75"; rejects "." alone and "1,000".
    static const QRegularExpression re(QStringLiteral(R"(^[+-]?(\d+(\.\d*)?|\.\d+)$)"));
    return re.match(s).hasMatch();
}

} // namespace

QString TCha_WanNeng_fm::MsgEmpty() { return QStringLiteral("  条件不能为空！  "); }
QString TCha_WanNeng_fm::MsgEmptyAnd() { return QStringLiteral("   条件不能为空！   "); }
QString TCha_WanNeng_fm::MsgEmptyOr() { return QStringLiteral("   条件不能为空！  "); }
QString TCha_WanNeng_fm::MsgNotText() { return QStringLiteral("  必须是字符型字段！  "); }
QString TCha_WanNeng_fm::MsgNotInteger() { return QStringLiteral("  整数字段的值必须是整数！  "); }
QString TCha_WanNeng_fm::MsgNotNumber() { return QStringLiteral("  数值字段的值必须是数字！  "); }

// A one-character string is taken as a state flag whose values are '1' or '2'; Blob, and any type
// not listed, falls back to Text.
TCha_WanNeng_fm::TFieldKind TCha_WanNeng_fm::KindOf(FieldType type, int size)
{
    switch (type) {
    case FieldType::String:
        return size == 1 ? TFieldKind::StateFlag : TFieldKind::Text;
    case FieldType::Date:
        return TFieldKind::Date;
    case FieldType::DateTime:
        return TFieldKind::DateTime;
    case FieldType::Integer:
        return TFieldKind::Integer;
    case FieldType::Float:
        return TFieldKind::Number;
    case FieldType::Boolean:
        return TFieldKind::Logical;
    case FieldType::Blob:
        break;
    }
    return TFieldKind::Text;
}

TCha_WanNeng_fm::TCha_WanNeng_fm(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , ui(std::make_unique<Ui::TCha_WanNeng_fm>())
{
    ui->setupUi(this);
    setFixedSize(525, 236);

    // The handlers that build the condition run under ErrorBox::guard; OK and cancel only close
    // the dialog.
    connect(ui->cmbField, &QComboBox::currentIndexChanged, this, [this] { ErrorBox::guard([this] { cmbFieldChange(); }); });
    connect(ui->spbtnADD, &QPushButton::clicked, this, [this] { ErrorBox::guard([this] { spbtnADDClick(); }); });
    connect(ui->spbtnAND, &QPushButton::clicked, this, [this] { ErrorBox::guard([this] { spbtnANDClick(); }); });
    connect(ui->spbtnOR, &QPushButton::clicked, this, [this] { ErrorBox::guard([this] { spbtnORClick(); }); });
    connect(ui->spbtnClear, &QPushButton::clicked, this, [this] { ErrorBox::guard([this] { spbtnClearClick(); }); });
    connect(ui->btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(ui->SpeedButton2, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });
    // Mouse tracking lets moves reach the event filter without a button held down.
    ui->StatusBar1->setMouseTracking(true);
    ui->StatusBar1->installEventFilter(this);
    FormCreate();
}

TCha_WanNeng_fm::~TCha_WanNeng_fm() = default;

void TCha_WanNeng_fm::FormCreate()
{
    m_condition.clear();
    m_kind = TFieldKind::None;
    ui->dtpRQ->setDate(Clock::today());
    // The current time with milliseconds dropped, e.g. 10:15:42.378 becomes 10:15:42.000.
    ui->dtpTime->setTime(QTime::fromMSecsSinceStartOfDay(Clock::now().time().msecsSinceStartOfDay() / 1000 * 1000));
    ui->cmbCdt->setCurrentIndex(0);
    // Kept so cmbFieldChange can restore the date picker after a DateTime field halved it.
    m_dateWidth = ui->dtpRQ->width();
    m_timeWidth = ui->dtpTime->width();
    setStatusText(StatusStart);
}

void TCha_WanNeng_fm::setStatusText(const QString &text)
{
    m_status = text;
    ui->StatusBar1->showMessage(text);
}

QString TCha_WanNeng_fm::StatusText() const { return m_status; }

// The combo index points into m_offered, which holds only the visible columns in combo order; -1
// or an index out of range gives an empty name.
QString TCha_WanNeng_fm::ChosenField() const { return m_offered.value(ui->cmbField->currentIndex()); }

bool TCha_WanNeng_fm::Execute(DataGrid *View, QString &Where)
{
    // Any exception on the way counts as a cancel; Where is written only when the dialog is
    // accepted.
    try {
        m_view = View;
        FormShow();
        if (Modal::exec(this) != QDialog::Accepted)
            return false;
        Where = m_condition;
        return true;
    } catch (...) {
        return false;
    }
}

void TCha_WanNeng_fm::FormShow()
{
    m_captions.clear();
    m_fields.clear();
    m_offered.clear();
    // Blocked so refilling the combo does not call cmbFieldChange once per item; it is called once
    // at the end.
    const QSignalBlocker block(ui->cmbField);
    ui->cmbField->clear();
    if (m_view) {
        // Every column of the view in the order it shows them; the visible ones are
        // offered. An entry remembers its own field, so two columns sharing a
        // caption each give their own.
        QHeaderView *h = m_view->view()->horizontalHeader();
        for (int v = 0; v < h->count(); ++v) {
            const int column = h->logicalIndex(v);
            if (column < 0 || column >= m_view->columnCount())
                continue;
            const QString caption = m_view->columnCaption(column).trimmed();
            const QString field = m_view->columnFieldName(column).trimmed();
            m_captions << caption;
            m_fields << field;
            if (m_view->isColumnVisible(column)) {
                ui->cmbField->addItem(caption);
                m_offered << field;
            }
        }
    }
    // No field is chosen at first, so the plain text box is the editor shown.
    ui->cmbField->setCurrentIndex(-1);
    // Looked up first so "like" is not added again on every show.
    if (ui->cmbCdt->findText(LikeOperator) < 0)
        ui->cmbCdt->addItem(LikeOperator);
    ui->cmbCdt->setToolTip(QStringLiteral("“like”为模糊查询，例如查询所有“张”姓"));
    cmbFieldChange();
}

void TCha_WanNeng_fm::cmbFieldChange()
{
    // Starts as Text with the text box shown; with no field chosen, or a name the data set does
    // not have, it stays that way.
    m_kind = TFieldKind::Text;
    ui->dtpRQ->hide();
    ui->dtpTime->hide();
    ui->rgIsTrueFalse->hide();
    ui->dtpRQ->resize(m_dateWidth, ui->dtpRQ->height());
    ui->dtpTime->resize(m_timeWidth, ui->dtpTime->height());
    ui->cmbValue->show();
    if (ui->cmbField->currentIndex() < 0)
        return;

    const QString name = ChosenField();
    ClientDataSet *ds = m_view ? m_view->dataSet() : nullptr;
    Field *field = ds && !name.isEmpty() ? ds->findField(name) : nullptr;
    if (!field)
        return;
    m_kind = KindOf(field->dataType(), field->size());
    const QPoint at = ui->cmbValue->pos();
    switch (m_kind) {
    case TFieldKind::StateFlag:
    case TFieldKind::Logical:
        ui->rgIsTrueFalse->move(at + QPoint(18, -6));
        ui->rgIsTrueFalse->show();
        ui->cmbValue->hide();
        break;
    case TFieldKind::Date:
        ui->dtpRQ->move(at);
        ui->dtpRQ->show();
        ui->cmbValue->hide();
        break;
    case TFieldKind::DateTime:
        ui->dtpRQ->move(at);
        // The picker shrinks to half width for a DateTime field; only the date is asked for and
        // compared.
        ui->dtpRQ->resize(m_dateWidth / 2, ui->dtpRQ->height());
        ui->dtpRQ->show();
        ui->cmbValue->hide();
        break;
    case TFieldKind::Time:
        ui->dtpTime->move(at);
        ui->dtpTime->show();
        ui->cmbValue->hide();
        break;
    default:
        break;
    }
}

bool TCha_WanNeng_fm::emptyInput() const
{
    // The value box counts only while it is the editor shown, so a picker or the two-way choice
    // never makes the input empty.
    return ui->cmbField->currentText().isEmpty() || ui->cmbCdt->currentText().isEmpty()
           || (ui->cmbValue->isVisibleTo(this) && ui->cmbValue->text().trimmed().isEmpty());
}

// Both sides become minutes since midnight: 9:05 gives 545 and 10:00 gives 600; seconds are
// ignored.
QString TCha_WanNeng_fm::TimeComparison(const QString &field, const QString &op, const QTime &time)
{
    // Hour and minute compared together: 9:05 is before 10:00 although 5 < 0 is false.
    return QStringLiteral("(EXTRACT(HOUR From %1)*60+EXTRACT(MINUTE From %1))").arg(field) + op
           + QString::number(time.hour() * 60 + time.minute());
}

void TCha_WanNeng_fm::spbtnADDClick()
{
    if (emptyInput()) {
        MsgBox::plain(this, MsgEmpty());
        return;
    }
    const QString op = ui->cmbCdt->currentText();
    const bool like = op.trimmed() == QLatin1String("like");
    // "like" is refused for any kind but Text, which is also the kind when no field was found.
    if (like && m_kind != TFieldKind::Text) {
        MsgBox::plain(this, MsgNotText());
        return;
    }
    const QString field = ChosenField();
    const QString caption = ui->cmbField->currentText();
    const QString typed = ui->cmbValue->text();
    const bool first = ui->rgIsTrueFalseItem0->isChecked();
    const QDate date = ui->dtpRQ->date();
    const QTime time = ui->dtpTime->time();

    QString comparison;
    QString shown;
    switch (m_kind) {
    case TFieldKind::Logical:
        comparison = field + op + (first ? QStringLiteral("true") : QStringLiteral("false"));
        shown = first ? QStringLiteral("true") : QStringLiteral("false");
        break;
    case TFieldKind::StateFlag:
        // A state flag compares with '1' when the first choice is checked, otherwise with '2'; the
        // status shows the words instead of the codes.
        comparison = field + op + (first ? QStringLiteral("'1'") : QStringLiteral("'2'"));
        shown = first ? QStringLiteral("已开") : QStringLiteral("作废");
        break;
    case TFieldKind::Date:
    case TFieldKind::DateTime:
        // The date goes between # marks, month first, while the status line shows it in the user's
        // date format.
        comparison = field + op + QLatin1Char('#') + date.toString(QStringLiteral("MM/dd/yyyy")) + QLatin1Char('#');
        shown = QLatin1Char('\'') + FormatSettings::formatDate(date) + QLatin1Char('\'');
        break;
    case TFieldKind::Time:
        comparison = TimeComparison(field, op, time);
        shown = QLatin1Char('\'') + FormatSettings::formatTime(time) + QLatin1Char('\'');
        break;
    case TFieldKind::Integer:
    case TFieldKind::Number: {
        const QString number = typed.trimmed();
        // The value is checked before it enters the SQL; on refusal nothing is added and the
        // buttons stay as they were.
        if (m_kind == TFieldKind::Integer ? !isInteger(number) : !isNumber(number)) {
            MsgBox::plain(this, m_kind == TFieldKind::Integer ? MsgNotInteger() : MsgNotNumber());
            return;
        }
        comparison = field + op + number;
        shown = number;
        break;
    }
    case TFieldKind::None:
    case TFieldKind::Text:
        // The typed text, as typed, is one literal: its quotes are doubled.
        comparison = field + op + SqlDialect::quote(like ? typed + QLatin1Char('%') : typed);
        shown = QLatin1Char('\'') + typed + QLatin1Char('\'');
        break;
    }

    // A comparison must be joined with and/or, or accepted, before another can be added.
    ui->spbtnADD->setEnabled(false);
    ui->spbtnAND->setEnabled(true);
    ui->spbtnOR->setEnabled(true);
    ui->btnOK->setEnabled(true);
    // Each comparison is padded with spaces so a joining word never runs into its neighbours.
    m_condition += QLatin1Char(' ') + comparison + QLatin1Char(' ');
    setStatusText(m_status + caption + op + shown);
}

void TCha_WanNeng_fm::join(const QString &word, const QString &refusal)
{
    // Refused when nothing was added yet (the status still holds only its start) or when the
    // field, operator or value is empty.
    if (m_status == StatusStart || emptyInput()) {
        MsgBox::plain(this, refusal);
        return;
    }
    // After a join OK stays off until the next comparison is added.
    ui->spbtnAND->setEnabled(false);
    ui->spbtnOR->setEnabled(false);
    ui->btnOK->setEnabled(false);
    ui->spbtnADD->setEnabled(true);
    // The same word goes into both the SQL condition and the status text, so the two stay in step.
    m_condition += word;
    setStatusText(m_status + word);
}

void TCha_WanNeng_fm::spbtnANDClick() { join(QStringLiteral(" and "), MsgEmptyAnd()); }

void TCha_WanNeng_fm::spbtnORClick() { join(QStringLiteral(" or "), MsgEmptyOr()); }

// Back to the starting state: the condition and status emptied, only add enabled.
void TCha_WanNeng_fm::spbtnClearClick()
{
    ui->spbtnADD->setEnabled(true);
    setStatusText(StatusStart);
    m_condition.clear();
    ui->spbtnAND->setEnabled(false);
    ui->spbtnOR->setEnabled(false);
    ui->btnOK->setEnabled(false);
}

void TCha_WanNeng_fm::btnOKClick() { done(QDialog::Accepted); }

void TCha_WanNeng_fm::SpeedButton2Click() { done(QDialog::Rejected); }

void TCha_WanNeng_fm::StatusBar1MouseMove()
{
    // The whole condition, for up to 20 seconds, when the mouse rests on the bar.
    ui->StatusBar1->setToolTip(m_status);
    // Shown at the cursor and kept for 20000 ms, since the status bar can be too narrow for a long
    // condition.
    QToolTip::showText(QCursor::pos(), m_status, ui->StatusBar1, QRect(), 20000);
}

bool TCha_WanNeng_fm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->StatusBar1 && event->type() == QEvent::MouseMove)
        StatusBar1MouseMove();
    // Every event, the mouse moves included, is still passed on to the default handling.
    return QDialog::eventFilter(watched, event);
}

#include "moc_Cha_WanNeng.cpp"
