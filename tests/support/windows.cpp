/*
 * Test helpers that drive the main window and its dialogs as an operator does. makeMain builds and
 * shows the main window. pickRow answers picker dialogs. visibleItems lists the visible menu
 * commands. openWindow opens child windows through the command table, and click presses a window's
 * actions. openWindow and visibleItems read state the main window holds (its bar items and child
 * forms), so they need a main window from makeMain first. pickRow and click look up controls by
 * object name at the moment of the call.
 */
#include "support/windows.h"

#include "core/BaseFrm.h"
#include "core/MainCommands.h"
#include "core/MainFrm.h"
#include "ui/datagrid.h"

#include <QAction>
#include <QAbstractItemModel>
#include <QDialog>
#include <QTableView>
#include <QtTest>

std::unique_ptr<TfrmMain> makeMain(const QSize &size)
{
    auto w = std::make_unique<TfrmMain>();
    w->resize(size);
    w->show();
    return w;
}

int pickRow(QDialog *d, const QString &rowText)
{
    // A dialog without an OK action is treated as no picker: it is accepted directly and reports
    // Accepted without its result being read.
    auto *ok = d->findChild<QAction *>(QStringLiteral("actOk"));
    if (!ok) {
        d->accept();
        return QDialog::Accepted;
    }
    if (!rowText.isEmpty()) {
        auto *grid = d->findChild<DataGrid *>(QStringLiteral("dbgData"));
        if (!grid)
            return QDialog::Rejected;
        QTableView *v = grid->view();
        const QAbstractItemModel *m = v->model();
        int row = -1;
        // The scan goes row by row and stops at the first match, since the row < 0 guard ends both
        // loops. With rowText in rows 2 and 5, row 2 becomes current.
        for (int r = 0; r < m->rowCount() && row < 0; ++r)
            for (int c = 0; c < m->columnCount() && row < 0; ++c)
                if (m->index(r, c).data().toString() == rowText)
                    row = r;
        if (row < 0)
            return QDialog::Rejected;
        // The current index goes on the first visible column, not on the column that matched, so a
        // match in a hidden column still selects its row.
        v->setCurrentIndex(m->index(row, grid->visibleColumns().first()));
    }
    ok->trigger();
    // The result is read after the trigger, so an OK that the picker refuses leaves the dialog's
    // result as it was.
    return d->result();
}

int acceptPicker(QDialog *d) { return pickRow(d, QString()); }

QStringList visibleItems(const TfrmMain &w)
{
    QStringList names;
    for (QAction *a : w.BarItems())
        if (a->isVisible())
            names << a->objectName().toLower();
    names.sort();
    return names;
}

TfrmBase *openWindow(TfrmMain *main, const QString &formClass)
{
    for (const MainCommand &c : mainCommands()) {
        if (c.kind != MainCommand::OpenWindow || c.formClass != formClass)
            continue;
        QAction *command = main->BarItem(c.name);
        if (!command)
            return nullptr;
        command->trigger();
        // Only the first command for the class is triggered. The first child whose key matches is
        // returned, and that may be a window that was already open.
        for (TfrmBase *f : main->ChildForms())
            if (f->FormKey() == formClass)
                return f;
        return nullptr;
    }
    return nullptr;
}

void click(QWidget *window, const QString &action)
{
    // Only forms are brought up to date first. For any other widget, the action's enabled state is
    // checked as it stands.
    if (auto *form = qobject_cast<TfrmBase *>(window))
        form->UpdateControls();
    auto *a = window->findChild<QAction *>(action);
    QVERIFY2(a, qPrintable(action));
    QVERIFY2(a->isEnabled(), qPrintable(action + " is disabled"));
    a->trigger();
}
