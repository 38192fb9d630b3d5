#pragma once
// Base of the bill windows: the view of one bill (TBill, which holds the PiaoJu
// row in cdsData and does numbering, save (which issues the bill), void, delete,
// copy, reopen, state texts, templates and headings), the button bar, the save
// question, preview and print through the bill's template, and the template
// designer.
//
// A bill window is built from its kind's row of the kinds table (BillKinds): it
// passes its kind code to the constructor and puts its form into the window:
//   TfrmDianHuiPZ::TfrmDianHuiPZ(QWidget *owner) : TfrmBaseToolPiaoJu(owner, PJTypeDianHuiPZ)
//   {
//       SetupBillPage(Ui::TfrmDianHuiPZ());
//   }
// From the row this class then does what every bill window does: the creation
// step has the bill take its kind's strings (table, kind code and name,
// template, bill and stub names), start a new bill and fill in the remembered
// drawer; the face (BillFace) binds the form's boxes once by their names, wires
// the picker buttons by the bound column, adds the bottom strip and the colours,
// and shows what the bill tells it; the handlers below run the pickers, and
// 保存 has the bill remember the drawer and sub-kind. A kind's class holds only
// what its window adds (the cheque's password box, the acceptance draft's
// payee bank number, the cash slip's denomination counts).
//
// The bill's strings (kind code and name, template path, sub-kind, drawer,
// head-office bank) are the bill's: Bill()->TemplateFile. The window asks the
// bill what it allows (canPrint, canVoid, canDelete) and calls it; the bill
// never calls the window.
//
// The bar items are linked by this class in the bills' order (新增 查询 复制 |
// 作废 删除 | 保存 | 预览 打印 | 模板修改 | 退出); a subclass links nothing. The
// handlers are virtual: a subclass's handler replaces the binding and calls
// this one.

#include "bills/Bill.h"
#include "core/BaseToolFrm.h"

#include <QList>
#include <QString>
#include <QVariant>

class BillFace;
struct BillKind;
class ClientDataSet;
class Field;
class QAction;
class QWidget;
class ReportEngine;

class TfrmBaseToolPiaoJu : public TfrmBaseTool
{
    Q_OBJECT
    // The kind's row and the bill the window shows; first, so that the members
    // below can name them.
    const BillKind &m_kind;
    TBill *const m_bill;

public:
    // A bill window of the kind with this code (a code of the kinds table;
    // another code raises AppError).
    TfrmBaseToolPiaoJu(QWidget *owner, const QString &kindCode);
    ~TfrmBaseToolPiaoJu() override;

    // The kind's row.
    const BillKind *Kind() const { return &m_kind; }
    // The bill shown.
    TBill *Bill() const { return m_bill; }
    // The face that shows the bill.
    BillFace *Face() const { return m_face; }

    // The bill's row (the bill's dataset): at most one PiaoJu row.
    ClientDataSet *const cdsData;
    // The report the bill prints through (its print job prepares it).
    ReportEngine *RMReportMain = nullptr;

    // The bar item this class adds (caption and hint "模板修改").
    QAction *bbtnModifyRP = nullptr;

    // ---- overrides, in the order of the bases ---------------------------------
    // Modified := the change log holds a change, a pending edit differs from
    // the row's values, or a box holds typed text not yet written; 保存,
    // 预览/打印, 作废, 删除, 复制 follow the bill.
    void UpdateControls() override;
    // Saves the bill (issuing it: State "1" unless void); true when saved. A new
    // purpose text is added to ZhaiYao in the same transaction (not when the
    // list is full: that is said once per window). What the creation step could
    // not read (kind name, bill number) is read first; while it cannot be, the
    // save is refused. Failures are shown in the default error box; the window
    // keeps its edits and the state it had.
    bool SaveData() override;
    // State "0"/"1"/"2" (missing: "0") as "未出票"/"已出票"/"已作废"; CPDate as
    // the kind's issue date text; other fields and values give an empty text
    // (TBill::fieldGetText).
    void FieldGetText(Field &Sender, QString &Text, bool DisplayText) override;
    // XiaoxieJiner: UpdateDaxie; CPDate: CPDateYear/Month/Day in capital words;
    // HPDaoQiRi: HPDaoQiRiDX (an empty date counts as today).
    void FieldChange(Field &Sender) override;

    // ---- virtual operations added here, in this order -------------------------
    // (each runs the bill's operation; the bill never calls them)
    // Sets DaxieJiner from XiaoxieJiner: the currency name when "显示币种" is
    // ticked followed by the capital words (TBill::updateDaxie).
    virtual void UpdateDaxie();
    // Previews (Button is bbtnPreview or anything else) or prints directly
    // (Button is bbtnPrint) the bill through its print job (TBillPrintJob: the
    // stored bill, read first and again after the print dialog; nothing when
    // another program voided, changed or deleted it since, and the window then
    // shows the stored bill). With
    // unsaved edits it asks "数据已经修改，是否要保存?" first: Yes saves and prints
    // the saved bill, No prints the stored bill through its own template and
    // keeps the edits, Cancel prints nothing.
    virtual void PrintBill(QAction *Button);
    // Starts a new bill: a new number, today, the operator, state "0", amount 0,
    // "人民币"; the other columns are taken over from the bill shown before.
    // Without the kind's name (the creation step could not read it) the name is
    // read first; while it cannot be, NewBill (and 复制) refuse.
    virtual void NewBill();
    // Opens the template FileName (a path below Report\) in the report designer.
    virtual void DesignTemplate(const QString &FileName);
    // Loads the stored bill with this BillID (empty: an empty bill with every
    // column). A found bill also sets HeadBankName and the template path from
    // its own head-office bank and sub-kind (TBill::open).
    virtual void OpenBill(const QString &BillID);
    // Why the shown bill may not be issued, or an empty text (TBill::amountRefusal).
    QString AmountRefusal() const;

    // Copies a drawer row (a dataset positioned on a CPDanWei row) into the bill.
    void FillDrawer(ClientDataSet *Drawer);

    // ---- event handlers (a subclass's handler of the same name replaces the
    // binding and calls the inherited one) ---------------------------------------
    virtual void FormShow();
    void cdsDataBeforePost(ClientDataSet &DataSet);
    virtual void bbtnAddClick();
    virtual void bbtnQueryClick();
    virtual void bbtnCopyClick();
    virtual void bbtnBlankOutClick();
    // 删除 of a void bill after "是否真的删除？"; refused for a bill another
    // program changed or deleted since it was read, and the stored bill shown.
    virtual void bbtnDeleteClick();
    virtual void bbtnSaveClick();
    virtual void bbtnRefreshClick();
    virtual void bbtnPreviewClick();
    virtual void bbtnPrintClick();
    virtual void bbtnModifyRPClick();

    // ---- the picker buttons of the face (wired by the face) ------------------------
    // (An amount typed, "显示币种" and the sub-kind box go from the face to the
    // bill, which follows its own fields: nothing of theirs runs here.)
    // The drawer picker, from every drawer box (CPName, CPBankName).
    virtual void dbedtCPBankNamePropertiesButtonClick();
    // The payee picker, from every payee box (SPName, SPBankName).
    virtual void dbedtSPNamePropertiesButtonClick();
    virtual void dbedtZhaiYaoPropertiesButtonClick();
    virtual void dbedtKMJPropertiesButtonClick();
    virtual void dbedtKMDPropertiesButtonClick();
    virtual void dbedtBiZhongPropertiesButtonClick();

protected:
    // A new, empty page in the window's client area for the kind's form.
    QWidget *NewBillPage();
    // Puts a page the kind's form was set up on into the window (BillFace::installPage).
    void InstallBillPage(QWidget *page);
    // NewBillPage, the form's setupUi, InstallBillPage.
    template <class Form>
    void SetupBillPage(Form &&form)
    {
        QWidget *page = NewBillPage();
        form.setupUi(page);
        InstallBillPage(page);
    }

    // Creation step: the per-window strings from the kind's row; the inherited
    // step, then NewBill; the remembered drawer and sub-kind fill the new bill.
    void FormCreate() override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    // Whether the operator asked for the payment password to be printed (the
    // cheque's "是否填写密码"); no here.
    virtual bool PaymentPasswordShown() const;
    // A failed save's error; a missing value is named by the caption the
    // window shows for its column ("字段值不能为空！,不能保存!（字段：流水号）").
    void ShowSaveError(const std::exception &e);
    // Marks the window modified (and asking) when a pending edit differs from
    // the row; run before every save question.
    void NotePendingEdit();
    // QuerySave after NotePendingEdit.
    bool QuerySaveBill();
    // True when a box bound to the bill holds typed text not yet written into
    // its field (the box has not been left).
    bool EditorHoldsChange() const;

private:
    BillFace *m_face = nullptr;
    bool m_shown = false;
    QString m_purposeNotListed; // told after the save that could not list it
};
