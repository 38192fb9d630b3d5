#pragma once
// The designer's property panel: the page size and every property of the
// selected item, numerically in mm; the rows that do not apply to the item's
// kind are hidden. It shows what it is given and reports edits; the designer
// decides what becomes of them.

#include "report/reporttemplate.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QSpinBox;

class DesignerProperties : public QWidget
{
    Q_OBJECT
public:
    // 'columns' fill the field lists (insert a field, the amount field).
    explicit DesignerProperties(const QStringList &columns, QWidget *parent = nullptr);

    // Shows the page size and the item named 'selected' (no item: the page only).
    // Editors changed here report nothing.
    void load(const ReportTemplate &doc, const QString &selected);
    // The page size as the editors give it (to the micrometre).
    QSizeF pageSize() const;
    // The item 'current' as the editors describe it.
    ReportItem edited(const ReportItem &current) const;

Q_SIGNALS:
    void itemEdited(); // an item editor was changed by the operator
    void pageEdited(); // a page size editor was changed by the operator

private:
    void setRowVisible(QWidget *w, bool visible);
    void loadEditors(const ReportItem *it);
    static QString kindCaption(ReportItem::Kind k);

    bool loading = false;
    QFormLayout *form = nullptr;
    QDoubleSpinBox *spnPageW = nullptr, *spnPageH = nullptr;
    QLineEdit *edtName = nullptr;
    QLabel *lblKind = nullptr;
    QDoubleSpinBox *spnX = nullptr, *spnY = nullptr, *spnW = nullptr, *spnH = nullptr;
    QCheckBox *chkVisible = nullptr;
    QLineEdit *edtText = nullptr;
    QComboBox *cmbInsertColumn = nullptr;
    QComboBox *cmbFormat = nullptr;
    QCheckBox *chkWrap = nullptr;
    QComboBox *cmbFont = nullptr;
    QDoubleSpinBox *spnFontSize = nullptr;
    QCheckBox *chkBold = nullptr, *chkItalic = nullptr, *chkUnderline = nullptr;
    QWidget *styleRow = nullptr;
    QLineEdit *edtColor = nullptr;
    QComboBox *cmbAlign = nullptr, *cmbVAlign = nullptr;
    QDoubleSpinBox *spnSpacing = nullptr;
    QComboBox *cmbField = nullptr;
    QSpinBox *spnCells = nullptr;
    QDoubleSpinBox *spnPitch = nullptr;
    QLineEdit *edtCurrency = nullptr;
    QLineEdit *edtFile = nullptr;
    QCheckBox *chkKeepAspect = nullptr;
    QDoubleSpinBox *spnLineWidth = nullptr;
};
