#pragma once
// The face of a bill window: its editors bound to the columns of the bill row
// (cdsData of the bill base window), the picker buttons inside the boxes, and the
// steps every bill window shares: the drawer, payee, purpose, subject and
// currency picks, the headings and template path, the capital amount, the date
// texts, the remembered drawer and sub-kind.
//
// The bill base window owns one BillFace for a window built from its kind's row
// (BillKinds) and calls it from its handlers; what the face does for a kind
// comes from that row.
#include "bills/BillKinds.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class ClientDataSet;
class Field;
class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QWidget;
class TfrmBaseToolPiaoJu;
class TsncCustomCurrencyEdit;
class TwqLabel;

class BillFace : public QObject
{
public:
    BillFace(TfrmBaseToolPiaoJu *window, const BillKind &kind);
    ~BillFace() override;

    // Puts the page the window's form was set up on into the window and
    // finishes it from the kind's row: the window takes the kind's caption; the
    // page gets the face's colours (styleSheet), the bottom strip
    // (addBottomStrip), the stub's visibility and the sub-kinds of the sub-kind
    // box; the stub keeps its width beside the face; every control of the page is
    // bound (bindPage), the picker buttons are wired (wirePickers), "显示币种" and
    // the sub-kind box reach the window's handlers.
    void installPage(QWidget *page);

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
    // button opens a calendar; Delete empties the date.
    void bindDate(QLineEdit *edit, const QString &column);
    // A digit-cell amount box on a float column; every change of the operator
    // writes the column, then runs onChange.
    void bindAmount(TsncCustomCurrencyEdit *edit, const QString &column, std::function<void()> onChange);
    // A plain currency box (the stub's amount on the cheque and the credit
    // voucher): shows the amount with the currency symbol, thousands separators
    // and two decimals; typing a number writes the column when the box is left.
    void bindPlainAmount(QLineEdit *edit, const QString &column);
    // Display format of the plain currency boxes: the symbol before the figures.
    void setPlainAmountSymbol(const QString &symbol);
    // The text of a refused amount: "“inf”不是有效的金额……".
    static QString MsgNotAnAmount(const QString &text);
    // A box whose text is written by its own handler (the cash slip's counts).
    void bindCustom(QLineEdit *edit, const QString &column, std::function<void(const QString &)> onEdited);

    // Binds every control of a bill page by its name: "dbedt<Column>" and
    // "dbedt<Column>2" text boxes ("dbedtBiZhong" on BiZhongName, the plain
    // currency box "dbedtXiaoxie2" on XiaoxieJiner), "dbde<Column>" date boxes,
    // the capital-amount label "dblbDaxie", and the digit-cell boxes on their
    // DataField (onAmountChange runs after each of the operator's changes).
    void bindPage(QWidget *page, std::function<void()> onAmountChange);

    // The picker buttons, by the column a box is bound to ("dbedt<Column>", on the
    // stub "dbedt<Column>2"): the drawer picker on CPName and CPBankName, the
    // payee picker on SPName and SPBankName, the purpose picker on ZhaiYao, the
    // subject pickers on KMJ and KMD (on the face only; the stub's subject boxes
    // are plain), the currency picker on the currency box. Each button runs the
    // window's handler of that picker.
    void wirePickers(QWidget *page);

    // A button inside a box (the picker button); returns its action.
    static QAction *addButton(QLineEdit *edit, std::function<void()> onClick);

    // Shows the bill row's values in every bound control.
    void refresh();

    // ---- shared steps ------------------------------------------------------
    // The plain amount text for a symbol: S + ",0.00;-" + S + ",0.00".
    static QString formatPlainAmount(double value, const QString &symbol);
    // Whether a currency symbol is drawn aligned to the first cell: not for a
    // single one-byte character nor for "￥".
    static bool symbolAligned(const QString &symbol);
    // The symbol of a currency (BiZhong.BZFuHao of that BZName, trimmed); a
    // currency not in the list: "￥" for 人民币 (or no name), otherwise none.
    static QString currencySymbolOf(const QString &currencyName);
    // The amount boxes show a currency symbol: the digit-cell boxes (aligned as
    // symbolAligned says) and the plain stub box.
    void showCurrencySymbol(const QString &symbol);
    // The amount boxes show the symbol of the shown bill's currency (looked up
    // when the bill's BiZhongName differs from the one last shown). Every
    // refresh runs it, so 新增, 复制 and opening a bill bring the symbol along.
    void followCurrency();
    // The caption the window shows for a column: the label left of the box
    // bound to it ("流水号" for BillID); the column's name when it has none.
    QString captionOf(const QString &column) const;
    // Text fit for a file name: separators, drive colons, wildcard characters and
    // ".." removed (a sub-kind typed into its box becomes part of a template name).
    static QString fileNamePart(const QString &text);
    // Capital date text of a window with capital dates: Y " 年 " M " 月 " D " 日 ".
    static QString capitalDateText(const QDate &date);
    // "yyyy 年 mm 月 dd 日".
    static QString figureDateText(const QDate &date);
    // Head-office bank without surrounding blanks and control characters.
    static QString trimmedBank(const QString &bank);

    // Face heading lbZPHeader and stub heading lbZPHeader2 for the head-office
    // bank B, the window's sub-kind and its bill and stub names, composed as the
    // kind wants; the template path := HeadBankName + "\" + the template name of
    // the sub-kind.
    void composeHeadings(const QString &B);
    // The two headings for the head-office bank B and a sub-kind (the template
    // path is left alone): a reopened bill's headings name its own bank and sub-kind.
    void showHeadings(const QString &B, const QString &subKind);
    // The operator changed the sub-kind box cmbZPType: SubType := its text;
    // headings and template path with the head-office bank as stored.
    void subKindChanged();

    // Reads the remembered drawer and sub-kind (PJCreate/<stem>EndCustomID,
    // <stem>Type with the kind's ini stem) into the window; when the drawer still
    // exists, fills it into the new bill and composes headings and template path
    // with its trimmed head-office bank.
    void restoreDrawer();
    // Writes the two ini keys of the save click.
    void rememberDrawer();
    // Drawer picker: fills the picked drawer and composes headings and template
    // path with its trimmed head-office bank; nothing picked: nothing changes.
    void pickDrawer();
    // Payee picker; with bankNumber also SPBankHangHao. Returns whether picked.
    bool pickPayee(bool bankNumber = false);
    // Purpose text picker into ZhaiYao.
    bool pickPurpose();
    // Subject picker into KMJ (debit) or KMD (credit).
    bool pickSubject(const QString &column);
    // Currency picker: BiZhongName and the symbol of the amount boxes (the
    // digit-cell boxes dbCedtXiaoxie and, where the stub has one, dbCedtXiaoxie2;
    // the plain stub box through setPlainAmountSymbol); then UpdateDaxie and post.
    // Returns the trimmed symbol, or a null string when nothing was picked.
    QString pickCurrency();
    // DaxieJiner := (BiZhongName when showCurrency) + the capital words of XiaoxieJiner.
    void updateDaxie(bool showCurrency);
    // Amount change: the row is posted and put into edit again.
    void postAndEdit();

    // The capital-amount label shows while there is a row, the void stamp
    // while the bill is void.
    void updateControls();
    // The text of the issue date CPDate (other fields: Text unchanged): capital
    // year, month and day or "yyyy 年 mm 月 dd 日", as the kind wants; a null date
    // is today. The stub's label lbCPDate shows the figures. A failure leaves
    // Text empty.
    void issueDateText(Field &Sender, QString &Text);

    // Whether the bill row exists.
    bool hasRow() const;
    // The State of the row ("" without a row).
    QString state() const;

private:
    struct Binding;
    ClientDataSet *ds() const;
    Field *field(const QString &column) const;
    void beginEdit();
    void refreshBinding(Binding &b);
    void connectDataSet();
    // Runs a write of a box's value into the row while marking the face as
    // writing; a failed write shows the row again and passes the error on.
    void writeFromBox(const std::function<void()> &write, bool refreshAfter);

    TfrmBaseToolPiaoJu *m_window;
    const BillKind &m_kind;
    QPointer<ClientDataSet> m_connected;
    QList<Binding *> m_bindings;
    QString m_plainSymbol = QStringLiteral("￥");
    std::optional<QString> m_symbolShownFor; // the currency whose symbol the boxes show
    bool m_refreshing = false;
    int m_writing = 0;
};
