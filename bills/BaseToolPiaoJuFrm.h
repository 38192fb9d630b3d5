#pragma once
// Base of the bill windows: one PiaoJu row in cdsData, bill numbering, save
// (which issues the bill), void, delete, copy, reopen, state texts, the button
// bar, preview and print through the bill's template, and the template designer.
//
// A bill window (subclass) in its creation step:
//   void TfrmXxx::FormCreate() {
//       TableName = BillTableName; BillTypeID = ...; BillTypeName = ...;
//       TemplateFile = "....rmf"; TitleText = ...; StubText = ...;
//       TfrmBaseToolPiaoJu::FormCreate();   // runs NewBill()
//       SubType = ...; LastDrawerID = ...; FillDrawer(drawerRow); TemplateFile = HeadBankName + "\\" + ...;
//   }
// and overrides UpdateDaxie(), FieldGetText() (calling this one first) and
// UpdateControls() (calling this one first); its controls go into ClientArea().
// The bar items are linked by this class in the bills' order (新增 查询 复制 |
// 作废 删除 | 保存 | 预览 打印 | 模板修改 | 退出); a subclass links nothing. The
// handlers are virtual: a subclass's bbtnSaveClick replaces the binding and calls
// this one. A window with sub-kinds overrides TemplateNameFor so that a reopened
// bill prints through its own bank's and sub-kind's template.

#include "core/BaseToolFrm.h"

#include <QList>
#include <QString>
#include <QVariant>

class ClientDataSet;
class Field;
class QAction;
class ReportEngine;

class TfrmBaseToolPiaoJu : public TfrmBaseTool
{
    Q_OBJECT
public:
    explicit TfrmBaseToolPiaoJu(QWidget *owner = nullptr);
    ~TfrmBaseToolPiaoJu() override;

    // ---- per-window strings --------------------------------------------------
    // Set by the subclass before the inherited creation step (TableName is
    // TfrmBaseTool's): the kind code "001".."011", the BillClass name of it, the
    // bill and stub names of the headings.
    QString BillTypeID;
    QString BillTypeName;
    QString TitleText;
    QString StubText;
    // Template file name without folder and sub-kind (the cheque's "支票.rmf").
    QString TemplateBase;
    // Template path below the program folder's Report folder: the head-office
    // bank's folder, a backslash and the file name ("工商银行\现金支票.rmf").
    QString TemplateFile;
    // Set by the subclass after the inherited step: the bill sub-kind (stored in
    // PJChildName by FillDrawer) and the CPDanWei.CustomID of the last drawer.
    QString SubType;
    QString LastDrawerID;
    // Head-office bank of the drawer: set by FillDrawer and by OpenBill (the
    // loaded row's ZhongHangName; empty when no row was loaded, so NewBill and
    // copy empty it).
    QString HeadBankName;

    // The bill: at most one PiaoJu row. Its fields are recreated by every load,
    // so OpenBill attaches the field hooks again each time.
    ClientDataSet *cdsData = nullptr;
    // The report the bill prints through (its data row is cdsData's row).
    ReportEngine *RMReportMain = nullptr;

    // The bar item this class adds (caption and hint "模板修改").
    QAction *bbtnModifyRP = nullptr;

    // ---- overrides, in the order of the bases ---------------------------------
    // Modified := the change log holds a change, a pending edit differs from
    // the row's values, or a box holds typed text not yet written; 保存,
    // 预览/打印, 作废, 删除, 复制 follow the bill.
    void UpdateControls() override;
    // Saves the bill (issuing it: State "1" unless void); true when saved. A new
    // purpose text is added to ZhaiYao first. Failures are shown in the default
    // error box; the window keeps its edits and the state it had.
    bool SaveData() override;
    // State "0"/"1"/"2" (missing: "0") as "未出票"/"已出票"/"已作废"; other
    // fields and values give an empty text.
    void FieldGetText(Field &Sender, QString &Text, bool DisplayText) override;
    // XiaoxieJiner: UpdateDaxie; CPDate: CPDateYear/Month/Day in capital words;
    // HPDaoQiRi: HPDaoQiRiDX (an empty date counts as today).
    void FieldChange(Field &Sender) override;

    // ---- virtual operations added here, in this order -------------------------
    // Sets DaxieJiner from XiaoxieJiner; empty here, every bill window overrides it.
    virtual void UpdateDaxie();
    // Previews (Button is bbtnPreview or anything else) or prints directly
    // (Button is bbtnPrint, without "Picture1") the bill through TemplateFile.
    virtual void PrintBill(QAction *Button);
    // Starts a new bill: a new number, today, the operator, state "0", amount 0,
    // "人民币"; the other columns are taken over from the bill shown before.
    virtual void NewBill();
    // Opens the template FileName (a path below Report\) in the report designer.
    virtual void DesignTemplate(const QString &FileName);
    // Loads the stored bill with this BillID (empty: an empty bill with every
    // column). A found bill also sets HeadBankName and the template path from
    // its own head-office bank and sub-kind.
    virtual void OpenBill(const QString &BillID);
    // The template file name (no folder) for a sub-kind. The default keeps the
    // file name of TemplateFile; windows with sub-kinds override it
    // ("现金" -> "现金支票.rmf").
    virtual QString TemplateNameFor(const QString &subType) const;

    // Copies a drawer row (a dataset positioned on a CPDanWei row) into the bill.
    void FillDrawer(ClientDataSet *Drawer);

    // The full path of a template below the program folder's Report folder, or
    // an empty text when the file does not exist or lies outside that folder.
    static QString ResolveTemplatePath(const QString &templateFile);
    // The text of "报表模板文件不存在！".
    static QString MsgTemplateMissing();

    // ---- event handlers (a subclass's handler of the same name replaces the
    // binding and calls the inherited one) ---------------------------------------
    virtual void FormShow();
    void cdsDataBeforePost(ClientDataSet &DataSet);
    virtual void bbtnAddClick();
    virtual void bbtnQueryClick();
    virtual void bbtnCopyClick();
    virtual void bbtnBlankOutClick();
    virtual void bbtnDeleteClick();
    virtual void bbtnSaveClick();
    virtual void bbtnRefreshClick();
    virtual void bbtnPreviewClick();
    virtual void bbtnPrintClick();
    virtual void bbtnModifyRPClick();

protected:
    // Creation step: the inherited one, then NewBill.
    void FormCreate() override;
    // For a subclass's creation step: TableName := the bill table, BillTypeID :=
    // the kind code, BillTypeName := its BillClass name ('' when the row is
    // missing or the name is null).
    void SetBillKind(const QString &kindCode);
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    // Attaches FieldChange to XiaoxieJiner and CPDate and FieldGetText to CPDate
    // and State (OpenBill does it after every load; a window with its own
    // OpenBill calls it and adds its own fields).
    void AttachFieldHooks();
    // Sets the template path from the loaded bill's head-office bank
    // (ZhongHangName) and sub-kind (no row: unchanged). OpenBill calls it after
    // a load; so does a window's own OpenBill that keeps HeadBankName.
    void FollowStoredBillTemplate();
    // Marks the window modified (and asking) when a pending edit differs from
    // the row; run before every save question.
    void NotePendingEdit();
    // QuerySave after NotePendingEdit.
    bool QuerySaveBill();
    // True when the row is being edited and a field differs from its value
    // before the edit (or a new row not yet posted has a value set).
    bool PendingEditDiffers() const;
    // True when a box bound to the bill holds typed text not yet written into
    // its field (the box has not been left).
    bool EditorHoldsChange() const;

private:
    // NewBill's steps 1 to 8, shared with copy.
    void StartNewRow();
    void SnapshotEditRow();
    void SetStringField(const QString &name, const QString &value);

    QList<QVariant> m_editSnapshot;
    bool m_shown = false;
};
