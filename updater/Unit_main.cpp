#include "updater/Unit_main.h"
#include "ui_Unit_main.h"

#include "settings/inifile.h"
#include "system/appdirs.h"
#include "system/apperror.h"
#include "system/safedir.h"
#include "ui/application.h"
#include "ui/msgbox.h"
#include "updater/UpdateFunc.h"
#include "updater/UpdateRun.h"
#include "ui/marginpicture.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

using namespace UpdateFunc;

namespace {

std::function<void()> g_terminate;

const QString InfoCaption = QStringLiteral("信息提示");
const QString ErrorCaption = QStringLiteral("错误提示");

const QString CaptionNext = QStringLiteral("下一步");
const QString CaptionDownloading = QStringLiteral("正下载文件..");
const QString CaptionContinue = QStringLiteral("继续下载");
const QString CaptionFinish = QStringLiteral("完成升级");
const QString CaptionCopying = QStringLiteral("复制新文件..");

// The caption bar and frame take this much of the window's height.
constexpr int FrameAllowance = 27;
constexpr int FormWidth = 549;

// The picture in the left margin: a server sending a file down to the computer.
QPixmap updatePicture(const QSize &size)
{
    QPixmap pm = marginPicture(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width();
    // The server.
    p.setPen(QPen(QColor(0xe8, 0xef, 0xf8), 2));
    p.setBrush(QColor(0x2c, 0x3e, 0x50));
    const QRectF server(w * 0.3, 24, w * 0.4, 54);
    p.drawRoundedRect(server, 4, 4);
    for (int i = 0; i < 3; ++i)
        p.drawLine(QPointF(server.left() + 6, server.top() + 14 + i * 14), QPointF(server.right() - 6, server.top() + 14 + i * 14));
    // The arrow.
    QPainterPath arrow;
    const qreal cx = w / 2;
    arrow.moveTo(cx - 8, 90);
    arrow.lineTo(cx + 8, 90);
    arrow.lineTo(cx + 8, 120);
    arrow.lineTo(cx + 20, 120);
    arrow.lineTo(cx, 144);
    arrow.lineTo(cx - 20, 120);
    arrow.lineTo(cx - 8, 120);
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf3, 0x9c, 0x12));
    p.drawPath(arrow);
    // The computer.
    p.setPen(QPen(QColor(0xe8, 0xef, 0xf8), 2));
    p.setBrush(QColor(0xfd, 0xfb, 0xf2));
    const QRectF screen(w * 0.2, 154, w * 0.6, 40);
    p.drawRoundedRect(screen, 3, 3);
    p.drawLine(QPointF(cx, screen.bottom()), QPointF(cx, screen.bottom() + 10));
    p.drawLine(QPointF(cx - 16, screen.bottom() + 10), QPointF(cx + 16, screen.bottom() + 10));
    return pm;
}

// The pictures of the file rows.
QIcon stateIcon(int state)
{
    static QIcon icons[4];
    if (state < 0 || state > 3)
        return QIcon();
    if (icons[state].isNull()) {
        QPixmap pm(16, 16);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        switch (state) {
        case TForm_Update::StateWorking: { // a blue arrow pointing right
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x1f, 0x6f, 0xd0));
            p.drawEllipse(QRectF(1, 1, 14, 14));
            p.setBrush(Qt::white);
            const QPointF tri[] = {{6, 4}, {12, 8}, {6, 12}};
            p.drawPolygon(tri, 3);
            break;
        }
        case TForm_Update::StateDone: // a green tick
            p.setPen(QPen(QColor(0x1e, 0x8e, 0x3e), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QPolygonF({{2.5, 8.5}, {6.5, 12.5}, {13.5, 3.5}}));
            break;
        case TForm_Update::StateFailed: // a red cross
            p.setPen(QPen(QColor(0xc0, 0x1f, 0x1f), 2.6, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
            p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
            break;
        case TForm_Update::StateNotNeeded: // a grey equals sign
            p.setPen(QPen(QColor(0x80, 0x80, 0x80), 2.2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(3, 6), QPointF(13, 6));
            p.drawLine(QPointF(3, 10.5), QPointF(13, 10.5));
            break;
        }
        icons[state] = QIcon(pm);
    }
    return icons[state];
}

} // namespace

TForm_Update::TForm_Update(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::TForm_Update>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint);
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(12);
    setFont(f);
    ui->Image1->setPixmap(updatePicture(ui->Image1->size()));

    QTableWidget *rows = ui->ListView_files;
    rows->setColumnCount(3);
    rows->setHorizontalHeaderLabels({QStringLiteral("文件名"), QStringLiteral("有效日期"), QStringLiteral("本地状态")});
    rows->verticalHeader()->hide();
    rows->verticalHeader()->setDefaultSectionSize(18);
    rows->horizontalHeader()->setHighlightSections(false);
    rows->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    rows->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    rows->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Fixed);
    // The date column is 130 wide, or as wide as a full date and time needs in this font.
    rows->setColumnWidth(1, std::max(130, rows->fontMetrics().horizontalAdvance(QStringLiteral("2030-12-31 23:59:59")) + 14));
    rows->setColumnWidth(2, 68);
    rows->setIconSize(QSize(16, 16));
    ui->Gauge_process->setRange(0, 100);
    ui->Gauge_process->setValue(0);

    m_run = new TUpdateRun(this);
    connect(m_run, &TUpdateRun::listFailed, this, &TForm_Update::ListFailed);
    connect(m_run, &TUpdateRun::listReady, this, &TForm_Update::ListReady);
    connect(m_run, &TUpdateRun::fileChanged, this, &TForm_Update::FileChanged);
    connect(m_run, &TUpdateRun::workBegin, this, &TForm_Update::HTTPFilesWorkBegin);
    connect(m_run, &TUpdateRun::work, this, &TForm_Update::HTTPFilesWork);
    connect(m_run, &TUpdateRun::logLine, this, &TForm_Update::Log);
    connect(m_run, &TUpdateRun::finished, this, &TForm_Update::RunFinished);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TForm_Update::Timer1Timer);

    connect(ui->btn_next, &QPushButton::clicked, this, &TForm_Update::btn_nextClick);
    connect(ui->btn_pre, &QPushButton::clicked, this, &TForm_Update::btn_preClick);
    connect(ui->Button1, &QPushButton::clicked, this, &TForm_Update::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TForm_Update::Button2Click);
    connect(ui->ListBox_servers, &QListWidget::itemClicked, this, &TForm_Update::ListBox_serversClick);
    connect(ui->ListBox_servers, &QListWidget::itemSelectionChanged, this, &TForm_Update::ListBox_serversClick);
    connect(ui->Notebook_step, &QStackedWidget::currentChanged, this, &TForm_Update::Notebook_stepPageChanged);

    SetFormHeight(HeightShort);
    FormCreate();
}

TForm_Update::~TForm_Update()
{
    m_run->stop();
}

void TForm_Update::SetTerminateHandler(std::function<void()> handler) { g_terminate = std::move(handler); }

QStringList TForm_Update::FileList() const { return m_closing ? QStringList() : m_run->fileList(); }

bool TForm_Update::IsTransferring() const { return m_run->isTransferring(); }

bool TForm_Update::IsRunning() const { return m_run->isRunning(); }

// ---------------------------------------------------------------------------
// Start, window and close

void TForm_Update::FormCreate()
{
    // One updater at a time: a second one says so and ends before it touches
    // anything (its settings included); the first starts the main program again when it is done.
    QString lockWhy;
    if (!m_run->takeLock(&lockWhy) && lockWhy.startsWith(QStringLiteral("另一个升级程序"))) {
        m_closing = true;
        m_programsStarted = true;
        MsgBox::show(this, {QMessageBox::Warning, InfoCaption, lockWhy, QMessageBox::Ok, QMessageBox::Ok});
        if (g_terminate)
            g_terminate();
        else
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return;
    }
    // A settings file that cannot be used (a link, a folder, too large, unreadable)
    // never stops the updater: it runs on its defaults and says why, and the
    // main program is started again as it ends.
    QString settingsWhy;
    try {
        WriteDefaultSettings();
    } catch (const std::exception &e) {
        settingsWhy = exceptionMessage(e);
    }
    FFinish = true;
    ui->Notebook_step->setCurrentIndex(0);
    Notebook_stepPageChanged(0);
    ui->ListBox_servers->clear();
    FAppPath = AppDirs::programDir();
    // The list name is always the main program's, whatever the settings hold.
    FListName = ListName;
    QStringList servers;
    QString firstUrl;
    try {
        const IniFile ini(IniPath());
        servers = ini.keys(QStringLiteral("update"));
        if (!servers.isEmpty())
            firstUrl = ini.readString(QStringLiteral("update"), servers.first());
    } catch (const std::exception &e) {
        m_defaultSettings = true;
        ShowError(exceptionMessage(e) + QStringLiteral("\n升级程序按默认设置运行。"));
        settingsWhy.clear();
        servers = QStringList{DefaultServerName};
        firstUrl = DefaultServerUrl;
    }
    if (!settingsWhy.isEmpty())
        ShowError(settingsWhy);
    // The program folder is opened once and what is below it reached through it.
    SafeDir program;
    try {
        program = OpenProgramFolder();
    } catch (const std::exception &e) {
        ShowError(exceptionMessage(e));
        return;
    }
    // A DLL folder that is a link keeps what it points to.
    try {
        if (program.entry(QStringLiteral("DLL")).kind == SafeDir::Kind::Folder)
            program.folder(QStringLiteral("DLL")).remove(QStringLiteral("Reg.bat"));
    } catch (const AppError &) {
        // A batch that cannot be removed is written over by the installation.
    }
    try {
        for (const char *folder : {"Data", "Backup", "update"})
            EnsureFolder(program, QLatin1String(folder));
    } catch (const std::exception &e) {
        ShowError(exceptionMessage(e));
        return;
    }
    // An installation that was cut short is put back before anything else; then
    // what a killed updater left behind is removed.
    QString recoverWhy;
    if (!m_run->recover(&recoverWhy)) {
        FlushLog();
        ShowError(recoverWhy);
    } else {
        if (m_run->recovered()) {
            FlushLog();
            MsgBox::show(this, {QMessageBox::Information, InfoCaption,
                                QStringLiteral("上次升级没有完成，它替换过的文件已从备份恢复。"), QMessageBox::Ok,
                                QMessageBox::Ok});
        }
        m_run->sweep();
    }
    for (const QString &name : std::as_const(servers))
        ui->ListBox_servers->addItem(name);
    if (!servers.isEmpty())
        ui->Edt_url->setText(firstUrl);
}

QString TForm_Update::Setting(const QString &section, const QString &key, const QString &def) const
{
    try {
        if (!m_defaultSettings)
            return ReadSetting(section, key, def);
    } catch (const std::exception &) {
        // The file went bad since the start: its defaults, as then.
    }
    if (section == QLatin1String("update") && key == DefaultServerName)
        return DefaultServerUrl;
    return def;
}

void TForm_Update::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

void TForm_Update::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Every activation hides the log again.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TForm_Update::FormShow()
{
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - QPoint(width() / 2, (height() + FrameAllowance) / 2));
    ui->btn_next->setEnabled(false);
    if (!m_closing)
        Timer1->start();
}

void TForm_Update::Timer1Timer()
{
    Timer1->stop();
    btn_nextClick();
}

int TForm_Update::FormHeight() const { return height() + FrameAllowance; }

void TForm_Update::SetFormHeight(int h) { setFixedSize(FormWidth, h - FrameAllowance); }

void TForm_Update::FormActivate() { SetFormHeight(HeightShort); }

void TForm_Update::Button1Click() { SetFormHeight(FormHeight() == HeightShort ? HeightLong : HeightShort); }

void TForm_Update::ListBox_serversClick()
{
    ui->Edt_url->clear();
    const QList<QListWidgetItem *> selected = ui->ListBox_servers->selectedItems();
    if (selected.isEmpty())
        return;
    ui->Edt_url->setText(Setting(QStringLiteral("update"), selected.first()->text(), QStringLiteral("http://")));
}

void TForm_Update::Notebook_stepPageChanged(int page)
{
    if (page == 0) {
        ui->btn_pre->setEnabled(false);
        ui->btn_next->setText(CaptionNext);
        ui->btn_next->setEnabled(true);
    } else {
        ui->btn_pre->setEnabled(true);
    }
}

void TForm_Update::closeEvent(QCloseEvent *event)
{
    // The run waits while the question is open.
    m_run->hold();
    if (!FormCloseQuery()) {
        event->ignore();
        m_run->resume();
        return;
    }
    FormClose();
    event->accept();
}

bool TForm_Update::FormCloseQuery()
{
    bool allow = true;
    if (IsTransferring())
        allow = AskYesNo(QStringLiteral("正在下载文件，要退出吗？"));
    if (ui->btn_next->text() == CaptionFinish)
        allow = AskYesNo(QStringLiteral("文件下载已经完成，但并没有更新文件，要退出吗？"));
    return allow;
}

void TForm_Update::FormClose()
{
    // The run stops here: no further file is fetched and nothing is installed.
    m_closing = true;
    Timer1->stop();
    m_run->stop();
    // The main program ended itself for the update. Whatever became of the run
    // (files that failed, an abort, no list, an installation put back), it is
    // started again as the updater ends: the version that is installed now.
    StartPrograms();
}

void TForm_Update::StartPrograms()
{
    if (m_programsStarted)
        return;
    m_programsStarted = true;
    m_run->startPrograms();
    // Without a self-update program the updater puts its new copy in place itself.
    m_run->replaceSelf();
    FlushLog();
}

bool TForm_Update::AskYesNo(const QString &text)
{
    const auto answer = MsgBox::question(this, InfoCaption, text, QMessageBox::Yes | QMessageBox::No);
    return answer == QMessageBox::Yes;
}

void TForm_Update::ShowError(const QString &message)
{
    MsgBox::show(this, {QMessageBox::Critical, Application::title(), message, QMessageBox::Ok, QMessageBox::Ok});
}

// ---------------------------------------------------------------------------
// The update run

void TForm_Update::btn_nextClick()
{
    if (m_closing || m_run->isRunning())
        return;
    Timer1->stop();
    const QString caption = ui->btn_next->text();
    if (caption == CaptionFinish) {
        Install();
        return;
    }
    if (caption != CaptionContinue)
        ui->Notebook_step->setCurrentIndex(std::min(ui->Notebook_step->currentIndex() + 1, ui->Notebook_step->count() - 1));
    StartRun();
}

void TForm_Update::StartRun()
{
    ui->Gauge_process->setRange(0, 100);
    ui->Gauge_process->setValue(0);
    ui->ListView_files->setRowCount(0);
    ui->ListView_files->setRowCount(1);
    SetRow(0, 0, QStringLiteral("分析文件升级信息..."));
    SetRowState(0, StateWorking);
    // While the list is fetched the run cannot be started a second time; a failed
    // fetch gives the button back as it was.
    m_nextEnabledBefore = ui->btn_next->isEnabled();
    ui->btn_next->setEnabled(false);
    if (!ui->Edt_url->text().endsWith(QLatin1Char('/')))
        ui->Edt_url->setText(ui->Edt_url->text() + QLatin1Char('/'));
    // The bytes a run may download and unpack: [QXPD] max_unpack_mb, 2 GiB without it.
    bool ok = false;
    const qint64 limitMb = Setting(QStringLiteral("QXPD"), QStringLiteral("max_unpack_mb"), QString()).trimmed().toLongLong(&ok);
    m_run->setMaxRunBytes(ok && limitMb > 0 && limitMb <= qint64(1) << 30 ? limitMb * 1024 * 1024
                                                                        : TUpdateRun::DefaultMaxRunBytes);
    m_run->start(ui->Edt_url->text(), FListName);
}

void TForm_Update::ListFailed()
{
    FlushLog();
    ui->btn_next->setEnabled(m_nextEnabledBefore);
    if (!m_closing)
        MsgBox::error(this, ErrorCaption, QStringLiteral("取得升级信息出错！"));
}

void TForm_Update::ListReady()
{
    const QList<TUpdateRun::Entry> &entries = m_run->entries();
    QTableWidget *rows = ui->ListView_files;
    rows->setUpdatesEnabled(false);
    rows->setRowCount(0);
    ui->Gauge_process->setValue(0);
    rows->setRowCount(int(entries.size()));
    for (int i = 0; i < entries.size(); ++i)
        SetRow(i, 0, DisplayName(entries[i].listed.name));
    rows->setUpdatesEnabled(true);
    ui->btn_next->setEnabled(false);
    ui->btn_next->setText(CaptionDownloading);
    ui->Button2->setEnabled(true);
}

void TForm_Update::FileChanged(int row)
{
    const TUpdateRun::Entry &e = m_run->entries().at(row);
    SetRow(row, 1, DisplayName(e.listed.datetime));
    if (!e.localState.isEmpty())
        SetRow(row, 2, e.localState);
    SetRowState(row, FileState(e.state));
}

void TForm_Update::RunFinished()
{
    FlushLog();
    ui->Button2->setEnabled(false);
    ui->btn_next->setEnabled(true);
    // Only an abort keeps the run from its installation; files that failed are
    // named at its end.
    FFinish = !m_run->wasAborted();
    if (ui->Notebook_step->currentIndex() != ui->Notebook_step->count() - 1)
        return; // the operator went back: the button stays as the server page left it
    if (FFinish) {
        ui->btn_next->setText(CaptionFinish);
        ui->btn_next->setEnabled(false);
        btn_nextClick();
    } else {
        ui->btn_next->setText(CaptionContinue);
    }
}

void TForm_Update::HTTPFilesWorkBegin(qint64 expected)
{
    ui->Gauge_process->setValue(0);
    ui->Gauge_process->setRange(0, int(std::min<qint64>(expected, std::numeric_limits<int>::max())));
}

void TForm_Update::HTTPFilesWork(qint64 count)
{
    ui->Gauge_process->setValue(int(std::min<qint64>(count, ui->Gauge_process->maximum())));
    ui->Label4->setText(QStringLiteral("共 ") + FormatByteCount(ui->Gauge_process->maximum()) + QStringLiteral(" 字节，已下载 ")
                        + FormatByteCount(count) + QStringLiteral(" 字节"));
    ui->Notebook_step->update();
}

void TForm_Update::Button2Click()
{
    FFinish = false;
    m_run->abort();
}

void TForm_Update::btn_preClick()
{
    Button2Click();
    m_run->stop();
    ui->Notebook_step->setCurrentIndex(std::max(0, ui->Notebook_step->currentIndex() - 1));
    ui->btn_next->setText(CaptionNext);
    ui->btn_next->setEnabled(true);
}

// ---------------------------------------------------------------------------
// The installation

void TForm_Update::Install()
{
    if (m_closing)
        return;
    ui->btn_next->setEnabled(false);
    ui->btn_next->setText(CaptionCopying);
    ui->Button2->setEnabled(false);
    const QStringList failed = m_run->failures();
    try {
        m_run->install();
    } catch (const std::exception &e) {
        FlushLog();
        ShowError(exceptionMessage(e));
        return;
    }
    FlushLog();
    if (!failed.isEmpty()) {
        // What came down whole is installed; the rest waits for another try.
        MsgBox::show(this, {QMessageBox::Warning, InfoCaption,
                            QStringLiteral("以下文件没有下载成功，没有更新：\n") + failed.join(QLatin1Char('\n'))
                                + QStringLiteral("\n\n可以按“继续下载”再试；关闭本窗口则启动现在安装的主程序。"),
                            QMessageBox::Ok, QMessageBox::Ok});
        ui->btn_next->setText(CaptionContinue);
        ui->btn_next->setEnabled(true);
        return;
    }

    // The program ends when this returns; what it starts runs on by itself.
    if (g_terminate)
        g_terminate();
    else
        QCoreApplication::quit();
    StartPrograms();
}

// ---------------------------------------------------------------------------
// Helpers

void TForm_Update::Log(const QString &line)
{
    // Lines are shown together at the next turn of the event loop: a long list
    // logs thousands of them in a moment.
    m_logPending << line;
    if (m_logPending.size() == 1)
        QTimer::singleShot(0, this, &TForm_Update::FlushLog);
}

void TForm_Update::FlushLog()
{
    if (m_logPending.isEmpty())
        return;
    QPlainTextEdit *memo = ui->Memo1;
    memo->moveCursor(QTextCursor::End);
    memo->insertPlainText(m_logPending.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    memo->verticalScrollBar()->setValue(memo->verticalScrollBar()->maximum());
    m_logPending.clear();
}

void TForm_Update::SetRow(int row, int column, const QString &text)
{
    QTableWidgetItem *item = ui->ListView_files->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        ui->ListView_files->setItem(row, column, item);
    }
    if (item->text() != text)
        item->setText(text);
}

void TForm_Update::SetRowState(int row, FileState state)
{
    QTableWidgetItem *item = ui->ListView_files->item(row, 0);
    if (!item) {
        SetRow(row, 0, QString());
        item = ui->ListView_files->item(row, 0);
    }
    item->setIcon(stateIcon(state));
    item->setData(Qt::UserRole, int(state));
    if (state == StateWorking)
        ui->ListView_files->scrollToItem(item);
}
