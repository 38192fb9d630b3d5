/*
 * Runs the layout dialog. The constructor makes the working DataGrid and wires the buttons.
 * SetView copies the view's layout and a read-only clone of its rows into the working grid.
 * FormShow hooks the header menu, and the customisation form and retitling act only on the working
 * grid. ShowLayoutEditor runs this sequence and calls ApplyToView only on acceptance. The dialog
 * owns m_rows and rebuilds it on each SetView; the form deletes itself when closed, so m_form then
 * reads null.
 */
#include "core/cxGridViewLayoutEditor.h"

#include "ui_cxGridViewLayoutEditor.h"

#include "core/FieldColumnEditFrm.h"
#include "dataset/clientdataset.h"
#include "ui/application.h"
#include "ui/datagrid.h"
#include "ui/gridcustomizationform.h"
#include "ui/modal.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QTableView>

namespace {
const QColor FormColour(0xF4, 0xF4, 0xF4);

void paintBackground(QWidget *w)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, FormColour);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}
} // namespace

TcxGridViewLayoutEditor::TcxGridViewLayoutEditor(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , ui(std::make_unique<Ui::TcxGridViewLayoutEditor>())
{
    ui->setupUi(this);
    resize(690, 350);
    paintBackground(this);

    m_working = new DataGrid(ui->pnlClient);
    m_working->setObjectName(QStringLiteral("cxGrid"));
    ui->pnlClient->layout()->addWidget(m_working);

    pmGrid = new QMenu(this);
    pmGrid->setObjectName(QStringLiteral("pmGrid"));

    // Two OK/cancel pairs both end through done, so the customisation form closes with either.
    connect(ui->speOk, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(ui->speCancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(ui->btnOK, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(ui->bntCancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(ui->LbButton1, &QPushButton::clicked, this, [this] { ErrorBox::guard([this] { btnLayoutCustomizationClick(); }); });
    connect(ui->btnLayoutCustomization, &QPushButton::clicked, this,
            [this] { ErrorBox::guard([this] { btnLayoutCustomizationClick(); }); });
}

TcxGridViewLayoutEditor::~TcxGridViewLayoutEditor()
{
    // m_form is a QPointer, so a form already closed and deleted leaves it null and this delete
    // does nothing.
    delete m_form;
    // The working grid lets go of its rows before they go.
    if (m_working)
        m_working->setDataSet(nullptr);
}

void TcxGridViewLayoutEditor::SetView(DataGrid *View)
{
    m_view = View;
    // The grid is detached before the old clone is deleted, so it never points at a freed dataset.
    m_working->setDataSet(nullptr);
    delete m_rows;
    m_rows = nullptr;
    if (!View)
        return;
    ClientDataSet *source = View->dataSet();
    if (source && source->isActive()) {
        // A cursor of its own over the window's rows: moving in the copy leaves
        // the window's current row alone, and nothing can be edited through it.
        m_rows = new ClientDataSet(this);
        m_rows->cloneCursor(source, true);
        m_rows->setReadOnly(true);
        // Display handlers are matched by field name so the clone shows the same text; a field the
        // clone lacks is skipped.
        for (Field *f : source->fields())
            if (f->hasOnGetText())
                if (Field *c = m_rows->findField(f->fieldName()))
                    c->setOnGetText(f->onGetText());
        m_working->setDataSet(m_rows);
    }
    // The grid is read-only even when the view had no active rows and only the layout is copied.
    m_working->setReadOnly(true);
    m_working->restoreLayout(View->saveLayout());
    // Header alignment is copied after restoreLayout, so it covers the restored column count.
    for (int c = 0; c < m_working->columnCount(); ++c)
        m_working->setHeaderCentered(c, View->isHeaderCentered(c));
    m_working->setFooterCountField(View->footerCountField());
    m_working->setColumnAutoWidth(View->columnAutoWidth());
    m_working->setFocus();
}

void TcxGridViewLayoutEditor::ApplyToView()
{
    if (!m_view)
        return;
    // Repaints are held off while the whole layout is restored.
    m_view->setUpdatesEnabled(false);
    m_view->restoreLayout(m_working->saveLayout());
    m_view->setUpdatesEnabled(true);
}

void TcxGridViewLayoutEditor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TcxGridViewLayoutEditor::done(int r)
{
    // The customisation form goes with the dialog.
    if (m_form)
        m_form->close();
    QDialog::done(r);
}

void TcxGridViewLayoutEditor::FormShow()
{
    // The grid's own popup menus on the working copy's header. The grid asks
    // for its header's context menu itself (its column chooser, off here), so
    // the menu is connected whatever policy the header already has.
    QHeaderView *h = m_working->view()->horizontalHeader();
    m_working->setColumnChooser(false);
    h->setContextMenuPolicy(Qt::CustomContextMenu);
    // UniqueConnection keeps a repeated show from connecting twice, so one right-click opens one
    // menu.
    connect(h, &QHeaderView::customContextMenuRequested, this, &TcxGridViewLayoutEditor::headerMenu,
            Qt::UniqueConnection);
}

void TcxGridViewLayoutEditor::headerMenu(const QPoint &pos)
{
    QHeaderView *h = m_working->view()->horizontalHeader();
    // This is -1 when the click is past the last section; the column actions are then disabled.
    m_menuColumn = h->logicalIndexAt(pos);
    // The menu is rebuilt on each request, and clear deletes the previous actions together with
    // their connections.
    pmGrid->clear();
    QAction *hide = pmGrid->addAction(QStringLiteral("隐藏此列"));
    hide->setObjectName(QStringLiteral("pmGridHideColumn"));
    // The last visible column cannot be hidden: hiding needs at least two visible.
    hide->setEnabled(m_menuColumn >= 0 && m_working->visibleColumns().size() > 1);
    connect(hide, &QAction::triggered, this, [this] {
        m_working->setColumnVisible(m_menuColumn, false);
        // The refresh makes the newly hidden column appear in the form's list.
        if (m_form)
            m_form->refresh();
    });
    QAction *chooser = pmGrid->addAction(QStringLiteral("字段选择器"));
    chooser->setObjectName(QStringLiteral("pmGridFieldChooser"));
    connect(chooser, &QAction::triggered, this, [this] { btnLayoutCustomizationClick(); });
    pmGrid->addSeparator();
    QAction *fit = pmGrid->addAction(QStringLiteral("最佳宽度"));
    fit->setObjectName(QStringLiteral("pmGridBestFit"));
    fit->setEnabled(m_menuColumn >= 0);
    connect(fit, &QAction::triggered, this, [this] { m_working->view()->resizeColumnToContents(m_menuColumn); });
    QAction *fitAll = pmGrid->addAction(QStringLiteral("最佳宽度(所有列)"));
    fitAll->setObjectName(QStringLiteral("pmGridBestFitAll"));
    connect(fitAll, &QAction::triggered, this, [this] { m_working->bestFit(); });
    // The position arrives in the header's viewport coordinates, so it is mapped from the
    // viewport.
    pmGrid->popup(h->viewport()->mapToGlobal(pos));
}

void TcxGridViewLayoutEditor::btnLayoutCustomizationClick()
{
    // The form is built once and reused while it lives; after a close deletes it, the next click
    // builds a new one.
    if (!m_form) {
        m_form = new GridCustomizationForm(m_working, this);
        m_form->setAttribute(Qt::WA_DeleteOnClose);
        paintBackground(m_form);
        QListWidget *list = m_form->itemsList();
        paintBackground(list->viewport());
        list->setStyleSheet(QStringLiteral("QListWidget { background: #F4F4F4; }"));
        list->setToolTip(QStringLiteral("双击可修改该字段列的名称"));
        connect(m_form, &GridCustomizationForm::itemDoubleClicked, this,
                [this] { ErrorBox::guard([this] { ItemsListBoxDblClick(); }); });
        // Beside the dialog, where it covers none of the grid, when the screen
        // has room there; otherwise over the dialog's right edge. It stays above
        // the dialog while the operator drags headers from the grid into it.
        m_form->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        m_form->resize(200, height());
        const QRect r = frameGeometry();
        // Without a screen the rect is invalid and the form always goes beside the dialog.
        const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect();
        const int beside = r.right() + 8;
        // Example: dialog right edge 900, form 200 wide, screen right 1023: 908 + 200 exceeds
        // 1023, so x = 900 − 200 − 16 = 684.
        m_form->move(screen.isValid() && beside + m_form->width() > screen.right() ? r.right() - m_form->width() - 16
                                                                                    : beside,
                     r.top());
    }
    m_form->refresh();
    m_form->show();
    m_form->raise();
    m_form->activateWindow();
}

void TcxGridViewLayoutEditor::ItemsListBoxDblClick()
{
    if (!m_form)
        return;
    QListWidget *list = m_form->itemsList();
    QListWidgetItem *item = list->currentItem();
    if (!item || !item->isSelected())
        return;
    // The entry stands for one column: that column is retitled, whatever other
    // column shares its caption.
    const int column = GridCustomizationForm::columnOf(item);
    list->setUpdatesEnabled(false);
    // Updates come back on every return path, including an exception from the dialog.
    struct Resume
    {
        QListWidget *l;
        ~Resume() { l->setUpdatesEnabled(true); }
    } resume{list};
    TfrmFieldColumnEdit dlg(m_form);
    dlg.sedtOld->setText(item->text());
    if (Modal::exec(&dlg) != QDialog::Accepted)
        return;
    m_working->setColumnCaption(column, dlg.sedtNew->text());
    // The text is read back from the grid, so the list shows what the grid actually holds.
    item->setText(m_working->columnCaption(column));
}

bool ShowLayoutEditor(DataGrid *View)
{
    if (!View)
        return false;
    TcxGridViewLayoutEditor dlg(View->window());
    dlg.SetView(View);
    const bool confirmed = Modal::exec(&dlg) == QDialog::Accepted;
    // The layout is applied while dlg still lives, and only on acceptance.
    if (confirmed)
        dlg.ApplyToView();
    return confirmed;
}

#include "moc_cxGridViewLayoutEditor.cpp"
