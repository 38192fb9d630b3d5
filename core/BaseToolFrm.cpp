/*
 * Builds the shared frame of tool windows: a gradient banner with the caption, a toolbar that
 * starts hidden, a client area, and fourteen actions that are created but not yet placed anywhere.
 * LinkButtons puts chosen actions on the bar and on the window, which brings their shortcuts to
 * life. FormCreate binds the close question's save answer to SaveData, copies the title into the
 * banner and lists the window in the main window; the destructor removes that listing. Grid
 * helpers export a grid to an .xls file and keep column layouts in the current user's settings,
 * warning once per run when a layout cannot be written.
 */
#include "core/BaseToolFrm.h"

#include "core/PubConstant.h"
#include "core/QXPubFuncText.h"
#include "core/cxGridViewLayoutEditor.h"
#include "dataset/clientdataset.h"
#include "ui/datagrid.h"
#include "core/MainFrm.h"
#include "ui/modal.h"
#include "ui/msgbox.h"
#include "ui/waitcursor.h"
#include "ui/windowshortcuts.h"
#include "settings/regstore.h"
#include "system/shell.h"
#include "core/uPubVar.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <utility>

namespace {

// The style's picture for a bar button, made once per style: the style reads its
// pictures from their image files each time it is asked, a dozen for every window
// opened. The pictures go with the application.
QIcon barIcon(QStyle::StandardPixmap which)
{
    using Icons = QHash<QPair<QString, int>, QIcon>;
    // The cache lives on the heap and is deleted by a post routine when the application object
    // goes away, so the icons are freed while Qt still exists rather than at static destruction.
    // exchange leaves the pointer null, so a later call builds a fresh cache.
    static Icons *made = nullptr;
    if (!made) {
        made = new Icons;
        qAddPostRoutine([] { delete std::exchange(made, nullptr); });
    }
    QStyle *st = QApplication::style();
    // The key is the style name plus the pixmap kind, so switching the application style yields
    // that style's pictures instead of cached ones from the old style.
    const QPair<QString, int> key(st->name(), int(which));
    auto it = made->constFind(key);
    if (it == made->cend())
        it = made->insert(key, st->standardIcon(which));
    return *it;
}

// The banner background: a horizontal gradient in the window's blue.
QPixmap bannerPicture()
{
    // The pixmap is 800 pixels wide; Imagemain scales its contents, so the gradient stretches over
    // whatever width the banner gets. Its height matches plMain's fixed 48.
    QPixmap pm(800, 48);
    QPainter p(&pm);
    QLinearGradient g(0, 0, pm.width(), 0);
    g.setColorAt(0, QColor(0x10, 0x3A, 0x8C));
    g.setColorAt(1, QColor(0x7F, 0xA8, 0xE6));
    p.fillRect(pm.rect(), g);
    return pm;
}

} // namespace

TfrmBaseTool::TfrmBaseTool(QWidget *owner)
    : TfrmBase(owner)
{
    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);

    plMain = new QFrame(this);
    plMain->setObjectName(QStringLiteral("plMain"));
    plMain->setFixedHeight(48);
    plMain->setFrameShape(QFrame::Panel);
    plMain->setFrameShadow(QFrame::Raised);
    Imagemain = new QLabel(plMain);
    Imagemain->setObjectName(QStringLiteral("Imagemain"));
    Imagemain->setScaledContents(true);
    Imagemain->setPixmap(bannerPicture());
    auto *bannerLayout = new QVBoxLayout(plMain);
    bannerLayout->setContentsMargins(1, 1, 1, 1);
    bannerLayout->addWidget(Imagemain);
    lbMainCaption = new QLabel(QStringLiteral("管理"), plMain);
    lbMainCaption->setObjectName(QStringLiteral("lbMainCaption"));
    lbMainCaption->setAttribute(Qt::WA_TranslucentBackground);
    QFont f(QStringLiteral("黑体"));
    f.setPixelSize(20);
    lbMainCaption->setFont(f);
    QPalette pal = lbMainCaption->palette();
    pal.setColor(QPalette::WindowText, Qt::yellow);
    lbMainCaption->setPalette(pal);
    // The caption is not in the banner's layout: it sits at a fixed offset over the picture, and
    // raise() keeps it above the picture label that the layout manages.
    lbMainCaption->move(11, 14);
    lbMainCaption->raise();
    top->addWidget(plMain);

    BarManager = new QToolBar(QStringLiteral("工具栏"), this);
    BarManager->setObjectName(QStringLiteral("BarManager"));
    BarManager->setMovable(false);
    BarManager->setFloatable(false);
    BarManager->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    BarManager->setIconSize(QSize(30, 20));
    QFont bf(QStringLiteral("宋体"));
    bf.setPixelSize(12);
    BarManager->setFont(bf);
    BarManager->hide(); // an empty bar hides itself
    top->addWidget(BarManager);

    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("ClientArea"));
    // Stretch factor 1 gives the client area all the height left below the banner and the bar.
    top->addWidget(m_client, 1);

    // Ctrl+Ins (新增) and the other commands' keys work in the text boxes too.
    WindowShortcuts::keepOverTextBoxes(this);
    // Each item has the window as parent but is added to no widget, so neither the bar button nor
    // the shortcut is live until LinkButtons. The visible flag only decides whether the item shows
    // once it is linked.
    bbtnAdd = makeItem("bbtnAdd", QStringLiteral("新增"), QKeySequence(Qt::CTRL | Qt::Key_Insert), true);
    bbtnAdd->setIcon(barIcon(QStyle::SP_FileIcon));
    bbtnQuery = makeItem("bbtnQuery", QStringLiteral("查询"), QKeySequence(Qt::CTRL | Qt::Key_F3), true);
    bbtnQuery->setIcon(barIcon(QStyle::SP_FileDialogContentsView));
    bbtnRefresh = makeItem("bbtnRefresh", QStringLiteral("刷新"), QKeySequence(Qt::CTRL | Qt::Key_F5), true);
    bbtnRefresh->setIcon(barIcon(QStyle::SP_BrowserReload));
    bbtnDelete = makeItem("bbtnDelete", QStringLiteral("删除"), QKeySequence(Qt::CTRL | Qt::Key_Delete), true);
    bbtnDelete->setIcon(barIcon(QStyle::SP_TrashIcon));
    bbtnEdit = makeItem("bbtnEdit", QStringLiteral("编辑"), QKeySequence(), true);
    bbtnEdit->setIcon(barIcon(QStyle::SP_FileDialogDetailedView));
    bbtnSave = makeItem("bbtnSave", QStringLiteral("保存"), QKeySequence(Qt::CTRL | Qt::Key_S), true);
    bbtnSave->setIcon(barIcon(QStyle::SP_DialogSaveButton));
    bbtnExit = makeItem("bbtnExit", QStringLiteral("退出"), QKeySequence(Qt::CTRL | Qt::Key_F4), true);
    bbtnExit->setIcon(barIcon(QStyle::SP_DialogCloseButton));
    bbtnPreview = makeItem("bbtnPreview", QStringLiteral("预览"), QKeySequence(), true);
    bbtnPreview->setIcon(barIcon(QStyle::SP_FileDialogInfoView));
    bbtnPrint = makeItem("bbtnPrint", QStringLiteral("打印"), QKeySequence(Qt::CTRL | Qt::Key_P), true);
    bbtnPrint->setIcon(barIcon(QStyle::SP_DriveFDIcon));
    // Delete-row and Copy start invisible, so linking them alone does not show them on the bar.
    bbtnDelDetail = makeItem("bbtnDelDetail", QStringLiteral("删行"), QKeySequence(Qt::SHIFT | Qt::Key_Delete), false);
    bbtnDelDetail->setIcon(barIcon(QStyle::SP_DialogDiscardButton));
    bbtnCopy = makeItem("bbtnCopy", QStringLiteral("复制"), QKeySequence(), false);
    bbtnCopy->setIcon(barIcon(QStyle::SP_FileLinkIcon));
    bbtnBlankOut = makeItem("bbtnBlankOut", QStringLiteral("作废"), QKeySequence(), true);
    bbtnBlankOut->setIcon(barIcon(QStyle::SP_DialogCancelButton));
    bbtnExcel = makeItem("bbtnExcel", QStringLiteral("Excel"), QKeySequence(Qt::CTRL | Qt::Key_E), true);
    bbtnExcel->setIcon(barIcon(QStyle::SP_DialogYesButton));
    dxBarLargeButton1 = makeItem("dxBarLargeButton1", QStringLiteral("字段编制"), QKeySequence(), true);
    dxBarLargeButton1->setIcon(barIcon(QStyle::SP_FileDialogListView));

    // Only Exit is connected in this base. close() goes through closeEvent, which asks the save
    // question when the window is modified.
    connect(bbtnExit, &QAction::triggered, this, [this] { bbtnExitClick(); });
}

// m_listed is true only after FormCreate found a main window, so a window that was never listed
// does not reach the main window on destruction.
TfrmBaseTool::~TfrmBaseTool()
{
    // The window-list entry goes with the window.
    if (m_listed)
        RemoveFromWindowList();
}

QAction *TfrmBaseTool::makeItem(const char *name, const QString &caption, const QKeySequence &shortcut, bool visible)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(caption);
    a->setStatusTip(caption);
    a->setShortcut(shortcut);
    // Scoped to this window: active only while the focus is inside it.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    a->setVisible(visible);
    a->setProperty("category", QStringLiteral("工具栏"));
    return a;
}

QList<QAction *> TfrmBaseTool::BarItems() const
{
    // The order matches the constructor's. Passing this list to LinkButtons puts the items on the
    // bar in that order.
    return {bbtnAdd,   bbtnQuery,     bbtnRefresh, bbtnDelete,   bbtnEdit,  bbtnSave,  bbtnExit,
            bbtnPreview, bbtnPrint,   bbtnDelDetail, bbtnCopy,   bbtnBlankOut, bbtnExcel, dxBarLargeButton1};
}

void TfrmBaseTool::LinkButtons(const QList<QAction *> &items)
{
    for (QAction *a : items) {
        // Null entries and items already on the bar are skipped, so a repeated link keeps its
        // first position and is never added twice.
        if (!a || IsLinked(a))
            continue;
        BarManager->addAction(a);
        addAction(a); // the shortcut works while the focus is anywhere in the window
    }
    // Recomputed on every call: the bar appears once it holds an item, and an empty list keeps it
    // hidden.
    BarManager->setVisible(!BarManager->actions().isEmpty());
}

bool TfrmBaseTool::IsLinked(QAction *item) const { return item && BarManager->actions().contains(item); }

void TfrmBaseTool::FormCreate()
{
    TfrmBase::FormCreate();
    SetModified(false);
    // Assigned at creation, not in the constructor. A Yes to the save question runs ExitSave, and
    // a descendant's SaveData override decides through the virtual call whether the window may
    // close.
    OnExitSave = [this](QObject *Sender, bool &bCanClose) { ExitSave(Sender, bCanClose); };
    // The title is read at this point, so a descendant sets its caption before calling this.
    // adjustSize fits the label, which has no layout, to its new text.
    lbMainCaption->setText(windowTitle());
    lbMainCaption->adjustSize();
    // Listing comes last. Without a main window, m_listed stays false and the destructor skips the
    // removal.
    AddToWindowList();
}

void TfrmBaseTool::FormClose()
{
    TfrmBase::FormClose();
    // This runs from closeEvent once the close is agreed. The window-list entry is removed later,
    // by the destructor.
    RemoveFromNavBar();
}

void TfrmBaseTool::bbtnExitClick() { close(); }

void TfrmBaseTool::ExitSave(QObject *Sender, bool &bCanClose) { bCanClose = SaveData(); }

bool TfrmBaseTool::SaveData() { return true; }

void TfrmBaseTool::FieldGetText(Field &Sender, QString &Text, bool DisplayText)
{
    try {
        // Only a field named State, in any case, is rewritten; any other field keeps the Text it
        // arrived with.
        if (Sender.fieldName().compare(QStringLiteral("State"), Qt::CaseInsensitive) != 0)
            return;
        // A null State is looked up as an empty code. Any exception from the conversion or the
        // lookup ends in empty text instead of leaving the handler.
        Text = GetStateText(Sender.isNull() ? QString() : Sender.asString());
    } catch (...) {
        Text.clear();
    }
}

void TfrmBaseTool::FieldChange(Field &Sender) {}

namespace {
// One editor shared by every tool window; it stays empty, meaning the built-in dialog is used,
// until SetLayoutEditor sets one.
TfrmBaseTool::LayoutEditor &layoutEditor()
{
    static TfrmBaseTool::LayoutEditor editor;
    return editor;
}
} // namespace

void TfrmBaseTool::AddToWindowList()
{
    if (TfrmMain *m = frmMain()) {
        m->AddToWindowList(windowTitle(), this);
        m_listed = true;
    }
}

void TfrmBaseTool::RemoveFromWindowList()
{
    // The flag is cleared before the call, so the entry is removed at most once per listing.
    m_listed = false;
    if (TfrmMain *m = frmMain())
        m->RemoveFromWindowList(this);
}

void TfrmBaseTool::RemoveFromNavBar()
{
    if (TfrmMain *m = frmMain())
        m->RemoveFromNavBar(this);
}

// For example, "report.XLS" matches the suffix test and becomes left(size-3) = "report." plus
// "xls", giving "report.xls". "report" becomes "report.xls", and "report.txt" becomes
// "report.txt.xls".
QString TfrmBaseTool::ExcelFileName(const QString &chosen)
{
    // The dialog's default extension is "XLS", the export writes "xls": one
    // name for the overwrite question, the write and the opening.
    if (QFileInfo(chosen).suffix().compare(QStringLiteral("xls"), Qt::CaseInsensitive) == 0)
        return chosen.left(chosen.size() - 3) + QStringLiteral("xls");
    return chosen + QStringLiteral(".xls");
}

void TfrmBaseTool::ExportToExcel(DataGrid *Grid)
{
    const QString chosen = Modal::getSaveFileName(this, QString(), QString(), QStringLiteral("XLS (*.XLS *.xls)"));
    if (chosen.isEmpty())
        return;
    const QString path = ExcelFileName(chosen);
    // The question is asked about the final name, which may differ from the one the dialog saw.
    // Anything but Yes returns before a file is written.
    if (QFileInfo::exists(path)) {
        const auto answer = MsgBox::question(
            this, QStringLiteral("确认另存为"),
            QStringLiteral("%1 已存在。\n要替换它吗?").arg(QDir::toNativeSeparators(path)));
        if (answer != QMessageBox::Yes)
            return;
    }
    {
        // Scoped so the busy cursor is restored before the shell opens the file. If the export
        // throws, the cursor is restored while unwinding and nothing is opened.
        WaitCursor wait; // every row written: seconds over many
        Grid->exportToXls(path, windowTitle());
    }
    Shell::openDocument(path);
}

void TfrmBaseTool::SetLayoutEditor(LayoutEditor editor) { layoutEditor() = std::move(editor); }

QString TfrmBaseTool::StoredLayout(const QString &StorageName)
{
    // Read from the current user's settings under the grid-columns key. An empty result counts as
    // nothing stored, and RestoreGridLayout then leaves the grid alone.
    return RegStore::readString(RegStore::Root::CurrentUser, RegKeyGridColumns, StorageName);
}

namespace {
bool &layoutNoticeGiven()
{
    // A flag for the whole process: once it is true, later write failures stay silent until
    // ForgetLayoutNotice resets it.
    static bool given = false;
    return given;
}
} // namespace

void TfrmBaseTool::StoreLayout(const QString &StorageName, const QString &layout)
{
    QString why;
    // On failure, why receives the store's reason, and it opens the warning text.
    if (RegStore::writeString(RegStore::Root::CurrentUser, RegKeyGridColumns, StorageName, layout, &why))
        return;
    // The window goes on with the layout set; the operator hears once a run that
    // layouts are not kept, not at every change.
    if (layoutNoticeGiven())
        return;
    layoutNoticeGiven() = true;
    // The warning is parented to the active window, because this static method has no tool window
    // of its own.
    MsgBox::warning(QApplication::activeWindow(), QString(),
                    why + QStringLiteral("\n本次运行中表格布局的更改都不会保存。"));
}

void TfrmBaseTool::ForgetLayoutNotice() { layoutNoticeGiven() = false; }

void TfrmBaseTool::CustomizeGridLayout(DataGrid *View)
{
    // A set editor replaces the dialog entirely. False from either one means cancelled, and
    // nothing is stored.
    const bool confirmed = layoutEditor() ? layoutEditor()(View) : ShowLayoutEditor(View);
    if (!confirmed)
        return;
    // The layout is stored under FormKey(), so a later RestoreGridLayout finds it only when it is
    // given that same key.
    StoreLayout(FormKey(), View->saveLayout());
}

void TfrmBaseTool::RestoreGridLayout(DataGrid *View, const QString &StorageName)
{
    const QString layout = StoredLayout(StorageName);
    if (!layout.isEmpty())
        View->restoreLayout(layout);
}

#include "moc_BaseToolFrm.cpp"
