#pragma once
// The main window's status bar "StatusBar": the operator "PanelOperator",
// today's date "PanelRQ" and the notice panel "PanelNotice" with the notice
// label "lbNotice" inside it. The database backup shows its progress in the
// notice panel (backupProgress()).
#include "core/dmConnectionBackup.h"

#include <QStatusBar>
#include <QString>

class QLabel;

class MainStatusBar : public QStatusBar
{
    Q_OBJECT
public:
    explicit MainStatusBar(QWidget *parent);

    // The logged-in operator, today with its lunar date, and the version.
    void ShowStatusPanels();
    // No notice to show: the notice label hides.
    void NoticeCheck();

    QLabel *noticePanel() const { return PanelNotice; }
    QString noticeText() const;
    void setNoticeText(const QString &text);
    void setNoticeLabelVisible(bool visible);
    // How the database backup shows its progress here: its first text keeps the
    // panel's own text and hides lbNotice; its end (done or failed) puts both back.
    // It does nothing once the status bar is gone.
    BackupProgress backupProgress();

private:
    QLabel *PanelOperator = nullptr;
    QLabel *PanelRQ = nullptr;
    QLabel *PanelNotice = nullptr;
    QLabel *lbNotice = nullptr;
};
