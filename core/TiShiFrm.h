#pragma once
// The wait window shown while the report templates are copied.
#include <QWidget>
#include <memory>

namespace Ui {
class TfrmTiShi;
}

class TfrmTiShi : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmTiShi(QWidget *parent = nullptr);
    ~TfrmTiShi() override;

private:
    std::unique_ptr<Ui::TfrmTiShi> ui;
};
