#pragma once
// 新票据登记: the register of blank bill forms received from the banks. For each
// bill kind, one row per paper number with the drawer account it belongs to.
#include "core/BaseToolFrm.h"

#include <QString>

class CheckBoxDelegate;
class ClientDataSet;
class DbConnection;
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
    static constexpr int MaxRangeCount = 10000;

    // Marks the window modified while the register holds unsaved changes;
    // 保存 enabled exactly then; 打印, Excel and 删行 shown exactly while the
    // grid shows rows.
    void UpdateControls() override;
    // Applies the register's changes in one transaction and takes them as saved.
    // A failure is shown in the error box; the rows stay in the grid unsaved and
    // the result is false.
    bool SaveData() override;

    // The bill kinds into the left list.
    void LoadKinds();
    // The register rows matching Where (all rows when empty) into the grid.
    void LoadGrid(const QString &Where);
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

    QString GridTable;
    QString KindTable;
    QString WhereText;
    // The drawer account chosen; empty until one is, kept for the window's life.
    QString DrawerZongBankName;
    QString DrawerBankName;
    QString DrawerBankAcc;
    QString DrawerBankHangHao;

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
    // Why the typed range cannot be added (letters in a number, the end below
    // the start, no drawer account chosen); empty when it can.
    QString RangeRefusal(const QString &beginText, const QString &endText) const;
    // Inside the save, with the write lock held: the added rows take the keys
    // after the largest stored one, in the order they were added.
    void AssignRegisterKeys(DbConnection &conn);
    // The key of the first row a click adds: one after the largest stored key and
    // the largest key of the rows in the grid, saved or not.
    QString NextRegisterKey();
    // Appends one row per number from first to last (none when last is below
    // first), the paper number padded to width. An error is shown and takes
    // back every row appended; the result is then false.
    bool AppendRange(qint64 first, qint64 last, int width, const QString &kindID, const QString &kindName);
    // Captions, order and visibility of the grid's columns after a load.
    void SetGridFields();
    void SetGridColumns();

    KeywordFilter *m_keyword = nullptr;
    QString m_loadedKind; // the kind whose rows the grid shows
    CheckBoxDelegate *m_stateDelegate = nullptr;
};
