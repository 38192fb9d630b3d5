/*
 * An undoable dialog for editing a report template, with its state kept in Private: the loaded
 * template, the selected item's name, an undo stack of whole-template snapshots and the widgets
 * built around them. Every edit path works the same way: it checks that something would change,
 * calls pushUndo to record the state before, changes doc, then calls refresh. refresh brings the
 * item list, the property panel, the canvas size, the title and the status line in line with doc,
 * with loading set so the widgets' change signals do not come back as edits. The canvas gets no
 * pointer to the designer, only callbacks that read doc and the selection and route its drags, key
 * moves and deletes to the same public operations. Pictures are read once per path and cached for
 * painting.
 */
#include "report/reportdesigner.h"

#include "report/designcanvas.h"
#include "report/designerproperties.h"
#include "report/reportformat.h"
#include "system/apperror.h"
#include "system/picturedata.h"
#include "system/regularfile.h"
#include "system/safedir.h"
#include "system/safefile.h"
#include "ui/modal.h"
#include "ui/msgbox.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QBuffer>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QSplitter>
#include <QToolBar>
#include <QUndoCommand>
#include <QUndoStack>
#include <QVBoxLayout>
#include <functional>

using ReportDesign::kBackgroundPicture;
using ReportDesign::snap;
using ReportDesign::snapRect;

namespace {

// The template and the selection at one moment.
struct DesignSnapshot
{
    ReportTemplate doc;
    QString selected;
};

// One undo step. Undoing brings back the state from before the change and keeps
// the state it replaces; redoing brings that back and keeps the one it replaces,
// so a selection made between undo and redo comes back with the next undo. The
// change itself is made by the designer right after the step is pushed.
class DesignStep : public QUndoCommand
{
public:
    using Restore = std::function<void(const DesignSnapshot &)>;
    // 'before' is the state the step starts with; 'now' reads the designer's current state each
    // time the step swaps, and 'restore' writes a snapshot back into the designer.
    DesignStep(DesignSnapshot before, std::function<DesignSnapshot()> now, Restore restore)
        : m_other(std::move(before)), m_now(std::move(now)), m_restore(std::move(restore))
    {
    }
    void undo() override { swap(); }
    void redo() override
    {
        // QUndoStack::push calls redo right away, before the designer has made the change, so that
        // first call must leave the state alone.
        if (m_pushed)
            swap();
        m_pushed = true; // pushing runs redo once: the change is the designer's
    }

private:
    // Example: after a move, m_other holds the state before the move; undo captures the moved
    // state, restores the one before and keeps the moved one, so the next redo can swap them back.
    void swap()
    {
        // The current state is captured before restoring, because restoring overwrites it.
        DesignSnapshot replaced = m_now();
        m_restore(m_other);
        m_other = std::move(replaced);
    }
    DesignSnapshot m_other;
    std::function<DesignSnapshot()> m_now;
    Restore m_restore;
    bool m_pushed = false;
};

} // namespace

struct ReportDesigner::Private
{
    ReportDesigner *q = nullptr;
    // Made absolute in the constructor, so the title and every save use the same file even if the
    // working directory changes.
    QString path;
    QStringList columns;
    ReportTemplate doc;
    QString selected;
    // Every change is one step of the undo stack; a step keeps the template and the
    // selection from before the change (and, once undone, from before the undo).
    using Snapshot = DesignSnapshot;
    QUndoStack undoStack;
    // modified is cleared by a successful save; saved stays true once any save has succeeded, and
    // designFile reports it.
    bool modified = false;
    bool saved = false;
    // True while refresh refills the widgets, so their change signals are not taken as edits by
    // the operator.
    bool loading = false;
    // Keyed by picture path; a picture that cannot be read is stored as a null image too.
    QHash<QString, QImage> images;

    DesignCanvas *canvas = nullptr;
    QListWidget *itemList = nullptr;
    QComboBox *cmbColumns = nullptr;
    QComboBox *cmbZoom = nullptr;
    QLabel *status = nullptr;
    QAction *actUndo = nullptr, *actRedo = nullptr, *actSave = nullptr, *actDelete = nullptr;
    DesignerProperties *properties = nullptr;

    // Reads the picture only on a cache miss, so the canvas can ask for it on every paint without
    // reading the file each time.
    QImage imageFor(const ReportItem &it)
    {
        const QString p = doc.picturePath(it);
        auto found = images.constFind(p);
        if (found != images.constEnd())
            return *found;
        QString why;
        const QImage img = doc.picture(it, &why);
        images.insert(p, img);
        return img;
    }

    Snapshot snapshot() const { return Snapshot{doc, selected}; }

    // Restoring any snapshot counts as a change, even one that matches the saved file, so the
    // title shows the unsaved mark after an undo or redo.
    void restore(const Snapshot &s)
    {
        doc = s.doc;
        selected = s.selected;
        modified = true;
        refresh();
    }

    // A step is pushed just before its change is made.
    void pushUndo();

    void updateUndoActions()
    {
        actUndo->setEnabled(undoStack.canUndo());
        actRedo->setEnabled(undoStack.canRedo());
    }

    // Called after every change; the item list is rebuilt only when its length differs, and
    // otherwise renamed in place so its rows stay as they are.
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
        // A row of -1 (no selection, or a name no longer in doc) clears the list's current row.
        itemList->setCurrentRow(row);
        properties->load(doc, selected);
        loading = false;
        updateUndoActions();
        actDelete->setEnabled(row >= 0);
        canvas->updateSize();
        q->setWindowTitle(QStringLiteral("报表设计 - %1%2").arg(QDir::toNativeSeparators(path), modified ? QStringLiteral(" *") : QString()));
        showStatus();
    }

    // The default cursor of (-1, -1), or any negative x, leaves the cursor part out of the status
    // line.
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

    // The selected item as the property panel describes it.
    void applyEditors()
    {
        // Signals that arrive while refresh is loading the panel are ignored, as are edits that
        // give back an item equal to the stored one, so no empty undo steps are pushed.
        if (loading)
            return;
        const ReportItem *cur = doc.item(selected);
        if (!cur)
            return;
        const ReportItem it = properties->edited(*cur);
        if (it == *cur)
            return;
        // replaceItem checks the name and validates the edit, then pushes the step itself.
        q->replaceItem(cur->name, it);
    }

    void applyPage()
    {
        if (loading)
            return;
        const QSizeF s = properties->pageSize();
        if (s == doc.pageSize)
            return;
        // The step is pushed before the page size changes, so it records the old size.
        pushUndo();
        doc.pageSize = s;
        refresh();
    }

    void build(const QStringList &cols);
    QString addItem(ReportItem it);
    void addPicture();
};

// The snapshot taken here is the state before the change; the lambdas capture this, so the steps
// depend on Private, which owns the stack that holds them.
void ReportDesigner::Private::pushUndo()
{
    undoStack.push(new DesignStep(snapshot(), [this] { return snapshot(); }, [this](const Snapshot &s) { restore(s); }));
    modified = true;
}

// Builds the whole dialog: toolbar actions, the canvas and its callbacks, the item list and the
// property panel beside it, and the status line. Signals are connected only once the widgets they
// touch exist.
void ReportDesigner::Private::build(const QStringList &cols)
{
    auto *layout = new QVBoxLayout(q);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new QToolBar(q);
    bar->setObjectName(QStringLiteral("toolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(bar);
    // Empty key sequences give no shortcut; fn is copied into the connection, so the caller's
    // lambda may go out of scope.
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
        // With no columns in the list there is nothing to add, and the action does nothing.
        if (!cmbColumns->currentText().isEmpty())
            q->addTextItem(cmbColumns->currentText());
    });
    action(QStringLiteral("actAddDigits"), QStringLiteral("添加金额格"), {}, [this] {
        ReportItem it;
        it.kind = ReportItem::Digits;
        it.field = cmbColumns->currentText();
        it.cells = 12;
        it.pitch = 4.5;
        // The 54 mm width is the 12 cells at 4.5 mm each.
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
    // Each entry carries its factor as item data, for example "150%" carries 1.5; index 2 is 100%.
    for (int z : {50, 75, 100, 125, 150, 200, 300, 400})
        cmbZoom->addItem(QStringLiteral("%1%").arg(z), z / 100.0);
    cmbZoom->setCurrentIndex(2);
    bar->addWidget(cmbZoom);
    bar->addSeparator();
    action(QStringLiteral("actExit"), QStringLiteral("退出"), {}, [this] { q->close(); });

    DesignCanvas::Callbacks cb;
    // The canvas reads doc by reference, so it always paints the current template without a copy.
    cb.doc = [this]() -> const ReportTemplate & { return doc; };
    cb.selected = [this] { return selected; };
    cb.select = [this](const QString &n) { q->selectItem(n); };
    // setRect below pushes no step of its own; a change made through it relies on beginChange
    // having pushed one, so a run of setRect calls after one beginChange undoes as a single step.
    cb.beginChange = [this] { pushUndo(); };
    cb.setRect = [this](const QString &n, const QRectF &r) {
        if (ReportItem *it = doc.item(n)) {
            it->rect = r;
            refresh();
        }
    };
    // Key moves go through setItemRect and moveSelected, which snap the rect and push a step of
    // their own.
    cb.keyMove = [this](double dx, double dy, bool resize) {
        const ReportItem *it = doc.item(selected);
        if (!it)
            return;
        if (resize) {
            QRectF r = it->rect;
            // A line may take a negative width or height; other items stop at zero.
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

    properties = new DesignerProperties(cols);

    auto *propScroll = new QScrollArea;
    propScroll->setWidget(properties);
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
    QObject::connect(properties, &DesignerProperties::itemEdited, q, [this] { applyEditors(); });
    QObject::connect(properties, &DesignerProperties::pageEdited, q, [this] { applyPage(); });
    // A row outside the items, such as -1 from a cleared list, clears the selection.
    QObject::connect(itemList, &QListWidget::currentRowChanged, q, [this](int row) {
        if (loading)
            return;
        q->selectItem(row >= 0 && row < doc.items.size() ? doc.items[row].name : QString());
    });
    QObject::connect(cmbZoom, &QComboBox::currentIndexChanged, q,
                     [this] { canvas->setZoom(cmbZoom->currentData().toDouble()); });
    // setCurrentIndex ran before the connection existed, so the canvas gets its first zoom here.
    canvas->setZoom(1.0);
}

// Appends the item as the last one and selects it; returns its name, which the caller has already
// made free with freeName.
QString ReportDesigner::Private::addItem(ReportItem it)
{
    // A new item goes beside the selected one, so that it is not hidden under it.
    if (const ReportItem *sel = doc.item(selected); sel && sel->name != kBackgroundPicture)
        it.rect.moveTo(snap(sel->rect.x()), snap(sel->rect.bottom() + 2));
    pushUndo();
    doc.items << it;
    selected = it.name;
    refresh();
    // Focus goes to the canvas so that the arrow keys move the new item at once.
    canvas->setFocus();
    return it.name;
}

// Adds a picture chosen by the operator: the file is read with a size limit and decoded; a file
// from another folder is first copied into the template's folder.
void ReportDesigner::Private::addPicture()
{
    const QString src = Modal::getOpenFileName(q, QStringLiteral("选择图片"), doc.folder(),
                                               QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp)"));
    if (src.isEmpty())
        return;
    // A file of the operator's choice: a regular file (a pipe or device is
    // refused, never waited on) up to the size a picture may have.
    QByteArray bytes;
    QImage img;
    QString why;
    try {
        bytes = RegularFile::read(src, true, nullptr, ReportTemplate::MaxPictureSize);
        img = PictureData::decode(bytes, &why);
    } catch (const AppError &e) {
        // The reason alone: the message below names the file.
        const QString prefix = QStringLiteral("无法读取文件 %1：").arg(QDir::toNativeSeparators(src));
        // Example: with the prefix "无法读取文件 C:\a.png：", a message "无法读取文件 C:\a.png：too big" leaves
        // "too big"; any other message is kept whole.
        why = e.message().startsWith(prefix) ? e.message().mid(prefix.size()) : e.message();
    }
    if (img.isNull()) {
        MsgBox::warning(q, QString(), QStringLiteral("图片文件 %1 无法读取：%2").arg(QDir::toNativeSeparators(src), why));
        return;
    }
    // Pictures live beside the template: copy one from elsewhere, under a free name,
    // into the template's folder as it was opened (never through a link).
    QFileInfo info(src);
    QString fileName = info.fileName();
    // A picture already in the template's folder is referenced where it is, by its file name.
    if (QFileInfo(info.absolutePath()) != QFileInfo(doc.folder())) {
        try {
            const SafeDir folder = doc.openFolder();
            int n = 1;
            // Example: when "logo.png" is taken, "logo_1.png" is tried next, then "logo_2.png",
            // until a name is missing from the folder.
            while (folder.entry(fileName).kind != SafeDir::Kind::Missing)
                fileName = QStringLiteral("%1_%2.%3").arg(info.completeBaseName()).arg(n++).arg(info.suffix());
            SafeFile::write(folder, fileName, bytes, QStringLiteral("图片文件无法复制到 %1：%2"));
        } catch (const std::exception &e) {
            MsgBox::warning(q, QString(), exceptionMessage(e));
            return;
        }
    }
    ReportItem it;
    it.kind = ReportItem::Picture;
    it.file = fileName;
    // When there is no background picture, including after it was deleted, the next picture added
    // becomes it.
    if (!doc.item(kBackgroundPicture)) {
        // The first picture is the scanned blank form: the whole page, under everything.
        it.name = kBackgroundPicture;
        it.rect = QRectF(QPointF(0, 0), doc.pageSize);
        pushUndo();
        // Prepended so that it is drawn first, under every other item; it also skips addItem's
        // placement beside the selection.
        doc.items.prepend(it);
        selected = it.name;
        refresh();
        return;
    }
    it.name = doc.freeName(QStringLiteral("Picture"));
    // Fits the picture's pixel size into a 40 × 30 mm box; example: 800 × 400 px gives 40 × 20 mm.
    const QSizeF mm = QSizeF(img.size()).scaled(QSizeF(40, 30), Qt::KeepAspectRatio);
    it.rect = QRectF(QPointF(10, 10), QSizeF(snap(mm.width()), snap(mm.height())));
    it.keepAspect = true;
    addItem(it);
}

// ReportTemplate::load runs before any widget is built, so a template that cannot be loaded throws
// before the dialog is built.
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
    d->undoStack.setUndoLimit(500);
    // refresh needs the widgets, so build must run first.
    d->build(columns);
    d->refresh();
}

ReportDesigner::~ReportDesigner() { delete d; }

// Returns true when any save succeeded, even if later changes were discarded on closing.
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
bool ReportDesigner::canUndo() const { return d->undoStack.canUndo(); }
bool ReportDesigner::canRedo() const { return d->undoStack.canRedo(); }

// An unknown name clears the selection; selecting pushes no undo step.
void ReportDesigner::selectItem(const QString &name)
{
    d->selected = d->doc.item(name) ? name : QString();
    d->refresh();
}

// A move of zero, or one with nothing selected, pushes no step.
void ReportDesigner::moveSelected(double dxMm, double dyMm)
{
    ReportItem *it = d->doc.item(d->selected);
    if (!it || (dxMm == 0 && dyMm == 0))
        return;
    setItemRect(it->name, it->rect.translated(dxMm, dyMm));
}

// The rect is snapped first; if snapping leaves it as it was, no step is pushed.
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

// A rejected edit shows why and calls refresh, which loads the stored item back into the editors.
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
    // Example: column "Amount" gives the text "[Amount]", which the engine replaces with the
    // column's value when it prepares the report.
    it.text = QStringLiteral("[%1]").arg(column);
    it.rect = QRectF(10, 10, 40, 6);
    it.name = d->doc.freeName(QStringLiteral("Memo"));
    return d->addItem(it);
}

// Any item can be deleted, including the background picture; the selection is cleared.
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

// The stack counts a step as undone only after the step has restored the
// template, so the buttons are set once more afterwards.
void ReportDesigner::undo()
{
    d->undoStack.undo();
    d->updateUndoActions();
}

void ReportDesigner::redo()
{
    d->undoStack.redo();
    d->updateUndoActions();
}

// On failure doc, modified and saved stay as they were, so closing still asks about the unsaved
// changes.
bool ReportDesigner::save()
{
    try {
        d->doc.save(d->path);
    } catch (const std::exception &e) {
        MsgBox::error(this, QString(), exceptionMessage(e));
        return false;
    }
    // Records where the template now lives, so messages about it name this file.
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
        // Cancel keeps the dialog open, and so does Yes when the save fails; No closes it without
        // saving.
        if (answer == QMessageBox::Cancel || (answer == QMessageBox::Yes && !save()))
            return;
    }
    QDialog::reject();
}
