#pragma once
// The updater's window: a two-page wizard (server choice, progress of the update
// run) with a log below and four buttons. The caption of the next button is the
// state of the wizard: "下一步", "正下载文件..", "继续下载", "完成升级", "复制新文件..".
//
// The run itself is a TUpdateRun, an object without a window: the window starts
// it, shows its rows, progress and log, and asks the operator's questions. No
// transfer blocks, so the abort, back and close buttons act at once; while the
// close question is open the run is held, so it never goes on under a closing
// window.
#include <QDateTime>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QTimer;
class TUpdateRun;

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

    // The run the window shows.
    TUpdateRun *Run() const { return m_run; }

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
    QStringList FileList() const;
    // True while a transfer (the list or a file) is under way.
    bool IsTransferring() const;
    // True from the start of a run until its last file is done or it stopped.
    bool IsRunning() const;

    // True when the window ends without a run (another updater runs in the folder).
    bool IsEnding() const { return m_closing; }

    // How the application is asked to end after an installation; tests count it.
    static void SetTerminateHandler(std::function<void()> handler);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    // The close question: false keeps the window open.
    bool FormCloseQuery();
    void FormClose();
    void Notebook_stepPageChanged(int page);
    void Timer1Timer();

    // The run's signals.
    void StartRun();
    void ListFailed();
    void ListReady();
    void FileChanged(int row);
    void RunFinished();
    void HTTPFilesWorkBegin(qint64 expected);
    void HTTPFilesWork(qint64 count);

    // The installation.
    void Install();
    // What follows the updater: the registration batch, the main program and the
    // self-update; once, whether the run installed everything or not.
    void StartPrograms();

    void Log(const QString &line);
    void FlushLog();
    void SetRow(int row, int column, const QString &text);
    void SetRowState(int row, FileState state);
    void SetFormHeight(int height);
    bool AskYesNo(const QString &text);
    void ShowError(const QString &message);
    // A value of the settings file, or def (the default server's address for
    // it) when the file cannot be used.
    QString Setting(const QString &section, const QString &key, const QString &def) const;

    std::unique_ptr<Ui::TForm_Update> ui;
    QTimer *Timer1 = nullptr;
    TUpdateRun *m_run = nullptr;

    QString FAppPath;  // the program folder, with a trailing '/'
    QString FListName; // the list's base name on the server
    bool FFinish = true;

    bool m_nextEnabledBefore = false;
    bool m_shown = false;
    bool m_closing = false;
    bool m_programsStarted = false;
    bool m_defaultSettings = false; // the settings file could not be read at the start
    QStringList m_logPending; // log lines not yet shown
};
