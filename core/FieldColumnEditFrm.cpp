#include "core/FieldColumnEditFrm.h"

#include "ui_FieldColumnEditFrm.h"

TfrmFieldColumnEdit::TfrmFieldColumnEdit(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , ui(std::make_unique<Ui::TfrmFieldColumnEdit>())
{
    ui->setupUi(this);
    sedtOld = ui->sedtOld;
    sedtNew = ui->sedtNew;
    setFixedSize(353, 159);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xE8, 0xE8, 0xE8));
    setPalette(pal);
    setAutoFillBackground(true);
    sedtNew->setFocus();
}

TfrmFieldColumnEdit::~TfrmFieldColumnEdit() = default;

#include "moc_FieldColumnEditFrm.cpp"
