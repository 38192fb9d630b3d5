#pragma once
// 新票据登记: the window of the register of blank bill forms received from the
// banks (TBlankRegister: for each bill kind, one row per paper number with the
// drawer account it belongs to). The window shows the register's kinds and rows,
// takes the drawer account and the range, and hands them to the register.
#include "bills/BlankRegister.h"
#include "core/BaseToolFrm.h"

#include <QString>

class CheckBoxDelegate;
class ClientDataSet;
class GridPrinter;
class KeywordFilter;

namespace Ui {
class TfrmNewPiaoJu;
}

class TfrmNewPiaoJu : public TfrmBaseTool
{
    Q_OBJECT
public:
    explicit TfrmNewPiaoJu(QWidget *owner = nullptr);
    ~TfrmNewPiaoJu() override;

    // The most numbers one click of "开始添加" registers.
    static constexpr int MaxRangeCount = TBlankRegister::MaxRangeCount;

    // Marks the window modified while the register holds unsaved changes;
    // 保存 enabled exactly then; 打印, Excel and 删行 shown exactly while the
    // grid shows rows.
    void UpdateControls() override;
    // Saves the register's changes (the added rows numbered inside the save) and
    // takes them as saved. A failure is shown in the error box; the rows stay in
    // the grid unsaved and the result is false.
    bool SaveData() override;

    // The bill kinds into the left list.
    void LoadKinds();
    // The register rows of a kind into the grid.
    void LoadGrid(const QString &KindCode);
    // The rows of the kind now current in the list.
    void KindChanged();
    // The keyword filter: the box's text in any shown field of the row.
    bool FilterRecord(ClientDataSet &DataSet);

    // Handlers.
    void bbtnSaveClick();
    void bbtnRefreshClick();
    void bbtnDelDetailClick();
    void bbtnExcelClick();
    void bbtnPrintClick();
    void timChangeTimer();
    void cdsLeftAfterScroll();
    void edtCPBankNamePropertiesButtonClick();
    void cxButton1Click();

    // The condition of the rows the grid shows ("PJTypeID = '001'").
    QString WhereText;
    // The drawer account chosen; empty until one is, kept for the window's life.
    QString DrawerZongBankName;
    QString DrawerBankName;
    QString DrawerBankAcc;
    QString DrawerBankHangHao;

    // The register shown; its kinds and rows.
    TBlankRegister *Register = nullptr;
    ClientDataSet *cdsLeft = nullptr;
    ClientDataSet *cdsGrid = nullptr;
    GridPrinter *dxComponentPrinterMain = nullptr;
    Ui::TfrmNewPiaoJu *ui;

protected:
    void FormCreate() override;

private:
    // Modified follows the register's unsaved changes (the save question asks then).
    void NoteChanges();
    // The kinds list back on the kind whose rows the grid shows.
    void ShowLoadedKind();
    // The drawer account chosen.
    TBlankRegister::Account DrawerAccount() const;
    // Captions, order and visibility of the grid's columns after a load.
    void SetGridFields();
    void SetGridColumns();

    KeywordFilter *m_keyword = nullptr;
    QString m_loadedKind; // the kind whose rows the grid shows
    CheckBoxDelegate *m_stateDelegate = nullptr;
};
