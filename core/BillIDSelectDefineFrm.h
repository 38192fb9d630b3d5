#pragma once
// The bill picker: stored bills over a date range, optionally of one kind,
// with the keyword filter; it runs its own query.
#include <QDialog>
#include <QStringList>
#include <memory>

namespace Ui {
class TfrmBillIDSelectDefine;
}
class ClientDataSet;
class KeywordFilter;
class QAction;
class QKeyEvent;

class TfrmBillIDSelectDefine : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmBillIDSelectDefine(QWidget *parent = nullptr);
    ~TfrmBillIDSelectDefine() override;

    // True and BillID set to the chosen bill's BillID on OK; on Cancel BillID
    // is unchanged. Columns: comma text of field name and caption pairs. A
    // failing query raises the data layer's error.
    bool Pick(QString &BillID, const QString &PJTypeID, const QString &Caption, const QString &BaseSQL,
              const QString &Columns);

    // The SQL of the list for the dates shown: the bills dated from the first
    // day up to and including the last day.
    QString ListSQL() const;

    ClientDataSet *cdsData = nullptr;
    QAction *actOk = nullptr;
    void actOkUpdate();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void LoadBills();
    bool KeywordFilterRecord(ClientDataSet &ds);
    void timChangeTimer();
    void speOkClick();
    void dptBeginPropertiesChange();

    std::unique_ptr<Ui::TfrmBillIDSelectDefine> ui;
    KeywordFilter *m_keyword = nullptr;
    QString m_pjTypeID;
    QString m_baseSQL;
    QStringList m_columns;
    QString m_billID;
    bool m_dateEventsOn = false;
};
