#pragma once
// The small dialog that retitles a grid column: the old caption shown, the new
// one typed. The caller fills sedtOld, shows it and reads sedtNew on OK.
#include <QDialog>
#include <memory>

namespace Ui {
class TfrmFieldColumnEdit;
}
class QLineEdit;

class TfrmFieldColumnEdit : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmFieldColumnEdit(QWidget *parent = nullptr);
    ~TfrmFieldColumnEdit() override;

    QLineEdit *sedtOld = nullptr; // the caption now (read-only)
    QLineEdit *sedtNew = nullptr; // the caption to give

protected:
    // Opens centred on the screen, wherever its caller stands.
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TfrmFieldColumnEdit> ui;
};
