#pragma once
// One update run, without a window: the list is fetched from the configured
// server and read once, each listed file is compared with its local copy, the
// newer ones are downloaded into update/ one at a time, and what came down whole
// is installed (with backups, and rolled back when a step fails). The wizard
// window starts the run, shows its signals and asks the operator's questions.
//
// A download is whole or discarded: with a Content-Length exactly that many
// bytes, chunked up to its last chunk, and a body that ends only because the
// connection closed only when the list's sha256, or a package's own length field
// and complete zlib stream, confirm it. Nothing is fetched from another server:
// a redirect to another scheme, host or port fails the file.
#include "system/safedir.h"
#include "updater/UpdateFunc.h"
#include "updater/UpdateLock.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class QCryptographicHash;
class QNetworkAccessManager;
class QNetworkReply;
class QUrl;

namespace SafeFile {
class Writer;
}

class TUpdateRun : public QObject
{
    Q_OBJECT
public:
    // The pictures of the file rows.
    enum FileState { StateNone = -1, StateWorking = 0, StateDone = 1, StateFailed = 2, StateNotNeeded = 3 };

    struct Entry
    {
        UpdateFunc::ListedFile listed;
        FileState state = StateNone;
        QString localState; // "需要升级", "需要创建", "不需更新"
        QString failure;    // why the file failed
        bool downloaded = false;
        bool refused = false; // its name was refused: never fetched, installed or registered
        QByteArray digest;    // sha256 of the download as it was checked
    };

    // The bytes a run may download and unpack in all (a setting of the run).
    static constexpr qint64 DefaultMaxRunBytes = qint64(2) * 1024 * 1024 * 1024;
    // A transfer that brings no data for this long fails (5000 ms unless set).
    static void setReadTimeout(int ms);
    static int readTimeout();

    explicit TUpdateRun(QObject *parent = nullptr);
    ~TUpdateRun() override;

    void setMaxRunBytes(qint64 bytes) { m_maxRunBytes = bytes; }
    qint64 maxRunBytes() const { return m_maxRunBytes; }
    // The locale the list's dates are read with (this machine's unless set).
    void setLocale(const QLocale &locale) { m_locale = locale; }

    // Fetches the list base + listName + ".htm" and goes on by itself: compares,
    // downloads, and ends with finished(). base ends with "/".
    void start(const QString &base, const QString &listName);
    // The operator's abort: the running download fails, no further file is taken.
    void abort();
    // Stops quietly (back, close): nothing more is signalled.
    void stop();
    // While held, a transfer that ends waits (a question is open); resume() goes on.
    void hold();
    void resume();

    // Takes the program folder's updater lock for as long as this run lives
    // (start() takes it too). False with the reason when another updater holds it.
    bool takeLock(QString *why);

    bool isRunning() const { return m_running; }
    bool isTransferring() const { return m_transfer != Transfer::None; }
    bool wasAborted() const { return m_aborted; }
    const QList<Entry> &entries() const { return m_entries; }
    QStringList fileList() const;
    // "name：reason" of every file that failed, in list order.
    QStringList failures() const;

    // Installs every file that was downloaded whole in this run. Throws AppError
    // when a step fails, after putting back what it had replaced (naming what
    // could not be put back).
    void install();
    // Puts back, before anything else, an installation that was cut short (see
    // updater/UpdateJournal.h); takes the lock first. False with the reason when
    // it cannot: no run may install over it then.
    bool recover(QString *why);
    // True when recover() put an installation back.
    bool recovered() const { return m_recovered; }
    // Removes what a killed updater or a failed installation left behind.
    void sweep();
    // Test seam: called before every write of an installation and of its repair,
    // with what is about to be written.
    static void setStepHook(std::function<void(const QString &)> hook);
    // True when the updater itself was installed into update/ by install().
    bool selfUpdate() const { return m_selfUpdate; }
    // Starts what follows an installation: the registration batch (Windows), the
    // main program, and the self-update program when present.
    void startPrograms();
    // Without a self-update program, the updater puts its new copy in place of
    // itself as it exits. True when it did.
    bool replaceSelf();

Q_SIGNALS:
    void listFailed(const QString &why);
    void listReady();
    void fileChanged(int row);
    void workBegin(qint64 expected);
    void work(qint64 count);
    void logLine(const QString &line);
    void finished();

private:
    enum class Transfer { None, List, File };

    void processNext();
    bool processFile(int row);
    void failFile(int row, const QString &why, bool connectionLine);
    // Every line of the log goes through here, without the address's user name and password.
    void log(const QString &line);
    QString hideUserInfo(const QString &text) const;
    void finishRun();
    bool startTransfer(Transfer kind, const QUrl &url);
    void readyRead();
    void replyFinished();
    void cancelTransfer(const QString &why);
    void listDone(bool ok, const QString &why);
    void downloadDone(bool ok, QString why, bool closeDelimited);
    bool sameServer(const QUrl &url) const;
    QString refusal(int row, QSet<QString> *claimed) const;
    // The program folder, opened once (by the run's start, or now).
    SafeDir programFolder();
    static void step(const QString &what);

    QNetworkAccessManager *m_http = nullptr;
    QLocale m_locale = QLocale::system();
    qint64 m_maxRunBytes = DefaultMaxRunBytes;
    qint64 m_budget = 0;

    QString m_base;
    QString m_listName;
    QStringList m_userInfo; // the base address's user name and password, in each form a text may hold them
    UpdateLock m_lock; // one updater at a time in the program folder
    SafeDir m_dir;    // the program folder, opened once a run
    SafeDir m_update; // its update/ folder
    QList<Entry> m_entries;
    QSet<QString> m_claimed; // working names in update/ (lower case) taken by earlier entries
    int m_index = -1;
    bool m_running = false;
    bool m_aborted = false;
    bool m_selfUpdate = false;
    QByteArray m_selfDigest; // sha256 of the new updater in update/
    bool m_recovered = false;
    quint64 m_generation = 0;
    bool m_held = false;
    bool m_deferredFinish = false;
    bool m_deferredNext = false;

    Transfer m_transfer = Transfer::None;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<SafeFile::Writer> m_download;
    std::unique_ptr<QCryptographicHash> m_hash;
    QString m_sha256;
    QByteArray m_listText;
    QString m_failure; // set when the run itself stopped the transfer
    bool m_workBegun = false;
    int m_redirects = 0;
    QHash<QString, QDateTime> m_dates; // the list's date texts, each read once
    qint64 m_received = 0;
};
