#pragma once
// The about box: product name, version and a picture; any click inside closes it.
#include <QDialog>
#include <memory>

namespace Ui {
class TfrmVersion;
}

class TfrmVersion : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmVersion(QWidget *owner = nullptr);
    ~TfrmVersion() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TfrmVersion> ui;
};
