/*
 * Builds the fixed-size caption dialog from its form and exposes the two line edits as public
 * members for the caller. Each time the dialog is shown it is recentred on its screen.
 */
#include "core/FieldColumnEditFrm.h"

#include "ui_FieldColumnEditFrm.h"

#include <QGuiApplication>
#include <QScreen>

TfrmFieldColumnEdit::TfrmFieldColumnEdit(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , ui(std::make_unique<Ui::TfrmFieldColumnEdit>())
{
    ui->setupUi(this);
    sedtOld = ui->sedtOld;
    sedtNew = ui->sedtNew;
    // Fixed size, so the title-bar-only frame cannot be resized.
    setFixedSize(353, 159);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xE8, 0xE8, 0xE8));
    setPalette(pal);
    setAutoFillBackground(true);
    sedtNew->setFocus();
}

TfrmFieldColumnEdit::~TfrmFieldColumnEdit() = default;

void TfrmFieldColumnEdit::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Falls back to the primary screen while the widget has none; with no screen at all, the
    // dialog stays where it is.
    QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    const QRect area = s->availableGeometry();
    QRect frame = frameGeometry();
    frame.moveCenter(area.center());
    move(frame.topLeft());
}

#include "moc_FieldColumnEditFrm.cpp"
