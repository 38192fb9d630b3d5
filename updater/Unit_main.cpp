#include "updater/Unit_main.h"
#include "ui_Unit_main.h"

#include "settings/inifile.h"
#include "system/appdirs.h"
#include "system/apperror.h"
#include "system/clock.h"
#include "system/shell.h"
#include "ui/application.h"
#include "ui/msgbox.h"
#include "updater/UpdateFunc.h"
#include "updater/ZipFunction.h"
#include "ui/marginpicture.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLinearGradient>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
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

// A read that brings no data for this long fails the transfer.
constexpr int ReadTimeoutMs = 5000;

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

// A downloaded program keeps the right to run.
void makeExecutable(const QString &path)
{
    QFile f(path);
    if (f.exists())
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup
                         | QFileDevice::ExeOther);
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

    HTTPFiles = new QNetworkAccessManager(this);
    HTTPFiles->setObjectName(QStringLiteral("HTTPFiles"));
    HTTPFiles->setProxy(QNetworkProxy::NoProxy);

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
    CancelTransfer(true);
}

void TForm_Update::SetTerminateHandler(std::function<void()> handler) { g_terminate = std::move(handler); }

// ---------------------------------------------------------------------------
// Start, window and close

void TForm_Update::FormCreate()
{
    try {
        WriteDefaultSettings();
    } catch (const std::exception &e) {
        ShowError(exceptionMessage(e));
    }
    FFinish = true;
    FFileList.clear();
    ui->Notebook_step->setCurrentIndex(0);
    Notebook_stepPageChanged(0);
    ui->ListBox_servers->clear();
    FAppPath = AppDirs::programDir();
    FListName = ReadSetting(QStringLiteral("QXPD"), QStringLiteral("sys_id"), QString());
    QFile::remove(FAppPath + QStringLiteral("DLL/Reg.bat"));
    try {
        for (const char *folder : {"Data", "Backup", "update"})
            EnsureFolder(FAppPath + QLatin1String(folder));
    } catch (const std::exception &e) {
        ShowError(exceptionMessage(e));
        return;
    }
    const IniFile ini(IniPath());
    const QStringList servers = ini.keys(QStringLiteral("update"));
    for (const QString &name : servers)
        ui->ListBox_servers->addItem(name);
    if (!servers.isEmpty())
        ui->Edt_url->setText(ini.readString(QStringLiteral("update"), servers.first()));
}

void TForm_Update::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
    // The window becomes the program's active window once, when it first shows;
    // the program has no other window that could take that place from it.
    FormActivate();
}

void TForm_Update::FormShow()
{
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - QPoint(width() / 2, (height() + FrameAllowance) / 2));
    ui->btn_next->setEnabled(false);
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
    ui->Edt_url->setText(ReadSetting(QStringLiteral("update"), selected.first()->text(), QStringLiteral("http://")));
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
    if (!FormCloseQuery()) {
        event->ignore();
        // A transfer that ended while the question was open goes on now.
        if (m_finishDeferred) {
            m_finishDeferred = false;
            ReplyFinished();
        }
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
    FAbort = true;
    CancelTransfer(true);
    FFileList.clear();
}

bool TForm_Update::AskYesNo(const QString &text)
{
    m_asking = true;
    const auto answer = MsgBox::question(this, InfoCaption, text, QMessageBox::Yes | QMessageBox::No);
    m_asking = false;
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
    if (m_closing || m_running)
        return;
    Timer1->stop();
    const QString caption = ui->btn_next->text();
    if (caption == CaptionFinish) {
        Install();
        return;
    }
    if (caption == CaptionContinue)
        FAbort = false;
    else
        ui->Notebook_step->setCurrentIndex(std::min(ui->Notebook_step->currentIndex() + 1, ui->Notebook_step->count() - 1));
    StartRun();
}

void TForm_Update::StartRun()
{
    // A new run starts with the abort flag clear, also after the back button.
    FAbort = false;
    m_running = true;
    m_allOk = true;
    m_completed.clear();
    m_fileIndex = -1;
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
    FetchUpdateList();
}

void TForm_Update::FetchUpdateList()
{
    FFileList.clear();
    if (!ui->Edt_url->text().endsWith(QLatin1Char('/')))
        ui->Edt_url->setText(ui->Edt_url->text() + QLatin1Char('/'));
    if (!StartTransfer(Transfer::List, ui->Edt_url->text() + FListName + QStringLiteral(".htm")))
        ListFetched(false, QByteArray());
}

void TForm_Update::ListFetched(bool ok, const QByteArray &text)
{
    const QString listPath = FAppPath + QStringLiteral("update/update.ini");
    if (ok) {
        QSaveFile f(listPath);
        ok = f.open(QIODevice::WriteOnly) && f.write(text + '\n') == text.size() + 1 && f.commit();
    }
    if (!ok) {
        m_running = false;
        ui->btn_next->setEnabled(m_nextEnabledBefore);
        if (!m_closing)
            MsgBox::error(this, ErrorCaption, QStringLiteral("取得升级信息出错！"));
        return;
    }
    FFileList = IniFile(listPath).sectionNames();

    ui->ListView_files->setRowCount(0);
    ui->Gauge_process->setValue(0);
    ui->ListView_files->setRowCount(int(FFileList.size()));
    for (int i = 0; i < FFileList.size(); ++i)
        SetRow(i, 0, FFileList[i]);
    ui->btn_next->setEnabled(false);
    ui->btn_next->setText(CaptionDownloading);
    ui->Button2->setEnabled(true);
    ProcessNextFile();
}

void TForm_Update::ProcessNextFile()
{
    while (!FAbort && m_fileIndex + 1 < FFileList.size()) {
        ++m_fileIndex;
        if (ProcessFile(m_fileIndex))
            return; // a download runs; the run goes on when it ends
    }
    FinishRun();
}

bool TForm_Update::ProcessFile(int i)
{
    const QString name = FFileList[i];
    SetRowState(i, StateWorking);
    const QString listed = ListValue(name, QStringLiteral("datetime"));
    SetRow(i, 1, listed);
    const QString target = FAppPath + QStringLiteral("update/") + name;
    const QString installTarget = InstallTarget(name);
    if (!IsPlainFileName(name) || !InsideProgramFolder(target)
        || (!installTarget.isEmpty() && !InsideProgramFolder(installTarget))) {
        Log(QStringLiteral("文件名不合法，拒绝下载：") + name);
        FileProcessed(i, false, StateFailed);
        return false;
    }
    const QString address = ui->Edt_url->text() + CleanUpdatePath(ListValue(name, QStringLiteral("UpdatePath"))) + name;
    Log(QStringLiteral("连接远程文件：") + address);
    QDateTime local;
    if (GetLocalFileTime(name, &local)) {
        const QDateTime time = ParseListDateTime(listed);
        if (!time.isValid()) {
            Log(name + QStringLiteral("的有效日期[") + listed + QStringLiteral("]无法识别，跳过该文件"));
            FileProcessed(i, false, StateFailed);
            return false;
        }
        if (!IsNewer(time, local)) {
            SetRow(i, 2, QStringLiteral("不需更新"));
            Log(name + QStringLiteral("文件不需要更新，跳过下载"));
            FileProcessed(i, true, StateNotNeeded);
            return false;
        }
        SetRow(i, 2, QStringLiteral("需要升级"));
    } else {
        SetRow(i, 2, QStringLiteral("需要创建"));
    }
    if (DownloadFile(address, target, ListValue(name, QStringLiteral("sha256"))))
        return true;
    FileProcessed(i, false, StateFailed);
    return false;
}

void TForm_Update::FileProcessed(int row, bool result, FileState state)
{
    SetRowState(row, state);
    if (!result)
        m_allOk = false;
}

void TForm_Update::FinishRun()
{
    m_running = false;
    ui->Button2->setEnabled(false);
    ui->btn_next->setEnabled(true);
    // The run is complete when every file of the list is done or not needed.
    FFinish = m_allOk && m_fileIndex + 1 >= FFileList.size();
    if (ui->Notebook_step->currentIndex() != ui->Notebook_step->count() - 1)
        return; // the operator went back: the button stays as the server page left it
    if (FFinish && !FAbort) {
        ui->btn_next->setText(CaptionFinish);
        ui->btn_next->setEnabled(false);
        btn_nextClick();
    } else {
        ui->btn_next->setText(CaptionContinue);
    }
}

bool TForm_Update::DownloadFile(const QString &address, const QString &target, const QString &sha256)
{
    FAbort = false;
    QFile::remove(target);
    // The download goes to a temporary file beside the target and is renamed to
    // the target only when it is complete.
    m_download = std::make_unique<QSaveFile>(target);
    if (!m_download->open(QIODevice::WriteOnly)) {
        Log(QStringLiteral("无法写入文件") + QDir::toNativeSeparators(target) + QStringLiteral("：")
            + m_download->errorString());
        m_download.reset();
        return false;
    }
    m_target = target;
    m_sha256 = sha256.trimmed().toLower();
    m_hash.reset(m_sha256.isEmpty() ? nullptr : new QCryptographicHash(QCryptographicHash::Sha256));
    if (StartTransfer(Transfer::File, address))
        return true;
    m_download->cancelWriting();
    m_download.reset();
    Log(QStringLiteral("服务器连接失败，取消下载"));
    return false;
}

void TForm_Update::DownloadFinished(bool ok)
{
    const QString name = FFileList.value(m_fileIndex);
    bool logged = false;
    if (ok && m_hash) {
        const QString digest = QString::fromLatin1(m_hash->result().toHex());
        if (digest != m_sha256) {
            ok = false;
            logged = true;
            Log(name + QStringLiteral("文件校验不符，下载的文件已丢弃"));
        }
    }
    if (ok && !m_download->commit()) {
        ok = false;
        logged = true;
        Log(QStringLiteral("无法写入文件") + QDir::toNativeSeparators(m_target) + QStringLiteral("：")
            + m_download->errorString());
    }
    if (!ok && m_download)
        m_download->cancelWriting();
    m_download.reset();
    m_hash.reset();
    if (ok) {
        Log(QDir::toNativeSeparators(m_target) + QStringLiteral("文件下载完成"));
        m_completed << name;
    } else if (!logged) {
        Log(QStringLiteral("服务器连接失败，取消下载"));
    }
    FileProcessed(m_fileIndex, ok, ok ? StateDone : StateFailed);
    ProcessNextFile();
}

// ---------------------------------------------------------------------------
// Transfers

bool TForm_Update::IsTransferring() const { return m_transfer != Transfer::None; }

bool TForm_Update::StartTransfer(Transfer kind, const QString &address)
{
    const QUrl url(address, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return false;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Mozilla/3.0 (compatible; Indy Library)"));
    request.setRawHeader("Accept", "text/html, */*");
    // The bytes as served: their length is checked against the server's Content-Length.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setTransferTimeout(ReadTimeoutMs);
    m_transfer = kind;
    m_listText.clear();
    m_received = 0;
    m_writeFailed = false;
    m_workBegun = false;
    QNetworkReply *reply = HTTPFiles->get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::readyRead, this, &TForm_Update::ReplyReadyRead);
    // Progress: the expected size once the headers are in, then every chunk of data.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
        if (m_reply && !m_workBegun) {
            m_workBegun = true;
            const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
            HTTPFilesWorkBegin(length.isValid() ? length.toLongLong() : 0);
        }
    });
    connect(reply, &QNetworkReply::finished, this, &TForm_Update::ReplyFinished);
    return true;
}

void TForm_Update::ReplyReadyRead()
{
    if (!m_reply || !m_reply->isOpen())
        return;
    const QByteArray data = m_reply->readAll();
    if (data.isEmpty())
        return;
    m_received += data.size();
    if (m_transfer == Transfer::List) {
        m_listText += data;
    } else if (!m_writeFailed && m_download) {
        if (m_download->write(data) != data.size())
            m_writeFailed = true;
        else if (m_hash)
            m_hash->addData(data);
    }
    HTTPFilesWork(m_received);
}

void TForm_Update::ReplyFinished()
{
    if (!m_reply)
        return;
    if (m_asking) {
        m_finishDeferred = true;
        return;
    }
    ReplyReadyRead();
    QNetworkReply *reply = m_reply;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    bool ok = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300 && !m_writeFailed;
    if (ok && length.isValid() && reply->rawHeader("Content-Encoding").isEmpty())
        ok = length.toLongLong() == m_received;
    disconnect(reply, nullptr, this, nullptr);
    reply->deleteLater();
    m_reply = nullptr;
    const Transfer kind = m_transfer;
    m_transfer = Transfer::None;
    if (kind == Transfer::List)
        ListFetched(ok, m_listText);
    else if (kind == Transfer::File)
        DownloadFinished(ok);
}

void TForm_Update::CancelTransfer(bool quietly)
{
    if (m_transfer == Transfer::None)
        return;
    const Transfer kind = m_transfer;
    m_transfer = Transfer::None;
    m_finishDeferred = false;
    if (QNetworkReply *reply = m_reply) {
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
    }
    m_reply = nullptr;
    if (quietly) {
        if (m_download)
            m_download->cancelWriting();
        m_download.reset();
        m_hash.reset();
        m_running = false;
        return;
    }
    if (kind == Transfer::List)
        ListFetched(false, QByteArray());
    else
        DownloadFinished(false);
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
    FAbort = true;
    Log(QStringLiteral("已中断下载;"));
    CancelTransfer(false);
}

void TForm_Update::btn_preClick()
{
    Button2Click();
    CancelTransfer(true);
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

    // Every file replaced so far, to be put back when a later step fails.
    struct Replaced
    {
        QString target, backup;
        bool existed;
    };
    QList<Replaced> replaced;
    const QString update = FAppPath + QStringLiteral("update/");
    const QString backupDir = FAppPath + QStringLiteral("Backup/");
    bool selfUpdate = false;
    try {
        // Backups of the files the listed ones replace, before anything is replaced.
        EnsureFolder(FAppPath + QStringLiteral("Backup"));
        for (const QString &listed : std::as_const(FFileList)) {
            const QString name = listed.trimmed();
            const QString target = IsPlainFileName(name) ? InstallTarget(name) : QString();
            if (!target.isEmpty() && QFileInfo(target).isFile())
                CopyFileReplacing(target, backupDir + name + QStringLiteral(".bak"));
        }
        auto replace = [&](const QString &name, const QString &source, const QString &target) {
            replaced.append({target, backupDir + name + QStringLiteral(".bak"), QFileInfo(target).isFile()});
            CopyFileReplacing(source, target);
            if (QFileInfo(target).fileName() == MainProgramName())
                makeExecutable(target);
        };
        for (const QString &listed : std::as_const(FFileList)) {
            const QString name = listed.trimmed();
            if (!IsPlainFileName(name))
                continue;
            // Only what was downloaded completely in this run is installed.
            const bool downloaded = m_completed.contains(listed);
            const QString source = update + name;
            const InstallKind kind = KindOf(name);
            switch (kind) {
            case InstallKind::SelfUpdate:
                if (downloaded) {
                    selfUpdate = true;
                    makeExecutable(source);
                }
                break;
            case InstallKind::SelfUpdatePackage:
                if (downloaded) {
                    selfUpdate = true;
                    const QString unpacked = source.left(source.size() - 4);
                    UnpackFile(unpacked, source);
                    makeExecutable(unpacked);
                    QFile::remove(source);
                }
                break;
            case InstallKind::Report:
            case InstallKind::Script:
            case InstallKind::Library:
            case InstallKind::Plain:
                if (downloaded) {
                    const QString target = InstallTarget(name);
                    EnsureFolder(QFileInfo(target).absolutePath());
                    replace(name, source, target);
                    QFile::remove(source);
                }
                if (kind == InstallKind::Library)
                    AppendRegLine(QStringLiteral("tregsvr.exe  ") + name);
                break;
            case InstallKind::Package:
                if (downloaded) {
                    const QString unpacked = source.left(source.size() - 4);
                    UnpackFile(unpacked, source);
                    replace(name, unpacked, InstallTarget(name));
                    QFile::remove(unpacked);
                    QFile::remove(source);
                }
                break;
            }
        }
    } catch (const std::exception &e) {
        // Put back what was replaced: newest first, so the oldest copy wins.
        for (auto it = replaced.crbegin(); it != replaced.crend(); ++it) {
            try {
                if (it->existed)
                    CopyFileReplacing(it->backup, it->target);
                else
                    QFile::remove(it->target);
                Log(QStringLiteral("已恢复文件：") + QDir::toNativeSeparators(it->target));
            } catch (const std::exception &restoreError) {
                Log(exceptionMessage(restoreError));
            }
        }
        QString message = exceptionMessage(e);
        if (!replaced.isEmpty())
            message += QStringLiteral("\n升级没有完成，已替换的文件已从备份恢复。");
        ShowError(message);
        return;
    }

    // The program ends when this returns; what it starts runs on by itself.
    if (g_terminate)
        g_terminate();
    else
        QCoreApplication::quit();

    const QString regBat = FAppPath + QStringLiteral("DLL/Reg.bat");
    if (QFileInfo::exists(regBat)) {
#ifdef Q_OS_WIN
        Shell::openDocument(regBat);
        Clock::sleep(1000);
#else
        Log(QStringLiteral("组件注册批处理只在 Windows 上运行，已跳过：") + QDir::toNativeSeparators(regBat));
#endif
    }
    const QString mainProgram = FAppPath + MainProgramName();
    if (QFileInfo(mainProgram).isFile())
        Shell::startProgram(mainProgram);
    if (selfUpdate) {
        const QString selfProgram = FAppPath + SelfUpdateProgramName();
        if (QFileInfo(selfProgram).isFile())
            Shell::startProgram(selfProgram);
    }
}

void TForm_Update::AppendRegLine(const QString &line)
{
    EnsureFolder(FAppPath + QStringLiteral("DLL"));
    const QString path = FAppPath + QStringLiteral("DLL/Reg.bat");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        throw AppError(QStringLiteral("无法写入文件[%1]：%2").arg(QDir::toNativeSeparators(path), f.errorString()));
    const QByteArray bytes = line.toLocal8Bit() + "\r\n";
    if (f.write(bytes) != bytes.size() || !f.flush())
        throw AppError(QStringLiteral("无法写入文件[%1]：%2").arg(QDir::toNativeSeparators(path), f.errorString()));
}

// ---------------------------------------------------------------------------
// Helpers

bool TForm_Update::InsideProgramFolder(const QString &path) const
{
    const QString clean = QDir::cleanPath(path);
    return clean.startsWith(FAppPath) && clean.size() > FAppPath.size();
}

QString TForm_Update::ListValue(const QString &name, const QString &key) const
{
    return IniFile(FAppPath + QStringLiteral("update/update.ini")).readString(name, key, QString());
}

void TForm_Update::Log(const QString &line)
{
    QPlainTextEdit *memo = ui->Memo1;
    memo->moveCursor(QTextCursor::End);
    memo->insertPlainText(line + QLatin1Char('\n'));
    memo->verticalScrollBar()->setValue(memo->verticalScrollBar()->maximum());
}

void TForm_Update::SetRow(int row, int column, const QString &text)
{
    QTableWidgetItem *item = ui->ListView_files->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        ui->ListView_files->setItem(row, column, item);
    }
    item->setText(text);
}

void TForm_Update::SetRowState(int row, FileState state)
{
    SetRow(row, 0, ui->ListView_files->item(row, 0) ? ui->ListView_files->item(row, 0)->text() : QString());
    QTableWidgetItem *item = ui->ListView_files->item(row, 0);
    item->setIcon(stateIcon(state));
    item->setData(Qt::UserRole, int(state));
    if (state == StateWorking)
        ui->ListView_files->scrollToItem(item);
}
