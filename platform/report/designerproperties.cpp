/*
 * Builds one form of editors for the page size and every item property, shows only the rows that
 * fit the selected item's kind, and reports operator changes as two signals. load fills the
 * editors with the loading flag set, so the change handlers emit nothing while it runs; afterwards
 * each change emits itemEdited or pageEdited, and the receiver reads the values back through
 * edited or pageSize. Lengths read back are snapped to the micrometre the same way as the canvas,
 * so panel edits and drags give matching values. The panel never changes a template itself.
 */
#include "report/designerproperties.h"

#include "report/designcanvas.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <initializer_list>

using ReportDesign::snap;
using ReportDesign::snapRect;

namespace {

// Keyboard tracking is off, so valueChanged fires once when typing ends (Enter or focus loss), not
// per keystroke; each emission becomes one edit. The 0.1 mm step matches the canvas's small key
// step.
QDoubleSpinBox *mmSpin(const QString &name, double min, double max)
{
    auto *s = new QDoubleSpinBox;
    s->setObjectName(name);
    s->setRange(min, max);
    s->setDecimals(2);
    s->setSingleStep(0.1);
    s->setSuffix(QStringLiteral(" mm"));
    s->setKeyboardTracking(false);
    return s;
}

} // namespace

DesignerProperties::DesignerProperties(const QStringList &columns, QWidget *parent) : QWidget(parent)
{
    form = new QFormLayout(this);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // The page size is limited to 10–2000 mm on each side.
    spnPageW = mmSpin(QStringLiteral("spnPageW"), 10, 2000);
    spnPageH = mmSpin(QStringLiteral("spnPageH"), 10, 2000);
    form->addRow(QStringLiteral("页宽"), spnPageW);
    form->addRow(QStringLiteral("页高"), spnPageH);
    edtName = new QLineEdit;
    edtName->setObjectName(QStringLiteral("edtName"));
    form->addRow(QStringLiteral("名称"), edtName);
    lblKind = new QLabel;
    form->addRow(QStringLiteral("类型"), lblKind);
    // Positions may be negative; sizes start at 0 here and loadEditors lowers the minimum for
    // lines.
    spnX = mmSpin(QStringLiteral("spnX"), -10000, 10000);
    spnY = mmSpin(QStringLiteral("spnY"), -10000, 10000);
    spnW = mmSpin(QStringLiteral("spnW"), 0, 10000);
    spnH = mmSpin(QStringLiteral("spnH"), 0, 10000);
    form->addRow(QStringLiteral("左"), spnX);
    form->addRow(QStringLiteral("上"), spnY);
    form->addRow(QStringLiteral("宽"), spnW);
    form->addRow(QStringLiteral("高"), spnH);
    chkVisible = new QCheckBox(QStringLiteral("显示"));
    chkVisible->setObjectName(QStringLiteral("chkVisible"));
    form->addRow(QString(), chkVisible);
    edtText = new QLineEdit;
    edtText->setObjectName(QStringLiteral("edtText"));
    edtText->setToolTip(QStringLiteral("字段写在方括号中，如 [CPName]"));
    form->addRow(QStringLiteral("文字"), edtText);
    cmbInsertColumn = new QComboBox;
    cmbInsertColumn->setObjectName(QStringLiteral("cmbInsertColumn"));
    // A placeholder sits at index 0 with the columns after it, so the insert handler ignores index
    // 0.
    cmbInsertColumn->addItem(QStringLiteral("（插入字段）"));
    cmbInsertColumn->addItems(columns);
    form->addRow(QString(), cmbInsertColumn);
    cmbFormat = new QComboBox;
    cmbFormat->setObjectName(QStringLiteral("cmbFormat"));
    cmbFormat->setEditable(true);
    // Editable with presets; whatever text is left is read back trimmed into the item's format.
    cmbFormat->addItems({QString(), QStringLiteral("date:yyyy-MM-dd"), QStringLiteral("date:yyyy年M月d日"),
                         QStringLiteral("date:yyyy"), QStringLiteral("date:MM"), QStringLiteral("date:dd"),
                         QStringLiteral("number:0.00"), QStringLiteral("number:#,##0.00"), QStringLiteral("number:¥#,##0.00")});
    form->addRow(QStringLiteral("格式"), cmbFormat);
    chkWrap = new QCheckBox(QStringLiteral("自动换行"));
    chkWrap->setObjectName(QStringLiteral("chkWrap"));
    form->addRow(QString(), chkWrap);
    cmbFont = new QComboBox;
    cmbFont->setObjectName(QStringLiteral("cmbFont"));
    cmbFont->setEditable(true);
    cmbFont->addItems({QStringLiteral("宋体"), QStringLiteral("黑体")});
    form->addRow(QStringLiteral("字体"), cmbFont);
    spnFontSize = new QDoubleSpinBox;
    spnFontSize->setObjectName(QStringLiteral("spnFontSize"));
    spnFontSize->setRange(1, 200);
    spnFontSize->setDecimals(1);
    spnFontSize->setSingleStep(0.5);
    spnFontSize->setSuffix(QStringLiteral(" 磅"));
    spnFontSize->setKeyboardTracking(false);
    form->addRow(QStringLiteral("字号"), spnFontSize);
    // The three style boxes share one row widget so that setRowVisible can show or hide them
    // together.
    auto *styles = styleRow = new QWidget;
    auto *styleLayout = new QHBoxLayout(styles);
    styleLayout->setContentsMargins(0, 0, 0, 0);
    chkBold = new QCheckBox(QStringLiteral("粗体"));
    chkItalic = new QCheckBox(QStringLiteral("斜体"));
    chkUnderline = new QCheckBox(QStringLiteral("下划线"));
    chkBold->setObjectName(QStringLiteral("chkBold"));
    chkItalic->setObjectName(QStringLiteral("chkItalic"));
    chkUnderline->setObjectName(QStringLiteral("chkUnderline"));
    styleLayout->addWidget(chkBold);
    styleLayout->addWidget(chkItalic);
    styleLayout->addWidget(chkUnderline);
    form->addRow(QString(), styles);
    edtColor = new QLineEdit;
    edtColor->setObjectName(QStringLiteral("edtColor"));
    // The mask admits '#' and six hex digits, the same form color.name() produces when loading.
    edtColor->setInputMask(QStringLiteral("\\#HHHHHH"));
    form->addRow(QStringLiteral("颜色"), edtColor);
    cmbAlign = new QComboBox;
    cmbAlign->setObjectName(QStringLiteral("cmbAlign"));
    cmbAlign->addItems({QStringLiteral("左对齐"), QStringLiteral("居中"), QStringLiteral("右对齐")});
    form->addRow(QStringLiteral("水平"), cmbAlign);
    cmbVAlign = new QComboBox;
    cmbVAlign->setObjectName(QStringLiteral("cmbVAlign"));
    cmbVAlign->addItems({QStringLiteral("顶端"), QStringLiteral("居中"), QStringLiteral("底端")});
    form->addRow(QStringLiteral("垂直"), cmbVAlign);
    spnSpacing = mmSpin(QStringLiteral("spnSpacing"), 0, 100);
    form->addRow(QStringLiteral("字间距"), spnSpacing);
    cmbField = new QComboBox;
    cmbField->setObjectName(QStringLiteral("cmbField"));
    cmbField->setEditable(true);
    cmbField->addItems(columns);
    form->addRow(QStringLiteral("金额字段"), cmbField);
    spnCells = new QSpinBox;
    spnCells->setObjectName(QStringLiteral("spnCells"));
    spnCells->setRange(1, 20);
    spnCells->setKeyboardTracking(false);
    form->addRow(QStringLiteral("格数"), spnCells);
    // The cell width has a minimum of 0.1 mm, so it can never be zero.
    spnPitch = mmSpin(QStringLiteral("spnPitch"), 0.1, 100);
    form->addRow(QStringLiteral("格宽"), spnPitch);
    edtCurrency = new QLineEdit;
    edtCurrency->setObjectName(QStringLiteral("edtCurrency"));
    edtCurrency->setToolTip(QStringLiteral("¤ 为票据币种的符号（人民币为 ￥）；其他文字则总是打印该符号；空为不打印符号"));
    form->addRow(QStringLiteral("货币符号"), edtCurrency);
    edtFile = new QLineEdit;
    edtFile->setObjectName(QStringLiteral("edtFile"));
    form->addRow(QStringLiteral("图片文件"), edtFile);
    chkKeepAspect = new QCheckBox(QStringLiteral("保持比例"));
    chkKeepAspect->setObjectName(QStringLiteral("chkKeepAspect"));
    form->addRow(QString(), chkKeepAspect);
    spnLineWidth = mmSpin(QStringLiteral("spnLineWidth"), 0, 20);
    form->addRow(QStringLiteral("线宽"), spnLineWidth);


    // Every change of an editor is reported (the designer makes it one undo step).
    auto apply = [this] {
        if (!loading)
            Q_EMIT itemEdited();
    };
    for (QDoubleSpinBox *s : {spnX, spnY, spnW, spnH, spnFontSize, spnSpacing, spnPitch, spnLineWidth})
        connect(s, &QDoubleSpinBox::valueChanged, this, apply);
    connect(spnCells, &QSpinBox::valueChanged, this, apply);
    // Line edits report on editingFinished, not on each keystroke, so a typed name or text is one
    // edit.
    for (QLineEdit *e : {edtName, edtText, edtColor, edtCurrency, edtFile})
        connect(e, &QLineEdit::editingFinished, this, apply);
    for (QCheckBox *c : {chkVisible, chkWrap, chkBold, chkItalic, chkUnderline, chkKeepAspect})
        connect(c, &QCheckBox::toggled, this, apply);
    // The alignment combos are not editable, so an index change covers every edit.
    for (QComboBox *c : {cmbAlign, cmbVAlign})
        connect(c, &QComboBox::currentIndexChanged, this, apply);
    // Editable combos report both when an entry is picked from the list and when typed text is
    // finished.
    for (QComboBox *c : {cmbFormat, cmbFont, cmbField}) {
        connect(c, &QComboBox::activated, this, apply);
        connect(c->lineEdit(), &QLineEdit::editingFinished, this, apply);
    }
    // Inserts "[column]" at the text cursor and resets the combo to the placeholder so the same
    // column can be chosen again. itemEdited is emitted directly because insert alone does not
    // finish editing.
    connect(cmbInsertColumn, &QComboBox::activated, this, [this](int index) {
        if (index <= 0 || loading)
            return;
        edtText->insert(QStringLiteral("[%1]").arg(cmbInsertColumn->itemText(index)));
        cmbInsertColumn->setCurrentIndex(0);
        Q_EMIT itemEdited();
    });
    // Page editors emit their own signal so the receiver can tell page changes from item changes.
    for (QDoubleSpinBox *s : {spnPageW, spnPageH})
        connect(s, &QDoubleSpinBox::valueChanged, this, [this] {
            if (!loading)
                Q_EMIT pageEdited();
        });
}

void DesignerProperties::load(const ReportTemplate &doc, const QString &selected)
{
    // The flag stays set across both the page and item editors, so nothing in load emits a signal.
    loading = true;
    spnPageW->setValue(doc.pageSize.width());
    spnPageH->setValue(doc.pageSize.height());
    // When no item has the selected name the pointer is null and only the page rows stay visible.
    loadEditors(doc.item(selected));
    loading = false;
}

QSizeF DesignerProperties::pageSize() const
{
    // E.g. a spin value of 210.0004 comes back as 210.0.
    return QSizeF(snap(spnPageW->value()), snap(spnPageH->value()));
}

void DesignerProperties::setRowVisible(QWidget *w, bool visible)
{
    form->setRowVisible(w, visible);
}

void DesignerProperties::loadEditors(const ReportItem *it)
{
    // Rows are shown or hidden before the no-item return, so with no item every item row is
    // hidden; the Text default for kind is never used because each row also needs has.
    const bool has = it != nullptr;
    const auto kind = has ? it->kind : ReportItem::Text;
    const bool chars = has && (kind == ReportItem::Text || kind == ReportItem::Digits);
    for (QWidget *w : std::initializer_list<QWidget *>{edtName, lblKind, spnX, spnY, spnW, spnH, chkVisible})
        setRowVisible(w, has);
    for (QWidget *w : std::initializer_list<QWidget *>{cmbFont, spnFontSize, styleRow, cmbVAlign})
        setRowVisible(w, chars);
    // Digits are centred in their cells; alignment and spacing are for texts.
    setRowVisible(cmbAlign, has && kind == ReportItem::Text);
    setRowVisible(spnSpacing, has && kind == ReportItem::Text);
    // Colour applies to text, digits, lines and boxes; line width only to lines and boxes.
    setRowVisible(edtColor, has && kind != ReportItem::Picture);
    for (QWidget *w : std::initializer_list<QWidget *>{edtText, cmbInsertColumn, cmbFormat, chkWrap})
        setRowVisible(w, has && kind == ReportItem::Text);
    for (QWidget *w : std::initializer_list<QWidget *>{cmbField, spnCells, spnPitch, edtCurrency})
        setRowVisible(w, has && kind == ReportItem::Digits);
    setRowVisible(edtFile, has && kind == ReportItem::Picture);
    setRowVisible(chkKeepAspect, has && kind == ReportItem::Picture);
    setRowVisible(spnLineWidth, has && (kind == ReportItem::Line || kind == ReportItem::Box));
    if (!has)
        return;
    edtName->setText(it->name);
    lblKind->setText(kindCaption(kind));
    // Lines keep negative width or height to show their direction, e.g. a line from x 50 back to x
    // 30 has width −20. The minimum is set before the values so that such a size is not clamped to
    // 0, and it is reset to 0 for other kinds.
    const double minSize = kind == ReportItem::Line ? -10000 : 0;
    spnW->setMinimum(minSize);
    spnH->setMinimum(minSize);
    // Hidden rows are filled too; edited reads only the rows of the item's kind, so values in
    // other rows are never used.
    spnX->setValue(it->rect.x());
    spnY->setValue(it->rect.y());
    spnW->setValue(it->rect.width());
    spnH->setValue(it->rect.height());
    chkVisible->setChecked(it->visible);
    edtText->setText(it->text);
    cmbFormat->setEditText(it->format);
    chkWrap->setChecked(it->wrap);
    cmbFont->setEditText(it->font.family);
    spnFontSize->setValue(it->font.size);
    chkBold->setChecked(it->font.bold);
    chkItalic->setChecked(it->font.italic);
    chkUnderline->setChecked(it->font.underline);
    edtColor->setText(it->color.name());
    // Index and enum value are converted directly both ways, so the combo entries and the enum
    // must list the same alignments in the same order.
    cmbAlign->setCurrentIndex(int(it->align));
    cmbVAlign->setCurrentIndex(int(it->valign));
    spnSpacing->setValue(it->spacing);
    cmbField->setEditText(it->field);
    spnCells->setValue(it->cells);
    spnPitch->setValue(it->pitch);
    edtCurrency->setText(it->currency);
    edtFile->setText(it->file);
    chkKeepAspect->setChecked(it->keepAspect);
    spnLineWidth->setValue(it->lineWidth);
}

QString DesignerProperties::kindCaption(ReportItem::Kind k)
{
    switch (k) {
    case ReportItem::Text: return QStringLiteral("文字");
    case ReportItem::Digits: return QStringLiteral("金额格");
    case ReportItem::Picture: return QStringLiteral("图片");
    case ReportItem::Line: return QStringLiteral("直线");
    case ReportItem::Box: return QStringLiteral("方框");
    }
    // Reached only for a value outside the listed kinds.
    return {};
}

ReportItem DesignerProperties::edited(const ReportItem &current) const
{
    // Starting from a copy keeps the kind and every property whose rows are not read below.
    ReportItem it = current;
    it.name = edtName->text().trimmed();
    // x, y, width and height are snapped to the micrometre like canvas drags.
    it.rect = snapRect(QRectF(spnX->value(), spnY->value(), spnW->value(), spnH->value()));
    it.visible = chkVisible->isChecked();
    if (it.kind == ReportItem::Text) {
        it.text = edtText->text();
        it.format = cmbFormat->currentText().trimmed();
        it.wrap = chkWrap->isChecked();
    }
    // Digits hide the horizontal alignment and spacing rows, but they are still read here; they
    // hold what loadEditors put there, so the loaded values come back.
    if (it.kind == ReportItem::Text || it.kind == ReportItem::Digits) {
        it.font.family = cmbFont->currentText().trimmed();
        it.font.size = spnFontSize->value();
        it.font.bold = chkBold->isChecked();
        it.font.italic = chkItalic->isChecked();
        it.font.underline = chkUnderline->isChecked();
        it.align = ReportItem::HAlign(cmbAlign->currentIndex());
        it.valign = ReportItem::VAlign(cmbVAlign->currentIndex());
        it.spacing = snap(spnSpacing->value());
    }
    if (it.kind != ReportItem::Picture) {
        const QColor c(edtColor->text().trimmed());
        // Text that QColor cannot parse, such as an unfinished mask, keeps the previous colour.
        if (c.isValid())
            it.color = c;
    }
    if (it.kind == ReportItem::Digits) {
        it.field = cmbField->currentText().trimmed();
        it.cells = spnCells->value();
        it.pitch = snap(spnPitch->value());
        // Currency is not trimmed, unlike the other text fields, so any spaces in it are kept.
        it.currency = edtCurrency->text();
    }
    if (it.kind == ReportItem::Picture) {
        it.file = edtFile->text().trimmed();
        it.keepAspect = chkKeepAspect->isChecked();
    }
    if (it.kind == ReportItem::Line || it.kind == ReportItem::Box)
        it.lineWidth = snap(spnLineWidth->value());
    return it;
}
