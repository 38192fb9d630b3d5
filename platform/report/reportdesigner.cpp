#include "report/reportdesigner.h"
#include "report/reportformat.h"

#include "system/apperror.h"
#include "ui/modal.h"
#include "ui/msgbox.h"
#include "report/reportrenderer.h"
#include "system/safefile.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>
#include <functional>

namespace {

const QString kBackgroundPicture = QStringLiteral("Picture1");

// Lengths are kept to the micrometre so that steps of 0.1 mm add up exactly.
double snap(double mm) { return std::round(mm * 1000.0) / 1000.0; }

QRectF snapRect(const QRectF &r) { return QRectF(snap(r.x()), snap(r.y()), snap(r.width()), snap(r.height())); }

// Handles of a selected item: 0..7 clockwise from the top-left corner.
enum Handle { None = -1, TopLeft, Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left };

class DesignCanvas : public QWidget
{
public:
    struct Callbacks
    {
        std::function<const ReportTemplate &()> doc;
        std::function<QString()> selected;
        std::function<void(const QString &)> select;
        std::function<void()> beginChange;                 // an undo step before a drag
        std::function<void(const QString &, const QRectF &)> setRect; // during a drag, no undo step
        std::function<void(double, double, bool)> keyMove;  // dx, dy in mm, resize?
        std::function<void()> deleteSelected;
        std::function<QImage(const ReportItem &)> image;
        std::function<void(const QPointF &)> cursorMm;
    };

    explicit DesignCanvas(Callbacks cb) : m_cb(std::move(cb))
    {
        setObjectName(QStringLiteral("canvas"));
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
        setAutoFillBackground(false);
    }

    void setZoom(double z)
    {
        m_zoom = z;
        updateSize();
    }
    double pxPerMm() const { return logicalDpiX() / 25.4 * m_zoom; }
    QPointF origin() const { return QPointF(kMargin, kMargin); }
    void updateSize()
    {
        const QSizeF page = m_cb.doc().pageSize;
        setFixedSize(int(page.width() * pxPerMm()) + 2 * kMargin, int(page.height() * pxPerMm()) + 2 * kMargin);
        update();
    }
    QPointF toMm(const QPointF &px) const { return (px - origin()) / pxPerMm(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
        const ReportTemplate &doc = m_cb.doc();
        const double k = pxPerMm();
        const QRectF page(origin(), doc.pageSize * k);
        p.fillRect(page, Qt::white);
        for (const ReportItem &it : doc.items) {
            PreparedItem pi;
            pi.item = it;
            switch (it.kind) {
            case ReportItem::Text:
                pi.text = it.text;
                pi.text.replace(QStringLiteral("[["), QStringLiteral("[")).replace(QStringLiteral("]]"), QStringLiteral("]"));
                break;
            case ReportItem::Digits: {
                // Sample digits in every cell, so the operator sees where each one falls.
                int digit = 0;
                for (int i = 0; i < it.cells; ++i) {
                    if (i == 0 && !it.currency.isEmpty())
                        pi.cellTexts << it.currency;
                    else
                        pi.cellTexts << QString::number((digit++ + 1) % 10);
                }
                break;
            }
            case ReportItem::Picture:
                pi.image = m_cb.image(it);
                break;
            default:
                break;
            }
            if (!it.visible)
                p.setOpacity(0.35);
            if (it.kind == ReportItem::Picture && pi.image.isNull()) {
                const QRectF r(origin() + it.rect.topLeft() * k, it.rect.size() * k);
                p.fillRect(r, QColor(0xee, 0xee, 0xee));
                p.setPen(Qt::darkGray);
                p.drawText(r, Qt::AlignCenter, QStringLiteral("图片文件不存在：%1").arg(it.file));
            } else {
                ReportRenderer::drawItem(&p, pi, k, origin());
            }
            p.setOpacity(1.0);
            drawFrame(&p, it, it.name == m_cb.selected());
        }
    }

    void drawFrame(QPainter *p, const ReportItem &it, bool selected)
    {
        const double k = pxPerMm();
        const QRectF r = itemRectPx(it);
        p->save();
        if (it.kind == ReportItem::Digits) {
            QPen cellPen(QColor(0, 120, 215, 90), 0, Qt::DotLine);
            p->setPen(cellPen);
            for (int i = 1; i < it.cells; ++i) {
                const double x = r.right() - i * it.pitch * k;
                p->drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
            }
        }
        if (selected) {
            p->setPen(QPen(QColor(0, 90, 200), 0, Qt::SolidLine));
            p->setBrush(Qt::NoBrush);
            p->drawRect(r);
            p->setBrush(QColor(0, 90, 200));
            for (int h = TopLeft; h <= Left; ++h)
                p->drawRect(handleRect(r, Handle(h)));
        } else if (it.name != kBackgroundPicture) {
            p->setPen(QPen(QColor(0, 120, 215, 110), 0, Qt::DashLine));
            p->setBrush(Qt::NoBrush);
            p->drawRect(r);
        }
        p->restore();
    }

    QRectF itemRectPx(const ReportItem &it) const
    {
        const double k = pxPerMm();
        return QRectF(origin() + it.rect.topLeft() * k, it.rect.size() * k).normalized();
    }

    static QRectF handleRect(const QRectF &r, Handle h)
    {
        const QPointF pts[8] = {r.topLeft(), QPointF(r.center().x(), r.top()), r.topRight(),
                                QPointF(r.right(), r.center().y()), r.bottomRight(),
                                QPointF(r.center().x(), r.bottom()), r.bottomLeft(), QPointF(r.left(), r.center().y())};
        return QRectF(pts[h] - QPointF(3, 3), QSizeF(6, 6));
    }

    Handle handleAt(const QPointF &pos) const
    {
        const ReportItem *it = m_cb.doc().item(m_cb.selected());
        if (!it)
            return None;
        const QRectF r = itemRectPx(*it);
        for (int h = TopLeft; h <= Left; ++h)
            if (handleRect(r, Handle(h)).adjusted(-2, -2, 2, 2).contains(pos))
                return Handle(h);
        return None;
    }

    // The topmost item under a point. The scanned form lies under everything and is
    // never taken by the mouse, so that a click on empty paper cannot drag it off the
    // fields; it is selected in the item list and moved by keys or numbers.
    QString itemAt(const QPointF &pos) const
    {
        const ReportTemplate &doc = m_cb.doc();
        for (int i = doc.items.size() - 1; i >= 0; --i) {
            const ReportItem &it = doc.items[i];
            if (it.name == kBackgroundPicture)
                continue;
            QRectF r = itemRectPx(it);
            if (it.kind == ReportItem::Line)
                r = r.adjusted(-4, -4, 4, 4);
            if (r.contains(pos))
                return it.name;
        }
        return {};
    }

    void mousePressEvent(QMouseEvent *e) override
    {
        setFocus();
        if (e->button() != Qt::LeftButton)
            return;
        m_handle = m_cb.selected() == kBackgroundPicture ? None : handleAt(e->position());
        if (m_handle == None) {
            const QString name = itemAt(e->position());
            m_cb.select(name);
        }
        const ReportItem *it = m_cb.doc().item(m_cb.selected());
        m_dragging = it != nullptr;
        m_changed = false;
        m_pressMm = toMm(e->position());
        if (it)
            m_startRect = it->rect;
        update();
    }

    void mouseMoveEvent(QMouseEvent *e) override
    {
        const QPointF mm = toMm(e->position());
        m_cb.cursorMm(mm);
        if (!m_dragging || !(e->buttons() & Qt::LeftButton))
            return;
        // Drags move in steps of 0.1 mm.
        const double dx = std::round((mm.x() - m_pressMm.x()) * 10) / 10;
        const double dy = std::round((mm.y() - m_pressMm.y()) * 10) / 10;
        if (!m_changed && dx == 0 && dy == 0)
            return;
        QRectF r = m_startRect;
        switch (m_handle) {
        case None: r.translate(dx, dy); break;
        case TopLeft: r.setTopLeft(r.topLeft() + QPointF(dx, dy)); break;
        case Top: r.setTop(r.top() + dy); break;
        case TopRight: r.setTopRight(r.topRight() + QPointF(dx, dy)); break;
        case Right: r.setRight(r.right() + dx); break;
        case BottomRight: r.setBottomRight(r.bottomRight() + QPointF(dx, dy)); break;
        case Bottom: r.setBottom(r.bottom() + dy); break;
        case BottomLeft: r.setBottomLeft(r.bottomLeft() + QPointF(dx, dy)); break;
        case Left: r.setLeft(r.left() + dx); break;
        }
        const ReportItem *it = m_cb.doc().item(m_cb.selected());
        if (!it)
            return;
        if (m_handle != None && it->kind != ReportItem::Line)
            r = QRectF(r.x(), r.y(), qMax(0.0, r.width()), qMax(0.0, r.height()));
        if (!m_changed) {
            m_cb.beginChange();
            m_changed = true;
        }
        m_cb.setRect(it->name, snapRect(r));
    }

    void mouseReleaseEvent(QMouseEvent *) override
    {
        m_dragging = false;
        m_handle = None;
    }

    void keyPressEvent(QKeyEvent *e) override
    {
        const double step = (e->modifiers() & Qt::ShiftModifier) ? 1.0 : 0.1;
        const bool resize = e->modifiers() & Qt::ControlModifier;
        switch (e->key()) {
        case Qt::Key_Left: m_cb.keyMove(-step, 0, resize); break;
        case Qt::Key_Right: m_cb.keyMove(step, 0, resize); break;
        case Qt::Key_Up: m_cb.keyMove(0, -step, resize); break;
        case Qt::Key_Down: m_cb.keyMove(0, step, resize); break;
        case Qt::Key_Delete: m_cb.deleteSelected(); break;
        default: QWidget::keyPressEvent(e); return;
        }
        e->accept();
    }

private:
    static constexpr int kMargin = 12;
    Callbacks m_cb;
    double m_zoom = 1.0;
    bool m_dragging = false;
    bool m_changed = false;
    Handle m_handle = None;
    QPointF m_pressMm;
    QRectF m_startRect;
};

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

struct ReportDesigner::Private
{
    ReportDesigner *q = nullptr;
    QString path;
    QStringList columns;
    ReportTemplate doc;
    QString selected;
    struct Snapshot
    {
        ReportTemplate doc;
        QString selected;
    };
    QList<Snapshot> undoStack, redoStack;
    bool modified = false;
    bool saved = false;
    bool loading = false;
    QHash<QString, QImage> images;

    DesignCanvas *canvas = nullptr;
    QListWidget *itemList = nullptr;
    QComboBox *cmbColumns = nullptr;
    QComboBox *cmbZoom = nullptr;
    QLabel *status = nullptr;
    QAction *actUndo = nullptr, *actRedo = nullptr, *actSave = nullptr, *actDelete = nullptr;

    // Property editors.
    QWidget *propPanel = nullptr;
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

    QImage imageFor(const ReportItem &it)
    {
        const QString p = doc.picturePath(it);
        auto found = images.constFind(p);
        if (found != images.constEnd())
            return *found;
        QImageReader reader(p);
        reader.setAutoTransform(true);
        const QImage img = reader.read();
        images.insert(p, img);
        return img;
    }

    void pushUndo()
    {
        undoStack << Snapshot{doc, selected};
        if (undoStack.size() > 500)
            undoStack.removeFirst();
        redoStack.clear();
        modified = true;
    }

    // Undo (from the undo stack to the redo stack) and redo (the other way): the
    // latest snapshot of from comes back, the state it replaces goes onto to.
    void step(QList<Snapshot> &from, QList<Snapshot> &to)
    {
        if (from.isEmpty())
            return;
        to << Snapshot{doc, selected};
        const Snapshot s = from.takeLast();
        doc = s.doc;
        selected = s.selected;
        modified = true;
        refresh();
    }

    void refresh()
    {
        loading = true;
        const int row = doc.indexOf(selected);
        if (itemList->count() != doc.items.size()) {
            itemList->clear();
            for (const ReportItem &it : doc.items)
                itemList->addItem(it.name);
        } else {
            for (int i = 0; i < doc.items.size(); ++i)
                itemList->item(i)->setText(doc.items[i].name);
        }
        itemList->setCurrentRow(row);
        spnPageW->setValue(doc.pageSize.width());
        spnPageH->setValue(doc.pageSize.height());
        loadEditors();
        loading = false;
        actUndo->setEnabled(!undoStack.isEmpty());
        actRedo->setEnabled(!redoStack.isEmpty());
        actDelete->setEnabled(row >= 0);
        canvas->updateSize();
        q->setWindowTitle(QStringLiteral("报表设计 - %1%2").arg(QDir::toNativeSeparators(path), modified ? QStringLiteral(" *") : QString()));
        showStatus();
    }

    void showStatus(const QPointF &cursor = QPointF(-1, -1))
    {
        QString s;
        if (const ReportItem *it = doc.item(selected))
            s = QStringLiteral("%1：x %2  y %3  宽 %4  高 %5 mm")
                    .arg(it->name)
                    .arg(it->rect.x(), 0, 'f', 1)
                    .arg(it->rect.y(), 0, 'f', 1)
                    .arg(it->rect.width(), 0, 'f', 1)
                    .arg(it->rect.height(), 0, 'f', 1);
        if (cursor.x() >= 0)
            s += QStringLiteral("    光标 %1, %2 mm").arg(cursor.x(), 0, 'f', 1).arg(cursor.y(), 0, 'f', 1);
        status->setText(s);
    }

    void setRowVisible(QWidget *w, bool visible)
    {
        form->setRowVisible(w, visible);
    }

    void loadEditors()
    {
        const ReportItem *it = doc.item(selected);
        const bool has = it != nullptr;
        const auto kind = has ? it->kind : ReportItem::Text;
        const bool chars = has && (kind == ReportItem::Text || kind == ReportItem::Digits);
        for (QWidget *w : {static_cast<QWidget *>(edtName), static_cast<QWidget *>(lblKind), static_cast<QWidget *>(spnX),
                           static_cast<QWidget *>(spnY), static_cast<QWidget *>(spnW), static_cast<QWidget *>(spnH),
                           static_cast<QWidget *>(chkVisible)})
            setRowVisible(w, has);
        for (QWidget *w : {static_cast<QWidget *>(cmbFont), static_cast<QWidget *>(spnFontSize),
                           static_cast<QWidget *>(styleRow), static_cast<QWidget *>(cmbVAlign)})
            setRowVisible(w, chars);
        // Digits are centred in their cells; alignment and spacing are for texts.
        setRowVisible(cmbAlign, has && kind == ReportItem::Text);
        setRowVisible(spnSpacing, has && kind == ReportItem::Text);
        setRowVisible(edtColor, has && kind != ReportItem::Picture);
        for (QWidget *w : {static_cast<QWidget *>(edtText), static_cast<QWidget *>(cmbInsertColumn),
                           static_cast<QWidget *>(cmbFormat), static_cast<QWidget *>(chkWrap)})
            setRowVisible(w, has && kind == ReportItem::Text);
        for (QWidget *w : {static_cast<QWidget *>(cmbField), static_cast<QWidget *>(spnCells),
                           static_cast<QWidget *>(spnPitch), static_cast<QWidget *>(edtCurrency)})
            setRowVisible(w, has && kind == ReportItem::Digits);
        setRowVisible(edtFile, has && kind == ReportItem::Picture);
        setRowVisible(chkKeepAspect, has && kind == ReportItem::Picture);
        setRowVisible(spnLineWidth, has && (kind == ReportItem::Line || kind == ReportItem::Box));
        if (!has)
            return;
        edtName->setText(it->name);
        lblKind->setText(kindCaption(kind));
        const double minSize = kind == ReportItem::Line ? -10000 : 0;
        spnW->setMinimum(minSize);
        spnH->setMinimum(minSize);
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

    static QString kindCaption(ReportItem::Kind k)
    {
        switch (k) {
        case ReportItem::Text: return QStringLiteral("文字");
        case ReportItem::Digits: return QStringLiteral("金额格");
        case ReportItem::Picture: return QStringLiteral("图片");
        case ReportItem::Line: return QStringLiteral("直线");
        case ReportItem::Box: return QStringLiteral("方框");
        }
        return {};
    }

    // The selected item as the editors describe it.
    void applyEditors()
    {
        if (loading)
            return;
        const ReportItem *cur = doc.item(selected);
        if (!cur)
            return;
        ReportItem it = *cur;
        it.name = edtName->text().trimmed();
        it.rect = snapRect(QRectF(spnX->value(), spnY->value(), spnW->value(), spnH->value()));
        it.visible = chkVisible->isChecked();
        if (it.kind == ReportItem::Text) {
            it.text = edtText->text();
            it.format = cmbFormat->currentText().trimmed();
            it.wrap = chkWrap->isChecked();
        }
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
            if (c.isValid())
                it.color = c;
        }
        if (it.kind == ReportItem::Digits) {
            it.field = cmbField->currentText().trimmed();
            it.cells = spnCells->value();
            it.pitch = snap(spnPitch->value());
            it.currency = edtCurrency->text();
        }
        if (it.kind == ReportItem::Picture) {
            it.file = edtFile->text().trimmed();
            it.keepAspect = chkKeepAspect->isChecked();
        }
        if (it.kind == ReportItem::Line || it.kind == ReportItem::Box)
            it.lineWidth = snap(spnLineWidth->value());
        if (it == *cur)
            return;
        q->replaceItem(cur->name, it);
    }

    void applyPage()
    {
        if (loading)
            return;
        const QSizeF s(snap(spnPageW->value()), snap(spnPageH->value()));
        if (s == doc.pageSize)
            return;
        pushUndo();
        doc.pageSize = s;
        refresh();
    }

    void build(const QStringList &cols);
    QString addItem(ReportItem it);
    void addPicture();
};

void ReportDesigner::Private::build(const QStringList &cols)
{
    auto *layout = new QVBoxLayout(q);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new QToolBar(q);
    bar->setObjectName(QStringLiteral("toolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(bar);
    auto action = [&](const QString &name, const QString &text, QKeySequence key, std::function<void()> fn) {
        auto *a = bar->addAction(text);
        a->setObjectName(name);
        a->setToolTip(text);
        if (!key.isEmpty())
            a->setShortcut(key);
        QObject::connect(a, &QAction::triggered, q, [fn] { fn(); });
        return a;
    };
    actSave = action(QStringLiteral("actSave"), QStringLiteral("保存"), QKeySequence::Save, [this] { q->save(); });
    bar->addSeparator();
    actUndo = action(QStringLiteral("actUndo"), QStringLiteral("撤销"), QKeySequence::Undo, [this] { q->undo(); });
    actRedo = action(QStringLiteral("actRedo"), QStringLiteral("重做"), QKeySequence::Redo, [this] { q->redo(); });
    bar->addSeparator();
    cmbColumns = new QComboBox;
    cmbColumns->setObjectName(QStringLiteral("cmbColumns"));
    cmbColumns->addItems(cols);
    cmbColumns->setMinimumContentsLength(14);
    bar->addWidget(new QLabel(QStringLiteral(" 字段 ")));
    bar->addWidget(cmbColumns);
    action(QStringLiteral("actAddField"), QStringLiteral("添加字段"), {}, [this] {
        if (!cmbColumns->currentText().isEmpty())
            q->addTextItem(cmbColumns->currentText());
    });
    action(QStringLiteral("actAddDigits"), QStringLiteral("添加金额格"), {}, [this] {
        ReportItem it;
        it.kind = ReportItem::Digits;
        it.field = cmbColumns->currentText();
        it.cells = 12;
        it.pitch = 4.5;
        it.rect = QRectF(10, 10, 54, 7);
        it.align = ReportItem::Center;
        it.currency = QString(ReportFormat::kCurrencyMark); // the bill's currency sign
        it.name = doc.freeName(QStringLiteral("Digits"));
        addItem(it);
    });
    bar->addSeparator();
    action(QStringLiteral("actAddText"), QStringLiteral("添加文字"), {}, [this] {
        ReportItem it;
        it.kind = ReportItem::Text;
        it.text = QStringLiteral("文字");
        it.rect = QRectF(10, 10, 30, 6);
        it.name = doc.freeName(QStringLiteral("Memo"));
        addItem(it);
    });
    action(QStringLiteral("actAddPicture"), QStringLiteral("添加图片"), {}, [this] { addPicture(); });
    action(QStringLiteral("actAddLine"), QStringLiteral("添加直线"), {}, [this] {
        ReportItem it;
        it.kind = ReportItem::Line;
        it.rect = QRectF(10, 10, 40, 0);
        it.name = doc.freeName(QStringLiteral("Line"));
        addItem(it);
    });
    action(QStringLiteral("actAddBox"), QStringLiteral("添加方框"), {}, [this] {
        ReportItem it;
        it.kind = ReportItem::Box;
        it.rect = QRectF(10, 10, 40, 10);
        it.name = doc.freeName(QStringLiteral("Shape"));
        addItem(it);
    });
    actDelete = action(QStringLiteral("actDelete"), QStringLiteral("删除"), {}, [this] { q->deleteSelected(); });
    bar->addSeparator();
    bar->addWidget(new QLabel(QStringLiteral(" 缩放 ")));
    cmbZoom = new QComboBox;
    cmbZoom->setObjectName(QStringLiteral("cmbZoom"));
    for (int z : {50, 75, 100, 125, 150, 200, 300, 400})
        cmbZoom->addItem(QStringLiteral("%1%").arg(z), z / 100.0);
    cmbZoom->setCurrentIndex(2);
    bar->addWidget(cmbZoom);
    bar->addSeparator();
    action(QStringLiteral("actExit"), QStringLiteral("退出"), {}, [this] { q->close(); });

    DesignCanvas::Callbacks cb;
    cb.doc = [this]() -> const ReportTemplate & { return doc; };
    cb.selected = [this] { return selected; };
    cb.select = [this](const QString &n) { q->selectItem(n); };
    cb.beginChange = [this] { pushUndo(); };
    cb.setRect = [this](const QString &n, const QRectF &r) {
        if (ReportItem *it = doc.item(n)) {
            it->rect = r;
            refresh();
        }
    };
    cb.keyMove = [this](double dx, double dy, bool resize) {
        const ReportItem *it = doc.item(selected);
        if (!it)
            return;
        if (resize) {
            QRectF r = it->rect;
            r.setWidth(it->kind == ReportItem::Line ? r.width() + dx : qMax(0.0, r.width() + dx));
            r.setHeight(it->kind == ReportItem::Line ? r.height() + dy : qMax(0.0, r.height() + dy));
            q->setItemRect(selected, r);
        } else {
            q->moveSelected(dx, dy);
        }
    };
    cb.deleteSelected = [this] { q->deleteSelected(); };
    cb.image = [this](const ReportItem &it) { return imageFor(it); };
    cb.cursorMm = [this](const QPointF &p) { showStatus(p); };
    canvas = new DesignCanvas(cb);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("canvasScroll"));
    scroll->setWidget(canvas);
    scroll->setAlignment(Qt::AlignCenter);
    scroll->setBackgroundRole(QPalette::Dark);

    auto *side = new QWidget;
    auto *sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(4, 4, 4, 4);
    sideLayout->addWidget(new QLabel(QStringLiteral("项目")));
    itemList = new QListWidget;
    itemList->setObjectName(QStringLiteral("itemList"));
    sideLayout->addWidget(itemList, 1);

    propPanel = new QWidget;
    form = new QFormLayout(propPanel);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    spnPageW = mmSpin(QStringLiteral("spnPageW"), 10, 2000);
    spnPageH = mmSpin(QStringLiteral("spnPageH"), 10, 2000);
    form->addRow(QStringLiteral("页宽"), spnPageW);
    form->addRow(QStringLiteral("页高"), spnPageH);
    edtName = new QLineEdit;
    edtName->setObjectName(QStringLiteral("edtName"));
    form->addRow(QStringLiteral("名称"), edtName);
    lblKind = new QLabel;
    form->addRow(QStringLiteral("类型"), lblKind);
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
    cmbInsertColumn->addItem(QStringLiteral("（插入字段）"));
    cmbInsertColumn->addItems(cols);
    form->addRow(QString(), cmbInsertColumn);
    cmbFormat = new QComboBox;
    cmbFormat->setObjectName(QStringLiteral("cmbFormat"));
    cmbFormat->setEditable(true);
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
    cmbField->addItems(cols);
    form->addRow(QStringLiteral("金额字段"), cmbField);
    spnCells = new QSpinBox;
    spnCells->setObjectName(QStringLiteral("spnCells"));
    spnCells->setRange(1, 20);
    spnCells->setKeyboardTracking(false);
    form->addRow(QStringLiteral("格数"), spnCells);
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

    auto *propScroll = new QScrollArea;
    propScroll->setWidget(propPanel);
    propScroll->setWidgetResizable(true);
    sideLayout->addWidget(propScroll, 3);

    auto *split = new QSplitter(Qt::Horizontal);
    split->addWidget(scroll);
    split->addWidget(side);
    split->setStretchFactor(0, 1);
    split->setSizes({800, 320});
    layout->addWidget(split, 1);

    status = new QLabel;
    status->setObjectName(QStringLiteral("lblStatus"));
    status->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(status);

    // Editing: every change of an editor is one undo step.
    auto apply = [this] { applyEditors(); };
    for (QDoubleSpinBox *s : {spnX, spnY, spnW, spnH, spnFontSize, spnSpacing, spnPitch, spnLineWidth})
        QObject::connect(s, &QDoubleSpinBox::valueChanged, q, apply);
    QObject::connect(spnCells, &QSpinBox::valueChanged, q, apply);
    for (QLineEdit *e : {edtName, edtText, edtColor, edtCurrency, edtFile})
        QObject::connect(e, &QLineEdit::editingFinished, q, apply);
    for (QCheckBox *c : {chkVisible, chkWrap, chkBold, chkItalic, chkUnderline, chkKeepAspect})
        QObject::connect(c, &QCheckBox::toggled, q, apply);
    for (QComboBox *c : {cmbAlign, cmbVAlign})
        QObject::connect(c, &QComboBox::currentIndexChanged, q, apply);
    for (QComboBox *c : {cmbFormat, cmbFont, cmbField}) {
        QObject::connect(c, &QComboBox::activated, q, apply);
        QObject::connect(c->lineEdit(), &QLineEdit::editingFinished, q, apply);
    }
    QObject::connect(cmbInsertColumn, &QComboBox::activated, q, [this](int index) {
        if (index <= 0 || loading)
            return;
        edtText->insert(QStringLiteral("[%1]").arg(cmbInsertColumn->itemText(index)));
        cmbInsertColumn->setCurrentIndex(0);
        applyEditors();
    });
    QObject::connect(spnPageW, &QDoubleSpinBox::valueChanged, q, [this] { applyPage(); });
    QObject::connect(spnPageH, &QDoubleSpinBox::valueChanged, q, [this] { applyPage(); });
    QObject::connect(itemList, &QListWidget::currentRowChanged, q, [this](int row) {
        if (loading)
            return;
        q->selectItem(row >= 0 && row < doc.items.size() ? doc.items[row].name : QString());
    });
    QObject::connect(cmbZoom, &QComboBox::currentIndexChanged, q,
                     [this] { canvas->setZoom(cmbZoom->currentData().toDouble()); });
    canvas->setZoom(1.0);
}

QString ReportDesigner::Private::addItem(ReportItem it)
{
    // A new item goes beside the selected one, so that it is not hidden under it.
    if (const ReportItem *sel = doc.item(selected); sel && sel->name != kBackgroundPicture)
        it.rect.moveTo(snap(sel->rect.x()), snap(sel->rect.bottom() + 2));
    pushUndo();
    doc.items << it;
    selected = it.name;
    refresh();
    canvas->setFocus();
    return it.name;
}

void ReportDesigner::Private::addPicture()
{
    const QString src = Modal::getOpenFileName(q, QStringLiteral("选择图片"), doc.folder(),
                                               QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp)"));
    if (src.isEmpty())
        return;
    QImageReader reader(src);
    const QImage img = reader.read();
    if (img.isNull()) {
        MsgBox::warning(q, QString(), QStringLiteral("图片文件 %1 无法读取：%2").arg(QDir::toNativeSeparators(src), reader.errorString()));
        return;
    }
    // Pictures live beside the template: copy one from elsewhere, under a free name.
    const QDir folder(doc.folder());
    QFileInfo info(src);
    QString fileName = info.fileName();
    if (QFileInfo(info.absolutePath()) != QFileInfo(folder.absolutePath())) {
        int n = 1;
        while (QFileInfo::exists(folder.filePath(fileName)))
            fileName = QStringLiteral("%1_%2.%3").arg(info.completeBaseName()).arg(n++).arg(info.suffix());
        const QString copy = folder.filePath(fileName);
        try {
            QFile in(src);
            const QByteArray bytes = in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
            if (in.error() != QFileDevice::NoError)
                throw AppError(QStringLiteral("图片文件无法复制到 %1：%2").arg(QDir::toNativeSeparators(copy), in.errorString()));
            SafeFile::write(copy, bytes, QStringLiteral("图片文件无法复制到 %1：%2"));
        } catch (const std::exception &e) {
            MsgBox::warning(q, QString(), exceptionMessage(e));
            return;
        }
    }
    ReportItem it;
    it.kind = ReportItem::Picture;
    it.file = fileName;
    if (!doc.item(kBackgroundPicture)) {
        // The first picture is the scanned blank form: the whole page, under everything.
        it.name = kBackgroundPicture;
        it.rect = QRectF(QPointF(0, 0), doc.pageSize);
        pushUndo();
        doc.items.prepend(it);
        selected = it.name;
        refresh();
        return;
    }
    it.name = doc.freeName(QStringLiteral("Picture"));
    const QSizeF mm = QSizeF(img.size()).scaled(QSizeF(40, 30), Qt::KeepAspectRatio);
    it.rect = QRectF(QPointF(10, 10), QSizeF(snap(mm.width()), snap(mm.height())));
    it.keepAspect = true;
    addItem(it);
}

ReportDesigner::ReportDesigner(const QString &path, const QStringList &columns, QWidget *parent)
    : QDialog(parent), d(new Private)
{
    d->q = this;
    d->path = QFileInfo(path).absoluteFilePath();
    d->columns = columns;
    d->doc = ReportTemplate::load(path);
    setObjectName(QStringLiteral("ReportDesigner"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(1200, 760);
    d->build(columns);
    d->refresh();
}

ReportDesigner::~ReportDesigner() { delete d; }

bool ReportDesigner::designFile(const QString &path, const QStringList &columns, QWidget *parent)
{
    ReportDesigner designer(path, columns, parent);
    designer.setWindowState(designer.windowState() | Qt::WindowMaximized);
    Modal::exec(&designer);
    return designer.wasSaved();
}

const ReportTemplate &ReportDesigner::document() const { return d->doc; }
QString ReportDesigner::filePath() const { return d->path; }
bool ReportDesigner::isModified() const { return d->modified; }
QString ReportDesigner::selectedItem() const { return d->selected; }
bool ReportDesigner::canUndo() const { return !d->undoStack.isEmpty(); }
bool ReportDesigner::canRedo() const { return !d->redoStack.isEmpty(); }

void ReportDesigner::selectItem(const QString &name)
{
    d->selected = d->doc.item(name) ? name : QString();
    d->refresh();
}

void ReportDesigner::moveSelected(double dxMm, double dyMm)
{
    ReportItem *it = d->doc.item(d->selected);
    if (!it || (dxMm == 0 && dyMm == 0))
        return;
    setItemRect(it->name, it->rect.translated(dxMm, dyMm));
}

void ReportDesigner::setItemRect(const QString &name, const QRectF &rectMm)
{
    ReportItem *it = d->doc.item(name);
    if (!it)
        return;
    const QRectF r = snapRect(rectMm);
    if (r == it->rect)
        return;
    d->pushUndo();
    d->doc.item(name)->rect = r;
    d->refresh();
}

void ReportDesigner::replaceItem(const QString &name, const ReportItem &item)
{
    const int i = d->doc.indexOf(name);
    if (i < 0)
        return;
    if (item.name.trimmed().isEmpty() || (item.name != name && d->doc.indexOf(item.name) >= 0)) {
        MsgBox::warning(this, QString(), item.name.trimmed().isEmpty() ? QStringLiteral("项目名称不能为空！")
                                                                       : QStringLiteral("项目名称 %1 已经存在！").arg(item.name));
        d->refresh();
        return;
    }
    // The edited item must keep the template valid (format, cells, picture path ...).
    ReportTemplate trial = d->doc;
    trial.items[i] = item;
    try {
        trial.validate(d->path);
    } catch (const AppError &e) {
        MsgBox::warning(this, QString(), e.message());
        d->refresh();
        return;
    }
    d->pushUndo();
    d->doc.items[i] = item;
    if (d->selected == name)
        d->selected = item.name;
    d->refresh();
}

QString ReportDesigner::addTextItem(const QString &column)
{
    ReportItem it;
    it.kind = ReportItem::Text;
    it.text = QStringLiteral("[%1]").arg(column);
    it.rect = QRectF(10, 10, 40, 6);
    it.name = d->doc.freeName(QStringLiteral("Memo"));
    return d->addItem(it);
}

void ReportDesigner::deleteSelected()
{
    const int i = d->doc.indexOf(d->selected);
    if (i < 0)
        return;
    d->pushUndo();
    d->doc.items.removeAt(i);
    d->selected.clear();
    d->refresh();
}

void ReportDesigner::undo() { d->step(d->undoStack, d->redoStack); }

void ReportDesigner::redo() { d->step(d->redoStack, d->undoStack); }

bool ReportDesigner::save()
{
    try {
        d->doc.save(d->path);
    } catch (const std::exception &e) {
        MsgBox::error(this, QString(), exceptionMessage(e));
        return false;
    }
    d->doc.fileName = d->path;
    d->modified = false;
    d->saved = true;
    d->refresh();
    return true;
}

bool ReportDesigner::wasSaved() const { return d->saved; }

void ReportDesigner::reject()
{
    // Esc, the close button and 退出 all come here: unsaved changes are asked about.
    if (d->modified) {
        const auto answer = MsgBox::question(this, QStringLiteral("提示"), QStringLiteral("模板已经修改，是否保存?"),
                                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
        if (answer == QMessageBox::Cancel || (answer == QMessageBox::Yes && !save()))
            return;
    }
    QDialog::reject();
}
