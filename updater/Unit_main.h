#pragma once
// The updater's window: a two-page wizard (server choice, progress of the update
// run) with a log below and four buttons. The caption of the next button is the
// state of the wizard: "下一步", "正下载文件..", "继续下载", "完成升级", "复制新文件..".
//
// The run is asynchronous: the list and every file are fetched through one
// QNetworkAccessManager, one transfer at a time, and the run goes on from the
// transfer's finished signal. No transfer blocks, so the abort, back and close
// buttons act at once; a transfer that ends while the close question is open
// waits for the answer, so the run never goes on under a closing window.
#include <QDateTime>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QCryptographicHash;
class QNetworkAccessManager;
class QNetworkReply;
class QSaveFile;
class QTimer;

namespace Ui {
class TForm_Update;
}

class TForm_Update : public QWidget
{
    Q_OBJECT
public:
    explicit TForm_Update(QWidget *parent = nullptr);
    ~TForm_Update() override;

    // The pictures of the file rows (their index is kept in the row's Qt::UserRole).
    enum FileState { StateWorking = 0, StateDone = 1, StateFailed = 2, StateNotNeeded = 3, StateNone = -1 };

    // Window heights with the log hidden and shown, the caption bar included.
    static constexpr int HeightShort = 280;
    static constexpr int HeightLong = 438;
    // The window's height in that sense.
    int FormHeight() const;

    // The handlers of the window's controls.
    void btn_nextClick();
    void btn_preClick();
    void Button1Click();
    void Button2Click();
    void ListBox_serversClick();
    void FormActivate();

    // The names of the current run's list.
    const QStringList &FileList() const { return FFileList; }
    // True while a transfer (the list or a file) is under way.
    bool IsTransferring() const;
    // True from the start of a run until its last file is done or it stopped.
    bool IsRunning() const { return m_running; }

    // How the application is asked to end after an installation; tests count it.
    static void SetTerminateHandler(std::function<void()> handler);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    enum class Transfer { None, List, File };

    void FormCreate();
    void FormShow();
    // The close question: false keeps the window open.
    bool FormCloseQuery();
    void FormClose();
    void Notebook_stepPageChanged(int page);
    void Timer1Timer();

    // The run.
    void StartRun();
    void FetchUpdateList();
    void ListFetched(bool ok, const QByteArray &text);
    void ProcessNextFile();
    // Compares and, when needed, starts the download of one file; true while that download runs.
    bool ProcessFile(int row);
    void FileProcessed(int row, bool result, FileState state);
    void FinishRun();
    bool DownloadFile(const QString &address, const QString &target, const QString &sha256);
    void DownloadFinished(bool ok);
    bool StartTransfer(Transfer kind, const QString &address);
    void ReplyReadyRead();
    void ReplyFinished();
    void HTTPFilesWorkBegin(qint64 expected);
    void HTTPFilesWork(qint64 count);
    // Stops the running transfer; unless quietly, the run goes on as after a failed transfer.
    void CancelTransfer(bool quietly);

    // The installation.
    void Install();
    void AppendRegLine(const QString &line);

    bool InsideProgramFolder(const QString &path) const;
    void Log(const QString &line);
    void SetRow(int row, int column, const QString &text);
    void SetRowState(int row, FileState state);
    void SetFormHeight(int height);
    bool AskYesNo(const QString &text);
    void ShowError(const QString &message);
    QString ListValue(const QString &name, const QString &key) const;

    std::unique_ptr<Ui::TForm_Update> ui;
    QTimer *Timer1 = nullptr;
    QNetworkAccessManager *HTTPFiles = nullptr;

    QString FAppPath;  // the program folder, with a trailing '/'
    QString FListName; // the list's base name on the server
    QStringList FFileList;
    bool FFinish = true;
    bool FAbort = false;

    // The run in progress.
    bool m_running = false;
    bool m_nextEnabledBefore = false;
    int m_fileIndex = -1;
    bool m_allOk = true;
    QStringList m_completed; // names downloaded completely in this run
    QString m_target;        // the current download's file in update/
    QString m_sha256;        // its expected digest, when the list gives one
    QString m_fileName;

    // The transfer in progress.
    Transfer m_transfer = Transfer::None;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QSaveFile> m_download;
    std::unique_ptr<QCryptographicHash> m_hash;
    QByteArray m_listText;
    bool m_writeFailed = false;
    bool m_workBegun = false;
    qint64 m_received = 0;

    bool m_shown = false;
    bool m_closing = false;
    bool m_asking = false;          // a close question is open
    bool m_finishDeferred = false;  // a transfer finished while it was open
};
