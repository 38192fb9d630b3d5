#pragma once
// The bill query "票据查询": the stored bills of a kind, of a date range or of a
// condition from the condition builder, narrowed by a keyword; opens the chosen
// bill in the window of its kind; exports, prints and lays out its grid. It
// reads the bill register (BillRegister: PiaoJu and BillClass) and writes nothing.
#include "core/BaseToolFrm.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace Ui {
class TfrmPJQuery;
}
class ClientDataSet;
class DataGrid;
class KeywordFilter;
class QAbstractButton;
class QDateEdit;
class QLineEdit;
class QTimer;

class TfrmPJQuery : public TfrmBaseTool
{
    Q_OBJECT
public:
    explicit TfrmPJQuery(QWidget *owner = nullptr);
    ~TfrmPJQuery() override;

    // The current condition without the word Where: set by the kinds list, the
    // date range and the condition builder, repeated by 刷新.
    QString WhereText;

    // The bill kinds (all of BillClass, by code) and the bills of WhereText.
    ClientDataSet *cdsLeft = nullptr;
    ClientDataSet *cdsGrid = nullptr;
    DataGrid *dbgDataLeft = nullptr;
    DataGrid *dbgData = nullptr;
    QLineEdit *edtPosition = nullptr;
    QDateEdit *dateBegin = nullptr;
    QDateEdit *dateEnd = nullptr;
    QAbstractButton *SpeedButton1 = nullptr;
    QTimer *timChange = nullptr; // 500 ms after the last keystroke in edtPosition

    // The grid's columns in order: field name and caption.
    static const QList<QPair<QString, QString>> &GridColumns();
    // The window class that shows a bill of a kind ("001" -> "TfrmZhiPiao"), from
    // the table of bill kinds; empty for a code of no kind.
    static QString BillWindowClass(const QString &kindCode);
    // Said when the bill of a row is no longer stored.
    static inline const QString MsgBillGone = QStringLiteral("该票据已被删除或不存在，请刷新。");

    // Reloads the grid under the condition (empty: every bill). A failing load
    // shows the data layer's error and leaves the grid's rows as they were.
    void LoadGrid(const QString &Where);
    void LoadKinds();
    void KindChanged();
    // The keyword filter: a row passes when the box is empty or its text occurs,
    // case-sensitive, in the stored value (as text) of one of the grid's fields.
    bool FilterRecord(ClientDataSet &DataSet);
    // Opens the grid's current bill in the window of its kind: when the operator
    // may use that kind's command; a window already showing that bill comes to
    // the front instead of a second one.
    void OpenSelectedBill();

    // Handlers.
    void bbtnQueryClick();
    void bbtnRefreshClick();
    void bbtnExcelClick();
    void bbtnPrintClick();
    void dxBarLargeButton1Click();
    void SpeedButton1Click();
    void timChangeTimer();
    void dbgDataDblClick();

protected:
    void FormCreate() override;

private:
    void PrepareGridFields();
    void ArrangeGridColumns();
    // The grid's columns as a fit sees them: each one's caption, empty when hidden.
    QStringList FittedColumns() const;
    // Remembers the widths the whole list was just fitted to; puts them back when
    // the columns are still those they were fitted with (false otherwise).
    void RememberFullFit();
    bool RestoreFullFit();

    std::unique_ptr<Ui::TfrmPJQuery> ui;
    KeywordFilter *m_keyword = nullptr;
    QStringList m_gridFields; // the fields the grid's columns were last built for
    // The widths the whole list (no keyword) was last fitted to, and the columns
    // they were fitted with: clearing the keyword brings the whole list back with
    // them rather than measuring it again.
    QList<int> m_fullWidths;
    QStringList m_fullColumns;
};
