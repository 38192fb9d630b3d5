/*
 * Builds the status bar's three panels and keeps them filled. ShowStatusPanels writes the
 * operator, today's date and the version text. The notice panel also serves others: its text can
 * be read and replaced, its child label lbNotice shown or hidden, and backupProgress hands out a
 * callback that lends the panel to a backup run and gives it back at the run's end.
 */
#include "core/MainStatusBar.h"

#include "core/PubConstant.h"
#include "core/nongli.h"
#include "core/uPubVar.h"
#include "settings/formatsettings.h"
#include "system/clock.h"

#include <QDate>
#include <QLabel>
#include <QPointer>
#include <memory>
#include <optional>

MainStatusBar::MainStatusBar(QWidget *parent)
    : QStatusBar(parent)
{
    setObjectName(QStringLiteral("StatusBar"));
    PanelOperator = new QLabel(this);
    PanelOperator->setObjectName(QStringLiteral("PanelOperator"));
    PanelRQ = new QLabel(this);
    PanelRQ->setObjectName(QStringLiteral("PanelRQ"));
    PanelNotice = new QLabel(this);
    PanelNotice->setObjectName(QStringLiteral("PanelNotice"));
    // lbNotice is a child of PanelNotice, not an item of the bar, so it lies inside the panel and
    // stays hidden until setNoticeLabelVisible or a backup run's end shows it.
    lbNotice = new QLabel(PanelNotice);
    lbNotice->setObjectName(QStringLiteral("lbNotice"));
    lbNotice->hide();
    for (QLabel *l : {PanelOperator, PanelRQ})
        l->setContentsMargins(4, 0, 12, 0);
    PanelNotice->setContentsMargins(4, 0, 4, 0);
    addWidget(PanelOperator);
    addWidget(PanelRQ);
    // Stretch 1 gives the notice panel all the spare width; the operator and date panels keep the
    // width of their text.
    addWidget(PanelNotice, 1);
}

void MainStatusBar::ShowStatusPanels()
{
    PanelOperator->setText(QStringLiteral("当前操作员:[") + CurrentOperatorID + QStringLiteral(":") + CurrentOperatorName +
                           QStringLiteral("]"));
    const QDate today = Clock::today();
    QString rq = QStringLiteral("今天的日期:[") + FormatSettings::formatDate(today) + QStringLiteral("]");
    const QString lunar = LunarDateText(today);
    // The lunar part is added only when LunarDateText returns text; otherwise the panel shows the
    // formatted date alone.
    if (!lunar.isEmpty())
        rq += QStringLiteral(" 农历:") + lunar;
    PanelRQ->setText(rq);
    PanelNotice->setText(QStringLiteral("当前最新版本: ") + VersionText);
}

void MainStatusBar::NoticeCheck() { lbNotice->hide(); }

QString MainStatusBar::noticeText() const { return PanelNotice->text(); }

void MainStatusBar::setNoticeText(const QString &text) { PanelNotice->setText(text); }

void MainStatusBar::setNoticeLabelVisible(bool visible) { lbNotice->setVisible(visible); }

BackupProgress MainStatusBar::backupProgress()
{
    // kept is shared by every copy of the callback: it holds the panel's text from before a run's
    // first progress text, and is empty while no run is showing.
    auto kept = std::make_shared<std::optional<QString>>();
    // The QPointer turns null once the status bar is destroyed, so a late call of the callback
    // returns without touching it.
    QPointer<MainStatusBar> self(this);
    return [self, kept](const std::optional<QString> &text) {
        if (!self)
            return;
        if (text) {
            // Only a run's first text saves the panel's text; later texts just replace what is
            // shown, so the end restores the text from before the run and not the last progress
            // text.
            if (!*kept) {
                *kept = self->noticeText();
                self->setNoticeLabelVisible(false);
            }
            self->setNoticeText(*text);
        } else if (*kept) {
            self->setNoticeText(**kept);
            // lbNotice is shown again only when the saved text was empty, e.g. a panel that held
            // "" gets its label back, while one that held the version text keeps it hidden.
            if ((*kept)->isEmpty())
                self->setNoticeLabelVisible(true);
            // Clearing kept lets the next run save the panel's text anew.
            kept->reset();
        }
    };
}

#include "moc_MainStatusBar.cpp"
