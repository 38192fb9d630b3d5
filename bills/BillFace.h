#pragma once
// The face of a bill window: its editors bound once to the columns of the bill
// (TBill), the picker buttons inside the boxes, the headings, the currency
// symbol of the amount boxes, the capital-amount label and the void stamp.
// The face shows what the bill tells it (TBill::changed and the other signals:
// one refresh per change of the bill) and hands what the operator does to the
// bill or, for the pickers, to the window's handlers.
//
// The bill base window owns one BillFace for a window built from its kind's row
// (BillKinds); what the face does for a kind comes from that row.
#include "bills/BillKinds.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class ClientDataSet;
class Field;
class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QWidget;
class TBill;
class TsncCustomCurrencyEdit;
class TsncDBCurrencyEdit;
class TwqLabel;

class BillFace : public QObject
{
public:
    // What the face leaves to the window: the picker buttons run the window's
    // handlers, which a kind's window may replace (the acceptance draft's payee
    // brings the bank number). Everything else the operator does on the face
    // goes to the bill: an amount typed is written into its field, which the
    // bill follows; "显示币种" and the sub-kind box are the bill's.
    struct Handlers
    {
        std::function<void()> pickDrawer, pickPayee, pickPurpose, pickDebit, pickCredit, pickCurrency;
    };

    BillFace(TBill &bill, QWidget *window, const BillKind &kind, Handlers handlers);
    ~BillFace() override;

    // Puts the page the window's form was set up on into the window's client
    // area and finishes it from the kind's row: the window takes the kind's
    // caption; the page gets the face's colours (styleSheet), the bottom strip
    // (addBottomStrip), the stub's visibility and the sub-kinds of the sub-kind
    // box; the stub keeps its width beside the face; every control of the page is
    // bound (bindPage), the picker buttons are wired (wirePickers), "显示币种" and
    // the sub-kind box reach the bill. The controls the face shows are looked up
    // here, once.
    void installPage(QWidget *page, QWidget *clientArea);

    // The style sheet of a kind's page: its ink on its paper.
    static QString styleSheet(const BillKind &kind);
    // Adds the bottom strip every bill window shares below the face: "显示币种",
    // the currency, the original document number, the remark (unless the kind
    // has it on the face), the serial number, the maker and the state.
    static QFrame *addBottomStrip(QWidget *page, const BillKind &kind);

    // ---- bindings ----------------------------------------------------------
    // A text box on a column through its field link: shows the field's text;
    // what is typed reaches the column when the box is left or the row is posted
    // (a box the layout makes read-only only shows).
    void bindText(QLineEdit *edit, const QString &column);
    // A label showing a column's display text.
    void bindLabel(QLabel *label, const QString &column);
    // The editable sub-kind box on its column; an operator's choice or typing
    // runs onOperatorChange. Loading a bill or any other change from the program
    // never runs it.
    void bindSubKind(QComboBox *box, const QString &column, std::function<void()> onOperatorChange);
    // A date box: shows the field's display text (the window's date text); its
    // button, Alt+Down and F4 open a calendar; a date can be typed (shown as
    // "yyyy-MM-dd" while the caret is in the box), an emptied box empties it.
    void bindDate(QLineEdit *edit, const QString &column);
    // A digit-cell amount box on a float column; every change of the operator
    // writes the column at once (the bill follows its field: capital words,
    // change log).
    void bindAmount(TsncDBCurrencyEdit *edit, const QString &column);
    // A plain currency box (the stub's amount on the cheque and the credit
    // voucher): shows the amount with the currency symbol, thousands separators
    // and two decimals; typing a number writes the column when the box is left.
    void bindPlainAmount(QLineEdit *edit, const QString &column);
    // Display format of the plain currency boxes: the symbol before the figures.
    void setPlainAmountSymbol(const QString &symbol);
    // The text of a refused amount: "“inf”不是有效的金额……".
    static QString MsgNotAnAmount(const QString &text);
    // The text of a refused date: "“2026-13-01”不是有效的日期……".
    static QString MsgNotADate(const QString &text);
    // A box whose text is written by its own handler (the cash slip's counts).
    void bindCustom(QLineEdit *edit, const QString &column, std::function<void(const QString &)> onEdited);

    // Binds every control of a bill page by its name: "dbedt<Column>" and
    // "dbedt<Column>2" text boxes ("dbedtBiZhong" on BiZhongName, the plain
    // currency box "dbedtXiaoxie2" on XiaoxieJiner), "dbde<Column>" date boxes,
    // the capital-amount label "dblbDaxie", and the digit-cell boxes on their
    // DataField.
    void bindPage(QWidget *page);

    // The picker buttons, by the column a box is bound to ("dbedt<Column>", on the
    // stub "dbedt<Column>2"): the drawer picker on CPName and CPBankName, the
    // payee picker on SPName and SPBankName, the purpose picker on ZhaiYao, the
    // subject pickers on KMJ and KMD (on the face only; the stub's subject boxes
    // are plain), the currency picker on the currency box. Each button runs the
    // window's handler of that picker.
    void wirePickers(QWidget *page);

    // A button inside a box (the picker button), which Alt+Down and F4 press
    // too; returns its action.
    static QAction *addButton(QLineEdit *edit, std::function<void()> onClick);

    // Shows the bill row's values in every bound control.
    void refresh();
    // How often refresh has run (one change of the bill, one refresh).
    int refreshCount() const { return m_refreshCount; }

    // ---- shared steps ------------------------------------------------------
    // The plain amount text for a symbol: S + ",0.00;-" + S + ",0.00".
    static QString formatPlainAmount(double value, const QString &symbol);
    // Whether a currency symbol is drawn aligned to the first cell: not for a
    // single one-byte character nor for "￥".
    static bool symbolAligned(const QString &symbol);
    // The amount boxes show a currency symbol: the digit-cell boxes (aligned as
    // symbolAligned says) and the plain stub box.
    void showCurrencySymbol(const QString &symbol);
    // The caption the window shows for a column: the label left of the box
    // bound to it ("流水号" for BillID); the column's name when it has none.
    QString captionOf(const QString &column) const;
    // The operator changed the sub-kind box cmbZPType: the bill's sub-kind
    // becomes its text; headings and template path with the bank as stored.
    void subKindChanged();
    // Drawer picker: the bill takes the picked drawer (headings and template
    // path with its trimmed head-office bank); nothing picked: nothing changes.
    void pickDrawer();
    // Payee picker; with bankNumber also SPBankHangHao. Returns whether picked.
    bool pickPayee(bool bankNumber = false);
    // Purpose text picker into ZhaiYao.
    bool pickPurpose();
    // Subject picker into KMJ (debit) or KMD (credit).
    bool pickSubject(const QString &column);
    // Currency picker: the bill takes the currency and its symbol, which the
    // amount boxes show (the digit-cell boxes dbCedtXiaoxie and, where the stub
    // has one, dbCedtXiaoxie2; the plain stub box).
    // Returns the trimmed symbol, or a null string when nothing was picked.
    QString pickCurrency();

    // The capital-amount label shows while there is a row, the void stamp
    // while the bill is void; a void bill's boxes and pickers are read-only
    // but for its remark.
    void updateControls();

private:
    struct Binding;
    ClientDataSet *ds() const;
    void refreshBinding(Binding &b);
    void showHeadings(const QString &face, const QString &stub);
    // The boxes follow the bill's read-only fields; the pickers, the sub-kind
    // box and "显示币种" are off while the figures are locked.
    void showFiguresLocked(bool locked);
    // Runs a write of a box's value into the row while marking the face as
    // writing; a failed write shows the row again and passes the error on.
    void writeFromBox(const std::function<void()> &write, bool refreshAfter);
    // A date column as it is typed: "yyyy-MM-dd", empty without a date.
    QString typedDateText(const QString &column) const;

    TBill &m_bill;
    QWidget *m_window;
    const BillKind &m_kind;
    Handlers m_handlers;
    QList<Binding *> m_bindings;
    // The controls the face shows, found once when the page is installed.
    struct Controls
    {
        QPointer<QLabel> faceHeading, stubHeading, stubDate, daxie;
        QPointer<QWidget> voidStamp;
        QPointer<QComboBox> subKind;
        QPointer<QCheckBox> showCurrency;
        QList<QPointer<TsncCustomCurrencyEdit>> amounts; // dbCedtXiaoxie, dbCedtXiaoxie2
    } m_controls;
    // The bound boxes by name and the digit-cell boxes, for the captions.
    QHash<QString, QPointer<QWidget>> m_named;
    QList<QPointer<TsncDBCurrencyEdit>> m_digitBoxes;
    QList<QPointer<QAction>> m_pickers; // the buttons inside the boxes (pickers, calendars)
    bool m_figuresLocked = false;
    QString m_plainSymbol = QStringLiteral("￥");
    bool m_refreshing = false;
    int m_writing = 0;
    bool m_takingDate = false; // a typed date is being taken (its message box may end the edit again)
    int m_refreshCount = 0;
};
