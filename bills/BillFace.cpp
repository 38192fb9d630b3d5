/*
 * Ties a bill page, built from widgets found by object name, to a TBill. installPage adds the
 * bottom strip and then binds the page's boxes, either to dataset columns through field links or
 * to Bindings the face fills itself, and gives chosen boxes picker buttons. The bill's changed
 * signal drives refresh, which rewrites every Binding from the bill. Writes from boxes run inside
 * writeFromBox, whose m_writing counter lets a refresh caused by the write leave the focused box's
 * text alone. showFiguresLocked turns the boxes, pickers and check box read-only or editable as
 * the bill's lock changes.
 */
#include "bills/BillFace.h"

#include "bills/Bill.h"
#include "bills/BillAmount.h"
#include "core/QXPubDataCenter.h"
#include "core/PubConstant.h"
#include "system/apperror.h"
#include "ui/application.h"
#include "ui/dropdownkey.h"
#include "dataset/clientdataset.h"
#include "system/clock.h"
#include "dataset/fieldlink.h"
#include "ui/modal.h"
#include "ui/msgbox.h"
#include "bills/sncCurrency.h"
#include "bills/sncDBCurrency.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

// A widget the face writes itself rather than a field link; kind chooses how refreshBinding fills
// it, and the QPointer lets a deleted widget be skipped.
struct BillFace::Binding
{
    enum Kind { Label, Date, PlainAmount, Custom };
    Kind kind = Custom;
    QString column;
    QPointer<QWidget> widget;
};

namespace {

// A date as the operator types it: "2026-12-25" (also "2026-1-5", "2026/12/25",
// "2026.12.25", "20261225"); an invalid date or another text gives a null date.
QDate typedDate(const QString &text)
{
    // Each separator may be any of "-", "/" or "."; QDate gives an invalid date for values out of
    // range such as "2026-2-30", which callers treat as no date.
    static const QRegularExpression parts(QStringLiteral("^(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})$"));
    static const QRegularExpression digits(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    QRegularExpressionMatch m = parts.match(text);
    if (!m.hasMatch())
        m = digits.match(text);
    if (!m.hasMatch())
        return {};
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

// A date box shows the date's text (figures or capital words) and, while the
// caret is in it, the date as it is typed ("yyyy-MM-dd"), all selected.
class DateBoxFocus : public QObject
{
public:
    // The filter is parented to the box, so it is deleted along with the box.
    DateBoxFocus(QLineEdit *box, std::function<QString()> typedText, std::function<QString()> shownText)
        : QObject(box), m_box(box), m_typedText(std::move(typedText)), m_shownText(std::move(shownText))
    {
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // A read-only box keeps its shown text when it takes focus.
        if (e->type() == QEvent::FocusIn && !m_box->isReadOnly()) {
            m_box->setText(m_typedText());
            m_box->selectAll();
            // a click places the caret after the focus came: selected again after it
            if (static_cast<QFocusEvent *>(e)->reason() == Qt::MouseFocusReason)
                QTimer::singleShot(0, m_box, [box = m_box] { box->selectAll(); });
        } else if (e->type() == QEvent::FocusOut && !m_box->isModified()) {
            // nothing typed since the date was taken: its text again (a typed
            // date is taken by the box's editingFinished, which shows it)
            m_box->setText(m_shownText());
        }
        // The event is never consumed, so the box still handles focus itself.
        return QObject::eventFilter(o, e);
    }

private:
    QLineEdit *m_box;
    std::function<QString()> m_typedText, m_shownText;
};

} // namespace

// The bill's signals keep the page current: changed refreshes every binding, and the other three
// write the symbol, headings and stub date straight to their controls.
BillFace::BillFace(TBill &bill, QWidget *window, const BillKind &kind, Handlers handlers)
    : QObject(window), m_bill(bill), m_window(window), m_kind(kind), m_handlers(std::move(handlers))
{
    connect(&m_bill, &TBill::changed, this, [this] { refresh(); });
    connect(&m_bill, &TBill::currencySymbolChanged, this, [this](const QString &s) { showCurrencySymbol(s); });
    connect(&m_bill, &TBill::headingsChanged, this, [this](const QString &face, const QString &stub) {
        showHeadings(face, stub);
    });
    connect(&m_bill, &TBill::stubDateChanged, this, [this](const QString &text) {
        if (m_controls.stubDate)
            m_controls.stubDate->setText(text);
    });
}

void BillFace::installPage(QWidget *page, QWidget *client)
{
    page->setObjectName(QStringLiteral("BillPage"));
    if (!client->layout())
        new QVBoxLayout(client);
    client->layout()->addWidget(page);
    m_window->setWindowTitle(m_kind.caption);
    page->setStyleSheet(styleSheet(m_kind));
    // The strip must exist before bindPage, wirePickers and the ckbBiZhong lookup, because its
    // boxes and check box are found by name there. It is added to page->layout(), so the page
    // needs a layout.
    addBottomStrip(page, m_kind);
    if (!m_kind.stubShown)
        if (auto *stub = page->findChild<QWidget *>(QStringLiteral("PanelLeft")))
            stub->setVisible(false);
    auto *subKind = page->findChild<QComboBox *>(QStringLiteral("cmbZPType"));
    if (subKind)
        subKind->addItems(m_kind.subKinds);
    // the stub keeps its width, the face takes the rest
    if (auto *splitter = page->findChild<QSplitter *>(QStringLiteral("Splitter1"))) {
        // Index 1 is the face; the stub, with no stretch, keeps its 228 pixels.
        splitter->setStretchFactor(1, 1);
        splitter->setSizes({228, 820});
    }
    // The controls the face shows, once.
    m_controls.faceHeading = page->findChild<QLabel *>(QStringLiteral("lbZPHeader"));
    m_controls.stubHeading = page->findChild<QLabel *>(QStringLiteral("lbZPHeader2"));
    m_controls.stubDate = page->findChild<QLabel *>(QStringLiteral("lbCPDate"));
    m_controls.daxie = page->findChild<QLabel *>(QStringLiteral("dblbDaxie"));
    m_controls.voidStamp = page->findChild<QWidget *>(QStringLiteral("imgZuoFei"));
    m_controls.subKind = subKind;
    // These boxes get the currency symbol in showCurrencySymbol.
    for (const char *name : {"dbCedtXiaoxie", "dbCedtXiaoxie2"})
        if (auto *box = page->findChild<TsncCustomCurrencyEdit *>(QLatin1String(name)))
            m_controls.amounts << box;
    bindPage(page);
    wirePickers(page);
    auto *showCurrency = page->findChild<QCheckBox *>(QStringLiteral("ckbBiZhong"));
    m_controls.showCurrency = showCurrency;
    // "显示币种" and the sub-kind are the bill's: it writes the capital amount
    // again, and composes the headings and the template.
    connect(showCurrency, &QCheckBox::toggled, this, [this](bool on) {
        ErrorBox::guard([this, on] {
            m_bill.setShowCurrencyName(on);
            m_bill.updateDaxie();
        });
    });
    if (subKind)
        bindSubKind(subKind, QStringLiteral("PJChildName"), [this] { ErrorBox::guard([this] { subKindChanged(); }); });
    // The headings the bill composed before the page was there.
    if (!m_bill.faceHeading().isEmpty() || !m_bill.stubHeading().isEmpty())
        showHeadings(m_bill.faceHeading(), m_bill.stubHeading());
}

void BillFace::showHeadings(const QString &face, const QString &stub)
{
    if (m_controls.faceHeading)
        m_controls.faceHeading->setText(face);
    if (m_controls.stubHeading)
        m_controls.stubHeading->setText(stub);
}

QString BillFace::styleSheet(const BillKind &kind)
{
    return QStringLiteral(
               "QFrame#PanelFace, QFrame#PanelLeft { background-color: %2; }\n"
               "QFrame#PanelFace QLabel, QFrame#PanelLeft QLabel { color: %1; }\n"
               "QFrame#PanelFace QLineEdit, QFrame#PanelLeft QLineEdit { background: white; border: none; "
               "border-bottom: 1px solid %1; }\n"
               "QFrame#PanelFace QComboBox { background: white; }\n"
               "QFrame#PanelFace QLabel#dblbDaxie { border: 1px solid %1; background: #fffdf0; color: black; }\n"
               "QFrame#PanelFace QLabel#imgZuoFei { color: rgb(220,0,0); border: 4px solid rgb(220,0,0); "
               "border-radius: 8px; background: transparent; }\n"
               "QFrame#PanelFace > QFrame[frameShape=\"1\"] { border: 1px solid %1; }\n")
        .arg(kind.ink, kind.paper);
}

QFrame *BillFace::addBottomStrip(QWidget *page, const BillKind &kind)
{
    auto *strip = new QFrame(page);
    strip->setObjectName(QStringLiteral("PanelBottom"));
    // A fixed height of 62 holds two rows of 22-pixel controls, at y 6 and y 34.
    strip->setMinimumSize(0, 62);
    strip->setMaximumSize(QWIDGETSIZE_MAX, 62);
    int labels = 0;
    // Each label is numbered in the order it is made: PanelBottom_Label1, PanelBottom_Label2, and
    // so on.
    auto label = [&](const QRect &r, const QString &text, bool right) {
        auto *l = new QLabel(strip);
        l->setObjectName(QStringLiteral("PanelBottom_Label%1").arg(++labels));
        l->setGeometry(r);
        l->setText(text);
        if (right)
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    };
    auto box = [&](const QString &name, const QRect &r, bool readOnly) {
        auto *e = new QLineEdit(strip);
        e->setObjectName(name);
        e->setGeometry(r);
        e->setReadOnly(readOnly);
        return e;
    };
    auto *showCurrency = new QCheckBox(QStringLiteral("显示币种"), strip);
    showCurrency->setObjectName(QStringLiteral("ckbBiZhong"));
    showCurrency->setGeometry(8, 6, 80, 22);
    // bindPage binds this box to BiZhongName, and wirePickers gives it the currency picker because
    // its column is "BiZhong".
    box(QStringLiteral("dbedtBiZhong"), {90, 6, 120, 22}, false)->setToolTip(QStringLiteral("选择币种"));
    label({220, 6, 84, 22}, QStringLiteral("原始单据号："), true);
    box(QStringLiteral("dbedtYSBillID"), {306, 6, 150, 22}, false);
    // When the kind puts the remark on the face, the strip has no remark box of its own.
    if (!kind.remarkOnFace) {
        label({464, 6, 44, 22}, QStringLiteral("备注："), true);
        box(QStringLiteral("dbedtRemark"), {510, 6, 258, 22}, false);
    }
    label({8, 34, 50, 22}, QStringLiteral("流水号"), false);
    // Read-only from the start; bindText keeps these read-only after binding.
    box(QStringLiteral("dbedtBillID"), {60, 34, 200, 22}, true);
    label({476, 34, 48, 22}, kind.makerCaption, true);
    box(QStringLiteral("dbedtCreateManName"), {526, 34, 100, 22}, true);
    label({632, 34, 36, 22}, QStringLiteral("状态"), true);
    box(QStringLiteral("dbedtState"), {670, 34, 98, 22}, true);
    page->layout()->addWidget(strip);
    return strip;
}

BillFace::~BillFace()
{
    // The face owns its Bindings; the widgets they point to belong to the page.
    qDeleteAll(m_bindings);
}

ClientDataSet *BillFace::ds() const
{
    return m_bill.dataSet();
}

void BillFace::bindText(QLineEdit *edit, const QString &column)
{
    // A box the layout makes read-only stays so whatever the dataset allows.
    const bool readOnly = edit->isReadOnly();
    FieldLink *link = FieldLinks::bindLineEdit(edit, ds(), column);
    if (readOnly)
        link->setReadOnly(true);
}

void BillFace::bindLabel(QLabel *label, const QString &column)
{
    // A label is only written by refreshBinding and never writes back.
    m_bindings << new Binding{Binding::Label, column, label};
}

void BillFace::bindSubKind(QComboBox *box, const QString &column, std::function<void()> onOperatorChange)
{
    FieldLinks::bindComboBox(box, ds(), column);
    // Only the operator's actions run the handler: a choice from the list or
    // typing; the box following a loaded bill does not.
    connect(box, &QComboBox::textActivated, this, [onOperatorChange](const QString &) { onOperatorChange(); });
    if (box->lineEdit())
        connect(box->lineEdit(), &QLineEdit::textEdited, this,
                [onOperatorChange](const QString &) { onOperatorChange(); });
}

void BillFace::bindDate(QLineEdit *edit, const QString &column)
{
    m_bindings << new Binding{Binding::Date, column, edit};
    // Goes through writeFromBox with a refresh after it, so the box shows the stored date's text
    // once the bill takes it.
    auto setDate = [this, column](const QDate &date) {
        // Capturing by reference is fine because the write runs at once, inside writeFromBox.
        writeFromBox([this, &column, &date] { m_bill.setDate(column, date); }, true);
    };
    m_pickers << addButton(edit, [this, edit, column, setDate] {
        QDialog dlg(edit->window());
        dlg.setObjectName(QStringLiteral("dlgCalendar"));
        dlg.setWindowTitle(QStringLiteral("选择日期"));
        auto *lay = new QVBoxLayout(&dlg);
        auto *cal = new QCalendarWidget(&dlg);
        cal->setObjectName(QStringLiteral("calendar"));
        const QVariant v = m_bill.value(column);
        // The calendar opens on the stored date, or on Clock::today() when there is none.
        cal->setSelectedDate(v.isValid() && !v.isNull() ? v.toDate() : Clock::today());
        lay->addWidget(cal);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
        lay->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
        // Activating a day, by double-click or Enter, accepts the dialog just as OK does.
        connect(cal, &QCalendarWidget::activated, &dlg, &QDialog::accept);
        if (Modal::exec(&dlg) == QDialog::Accepted)
            setDate(cal->selectedDate());
    });
    edit->installEventFilter(new DateBoxFocus(
        edit, [this, column] { return typedDateText(column); }, [this, column] { return m_bill.displayText(column); }));
    // A typed date is taken on Enter or when the box is left; an empty box
    // empties the date, a text that is no date is refused and the stored
    // date shown again.
    connect(edit, &QLineEdit::editingFinished, this, [this, edit, setDate] {
        // m_takingDate stops a second run while one is still taking the date, for instance from
        // the focus moves the warning box causes.
        if (edit->isReadOnly() || !edit->isModified() || m_takingDate)
            return;
        m_takingDate = true;
        const auto done = qScopeGuard([this] { m_takingDate = false; });
        const QString text = edit->text().trimmed();
        const QDate date = typedDate(text);
        // Cleared first, so the refresh below, with the box still focused, puts back the stored
        // date in its typed form in place of the refused text.
        edit->setModified(false);
        // An empty text gives a null date, which passes through to setDate and empties the date.
        if (!text.isEmpty() && !date.isValid()) {
            refresh();
            MsgBox::warning(edit->window(), MsgTitleHint, MsgNotADate(text));
            return;
        }
        // Errors from the bill are shown by the guard; writeFromBox has already refreshed the
        // face.
        ErrorBox::guard([&] { setDate(date); });
    });
}

QString BillFace::typedDateText(const QString &column) const
{
    const QVariant v = m_bill.value(column);
    // A missing or null date gives an empty box.
    return v.isValid() && !v.isNull() ? v.toDate().toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString BillFace::MsgNotADate(const QString &text)
{
    return QStringLiteral("“%1”不是有效的日期：日期应写作 年-月-日，如 2026-12-25。").arg(text);
}

void BillFace::bindAmount(TsncDBCurrencyEdit *edit, const QString &column)
{
    // The data-aware edit keeps its own link to the field; every change the
    // operator makes is written into the field at once, and the bill follows its
    // field (capital words, the change log). The face only shows.
    edit->setDataField(column);
    edit->setDataSource(ds());
    connect(edit, &TsncCustomCurrencyEdit::OnChange, this, [this, edit](QObject *) {
        // No refresh after the write, so the digit box keeps its own display while it is typed
        // into.
        ErrorBox::guard([this, edit] { writeFromBox([edit] { edit->dataLink()->updateRecord(); }, false); });
    });
}

void BillFace::bindPlainAmount(QLineEdit *edit, const QString &column)
{
    m_bindings << new Binding{Binding::PlainAmount, column, edit};
    // A field link of its own: a post or a save writes what the box holds even
    // before it is left, and the window counts the typed amount as a change.
    auto *link = new FieldLink(edit);
    link->setObjectName(QStringLiteral("fieldLink"));
    link->setFieldName(column);
    link->setDataSet(ds());
    // Runs when the link writes the record. Throwing AppError stops the write, so the field keeps
    // its old amount.
    link->onUpdateData = [this, edit, link] {
        // A finite decimal number, rounded to two decimals on its text ("1.005"
        // is 1.01); anything else is refused and the field keeps its amount.
        const QString typed = edit->text();
        const std::optional<double> v = BillAmount::fromText(typed, m_plainSymbol);
        if (!v)
            throw AppError(MsgNotAnAmount(typed.trimmed()));
        // Cleared before the field is set, so the refresh the bill then makes writes the formatted
        // amount into the box.
        edit->setModified(false);
        link->field()->setAsFloat(*v);
    };
    connect(edit, &QLineEdit::textEdited, link, [this, link] {
        // m_writing is raised while the link asks the dataset to edit, as writeFromBox does. The
        // typed text counts as a change only when editing could start.
        ++m_writing;
        const bool editing = link->editing() || link->edit();
        --m_writing;
        if (editing)
            link->setModified();
    });
    connect(edit, &QLineEdit::editingFinished, this, [this, edit, link] {
        // Leaving a box nothing was typed into writes nothing.
        if (!link->isModified())
            return;
        // A refused text is said so; the box shows the stored amount again.
        bool written = false;
        try {
            // The bill takes the amount into its change log as it follows its field.
            writeFromBox([link] { link->updateRecord(); }, true);
            written = true;
        } catch (const AppError &e) {
            MsgBox::warning(m_window, MsgTitleHint, e.message());
        } catch (const std::exception &e) {
            ErrorBox::show(e);
        }
        // After a refusal or an error, the link and the box are reset to unmodified, so refresh
        // writes the stored amount back into the box.
        if (!written) {
            link->reset();
            edit->setModified(false);
            refresh();
        }
    });
}

// m_writing is a counter, so nested writes work. On an exception it is lowered, the face is
// refreshed to show the stored values, and the error is rethrown to the caller.
void BillFace::writeFromBox(const std::function<void()> &write, bool refreshAfter)
{
    ++m_writing;
    try {
        write();
    } catch (...) {
        --m_writing;
        refresh();
        throw;
    }
    --m_writing;
    if (refreshAfter)
        refresh();
}

void BillFace::setPlainAmountSymbol(const QString &symbol)
{
    // Unlike showCurrencySymbol, this refreshes at once, so the plain amount box is rewritten with
    // the new symbol.
    m_plainSymbol = symbol;
    refresh();
}

void BillFace::bindCustom(QLineEdit *edit, const QString &column, std::function<void(const QString &)> onEdited)
{
    m_bindings << new Binding{Binding::Custom, column, edit};
    // onEdited runs on each keystroke, with no refresh after it, so the typed text and the cursor
    // stay where they are.
    connect(edit, &QLineEdit::textEdited, this, [this, onEdited](const QString &text) {
        writeFromBox([&onEdited, &text] { onEdited(text); }, false);
    });
}

void BillFace::bindPage(QWidget *page)
{
    // Names map to columns: "dbedtX" binds column X, "dbedtX2" is the stub's box for the same X
    // (so "dbedtCPName2" binds CPName), and "dbdeX" is a date in X. m_named keeps the boxes for
    // captionOf.
    for (QLineEdit *e : page->findChildren<QLineEdit *>()) {
        const QString n = e->objectName();
        if (n.startsWith(QLatin1String("dbedt")) || n.startsWith(QLatin1String("dbde")))
            m_named.insert(n, e);
        // Both special names are checked before the general "dbedt" branch, which would otherwise
        // bind them to BiZhong and Xiaoxie.
        if (n == QLatin1String("dbedtBiZhong")) {
            bindText(e, QStringLiteral("BiZhongName"));
        } else if (n == QLatin1String("dbedtXiaoxie2")) {
            bindPlainAmount(e, QStringLiteral("XiaoxieJiner"));
        } else if (n.startsWith(QLatin1String("dbedt"))) {
            QString col = n.mid(5);
            if (col.endsWith(QLatin1Char('2')))
                col.chop(1);
            bindText(e, col);
        } else if (n.startsWith(QLatin1String("dbde"))) {
            bindDate(e, n.mid(4));
        }
    }
    for (QLabel *l : page->findChildren<QLabel *>())
        if (l->objectName() == QLatin1String("dblbDaxie"))
            bindLabel(l, QStringLiteral("DaxieJiner"));
    for (TsncDBCurrencyEdit *e : page->findChildren<TsncDBCurrencyEdit *>()) {
        // Every digit box is recorded for captionOf, including one with no DataField, which gets
        // no binding.
        m_digitBoxes << e;
        if (!e->DataField().isEmpty())
            bindAmount(e, e->DataField());
    }
}

void BillFace::wirePickers(QWidget *page)
{
    const Handlers &w = m_handlers;
    for (QLineEdit *e : page->findChildren<QLineEdit *>()) {
        const QString n = e->objectName();
        if (!n.startsWith(QLatin1String("dbedt")))
            continue;
        QString column = n.mid(5);
        // Stub boxes get the same pickers as face boxes, except KMJ and KMD, which only the face
        // offers.
        const bool onStub = column.endsWith(QLatin1Char('2'));
        if (onStub)
            column.chop(1);
        std::function<void()> pick;
        if (column == QLatin1String("CPName") || column == QLatin1String("CPBankName"))
            pick = w.pickDrawer;
        else if (column == QLatin1String("SPName") || column == QLatin1String("SPBankName"))
            pick = w.pickPayee;
        else if (column == QLatin1String("ZhaiYao"))
            pick = w.pickPurpose;
        else if (column == QLatin1String("KMJ") && !onStub)
            pick = w.pickDebit;
        else if (column == QLatin1String("KMD") && !onStub)
            pick = w.pickCredit;
        else if (column == QLatin1String("BiZhong"))
            pick = w.pickCurrency;
        // A column with no picker, or an empty handler, gets no button.
        if (pick)
            m_pickers << addButton(e, pick);
    }
}

QAction *BillFace::addButton(QLineEdit *edit, std::function<void()> onClick)
{
    auto *a = edit->addAction(edit->style()->standardIcon(QStyle::SP_FileDialogContentsView),
                              QLineEdit::TrailingPosition);
    a->setObjectName(edit->objectName() + QStringLiteral("Button"));
    DropDownKey::attach(edit, a);
    a->setToolTip(edit->toolTip().isEmpty() ? QStringLiteral("选择") : edit->toolTip());
    // Errors thrown by the picker are shown by ErrorBox::guard and do not leave the slot.
    QObject::connect(a, &QAction::triggered, edit, [onClick] { ErrorBox::guard(onClick); });
    return a;
}

void BillFace::refreshBinding(Binding &b)
{
    QWidget *w = b.widget;
    if (!w)
        return;
    // Only the plain amount uses this: a bill without the column shows an empty box.
    const bool f = m_bill.hasColumn(b.column);
    switch (b.kind) {
    case Binding::Custom: {
        auto *e = static_cast<QLineEdit *>(w);
        const QString t = m_bill.displayText(b.column);
        // the box being typed into keeps its cursor
        if (e->text() != t && !(m_writing && e->hasFocus()))
            e->setText(t);
        break;
    }
    case Binding::Label:
        static_cast<QLabel *>(w)->setText(m_bill.displayText(b.column));
        break;
    case Binding::Date: {
        // the box the caret is in shows the date as it is typed
        auto *e = static_cast<QLineEdit *>(w);
        // The focused, editable box shows the typed form unless the operator has already typed
        // into it.
        if (e->hasFocus() && !e->isReadOnly()) {
            if (!e->isModified())
                e->setText(typedDateText(b.column));
        } else {
            e->setText(m_bill.displayText(b.column));
        }
        break;
    }
    case Binding::PlainAmount: {
        auto *e = static_cast<QLineEdit *>(w);
        // A focused box holding typed text keeps it; any other box is rewritten with the bill's
        // amount.
        if (!e->hasFocus() || !e->isModified())
            e->setText(f ? formatPlainAmount(m_bill.amount(b.column), m_plainSymbol) : QString());
        break;
    }
    }
}

void BillFace::refresh()
{
    // m_refreshing stops a refresh that starts while another is running, for instance when writing
    // a widget changes the bill.
    if (m_refreshing)
        return;
    // The lock is applied before any text is written.
    showFiguresLocked(m_bill.figuresLocked());
    ++m_refreshCount;
    m_refreshing = true;
    try {
        for (Binding *b : std::as_const(m_bindings))
            refreshBinding(*b);
    } catch (...) {
        // The flag is cleared before rethrowing, or every later refresh would return at once.
        m_refreshing = false;
        throw;
    }
    m_refreshing = false;
}

// ---------------------------------------------------------------------------

QString BillFace::MsgNotAnAmount(const QString &text)
{
    return QStringLiteral("“%1”不是有效的金额：金额应为数字，最多两位小数。").arg(text);
}

void BillFace::showCurrencySymbol(const QString &symbol)
{
    // Empty entries are skipped.
    for (TsncCustomCurrencyEdit *box : std::as_const(m_controls.amounts))
        if (box) {
            box->setCurrencySymbol(symbol);
            box->setCurrencySymbolAligned(symbolAligned(symbol));
        }
    // The plain amount box shows the new symbol at the next refresh.
    m_plainSymbol = symbol;
}

QString BillFace::captionOf(const QString &column) const
{
    // The currency box stands after "显示币种" without a caption of its own.
    if (column.compare(QLatin1String("BiZhongName"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("币种");
    // The box bound to the column: "dbedt<Column>" (face, then stub), the
    // digit-cell box on its DataField, or "dbde<Column>".
    QWidget *box = nullptr;
    // The face box is looked up first, then the date box, then the stub box.
    for (const QString &name : {QStringLiteral("dbedt") + column, QStringLiteral("dbde") + column,
                                QStringLiteral("dbedt") + column + QLatin1Char('2')}) {
        box = m_named.value(name);
        if (box)
            break;
    }
    if (!box)
        for (TsncDBCurrencyEdit *e : m_digitBoxes)
            if (e && e->DataField().compare(column, Qt::CaseInsensitive) == 0) {
                box = e;
                break;
            }
    if (!box || !box->parentWidget())
        return column;
    // Its caption: the label of its row, nearest left of it.
    const QRect r = box->geometry();
    QLabel *best = nullptr;
    for (QLabel *l : box->parentWidget()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
        const QRect lr = l->geometry();
        if (l->text().trimmed().isEmpty() || lr.right() > r.left() + 2)
            continue;
        if (lr.bottom() < r.center().y() || lr.top() > r.center().y())
            continue;
        if (!best || lr.right() > best->geometry().right())
            best = l;
    }
    if (!best)
        return column;
    QString caption = best->text();
    // Removes blanks and both the full-width and the ASCII colon.
    caption.remove(QRegularExpression(QStringLiteral("[\\s：:]")));
    return caption.isEmpty() ? column : caption;
}

QString BillFace::formatPlainAmount(double value, const QString &symbol)
{
    const QLocale c = QLocale::c();
    // The C locale gives "." and no grouping, whatever the system locale. -1234.5 with "$" becomes
    // "1234.50", then "1,234.50" with a comma at i=1, and finally "-$1,234.50".
    QString figures = c.toString(qAbs(value), 'f', 2);
    // thousands separators
    const int point = figures.indexOf(QLatin1Char('.'));
    for (int i = point - 3; i > 0; i -= 3)
        figures.insert(i, QLatin1Char(','));
    return (value < 0 ? QStringLiteral("-") : QString()) + symbol + figures;
}

bool BillFace::symbolAligned(const QString &symbol)
{
    // Returns false for a single ASCII character such as "$" and for "￥"; any other symbol, such
    // as "US$", gives true.
    const bool oneByte = symbol.size() == 1 && symbol.at(0).unicode() < 0x80;
    return !(oneByte || symbol == QStringLiteral("￥"));
}

void BillFace::subKindChanged()
{
    if (m_controls.subKind)
        m_bill.subKindChosen(m_controls.subKind->currentText());
}

void BillFace::pickDrawer()
{
    bool picked = false;
    QVariant id, name;
    // The unique_ptr owns the returned dataset. Nothing picked, or an empty dataset, leaves the
    // bill as it was.
    std::unique_ptr<ClientDataSet> drawer(SelectCPDanWei(picked, id, name));
    if (!picked || !drawer || drawer->isEmpty())
        return;
    m_bill.drawerPicked(drawer.get());
}

bool BillFace::pickPayee(bool bankNumber)
{
    bool picked = false;
    QVariant id, name;
    // bankNumber is passed through to the bill's setPayee; returns false when nothing was picked.
    std::unique_ptr<ClientDataSet> payee(SelectCustomer(picked, id, name));
    if (!picked || !payee || payee->isEmpty())
        return false;
    m_bill.setPayee(payee.get(), bankNumber);
    return true;
}

bool BillFace::pickPurpose()
{
    QVariant key, name;
    if (!SelectZhaiYao(key, name))
        return false;
    m_bill.setPicked(QStringLiteral("ZhaiYao"), name);
    return true;
}

bool BillFace::pickSubject(const QString &column)
{
    QVariant key, name;
    if (!SelectKM(key, name))
        return false;
    m_bill.setPicked(column, name);
    return true;
}

QString BillFace::pickCurrency()
{
    QVariant key, name, symbol, remark;
    if (!SelectBiZhong(key, name, symbol, remark))
        return QString();
    QString s = symbol.toString().trimmed();
    if (s.isNull())
        s = QStringLiteral("");
    m_bill.setCurrency(name, s);
    return s;
}

void BillFace::showFiguresLocked(bool locked)
{
    // Returns early when the state is unchanged, so the call each refresh makes costs little.
    if (locked == m_figuresLocked)
        return;
    m_figuresLocked = locked;
    // A box's link asks its field whether it may be modified: asked again now.
    for (FieldLink *link : m_window->findChildren<FieldLink *>())
        link->setReadOnly(link->readOnly());
    for (const QPointer<QAction> &a : std::as_const(m_pickers))
        if (a)
            a->setEnabled(!locked);
    if (m_controls.subKind)
        m_controls.subKind->setEnabled(!locked);
    if (m_controls.showCurrency)
        m_controls.showCurrency->setEnabled(!locked);
    // The count boxes, the stub's plain amount and the dates write through the face.
    for (Binding *b : std::as_const(m_bindings))
        if ((b->kind == Binding::Custom || b->kind == Binding::PlainAmount || b->kind == Binding::Date) && b->widget)
            static_cast<QLineEdit *>(b->widget.data())->setReadOnly(locked);
}

void BillFace::updateControls()
{
    showFiguresLocked(m_bill.figuresLocked());
    if (m_controls.daxie)
        m_controls.daxie->setVisible(m_bill.hasRow());
    if (m_controls.voidStamp)
        m_controls.voidStamp->setVisible(m_bill.state() == StateVoid);
}
