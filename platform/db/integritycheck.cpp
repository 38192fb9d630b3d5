#include "db/integritycheck.h"

#include "db/dberror.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QWaitCondition>
#include <sqlite3.h>

#include <memory>
#include <thread>

namespace {

struct Check
{
    IntegrityCheck::Verdict verdict = IntegrityCheck::Verdict::Running;
    QString message;
    int code = 0;
    sqlite3 *handle = nullptr; // while the check reads (to interrupt it)
    bool stopping = false;
    bool claimed = false; // checked by a write on its own connection instead
    bool busy = false;    // Unknown because another program held the file, not yet said
    int busyMs = 0;
    std::thread thread; // not yet made until the check is launched
};

QMutex lock;
QWaitCondition ended;
QHash<QString, std::shared_ptr<Check>> checks;
// Checks whose verdict is not Intact: while none is, a write looks no further.
std::atomic<int> unsettled{0};
std::atomic<bool> started{false}; // a check was started (since the last stopAll)
QAtomicInt connectionCounter;
IntegrityCheck::Waiter waiter;

// The file as one key whatever way it is named (a link, a relative path).
QString keyOf(const QString &file)
{
    const QFileInfo fi(file);
    const QString canonical = fi.canonicalFilePath();
    return canonical.isEmpty() ? fi.absoluteFilePath() : canonical;
}

void finish(Check &check, IntegrityCheck::Verdict verdict, const QString &message = {}, int code = 0)
{
    QMutexLocker locker(&lock);
    check.busy = verdict == IntegrityCheck::Verdict::Unknown && (code == SQLITE_BUSY || code == SQLITE_LOCKED);
    if (!check.stopping && check.verdict != IntegrityCheck::Verdict::Intact && verdict == IntegrityCheck::Verdict::Intact)
        unsettled.fetch_sub(1);
    check.verdict = verdict;
    check.message = message;
    check.code = code;
    ended.wakeAll();
}

// The check itself, on its own thread and its own read-only connection.
void run(const QString file, const std::shared_ptr<Check> check, int busyMs)
{
    const QString name = QStringLiteral("qxcheck-%1").arg(connectionCounter.fetchAndAddRelaxed(1));
    IntegrityCheck::Verdict verdict = IntegrityCheck::Verdict::Unknown;
    QString message;
    int code = 0;
    QStringList found;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1").arg(busyMs));
        if (db.open()) {
            const QVariant h = db.driver()->handle();
            if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0) {
                QMutexLocker locker(&lock);
                check->handle = *static_cast<sqlite3 *const *>(h.constData());
                if (check->stopping)
                    sqlite3_interrupt(check->handle);
            }
            QSqlQuery q(db);
            q.setForwardOnly(true);
            bool ok = q.exec(QStringLiteral("PRAGMA quick_check"));
            while (ok && q.next())
                found << q.value(0).toString();
            QSqlError error = q.lastError();
            if (error.isValid()) {
                code = error.nativeErrorCode().toInt() & 0xff;
                message = error.databaseText();
                if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) {
                    verdict = IntegrityCheck::Verdict::Damaged;
                    message = error.databaseText();
                }
                qCInfo(lcDatabase).noquote() << "quick_check of" << file << "could not read it:" << error.text();
            } else if (found.size() == 1 && found.first().compare(QLatin1String("ok"), Qt::CaseInsensitive) == 0) {
                verdict = IntegrityCheck::Verdict::Intact;
            } else if (!found.isEmpty()) {
                verdict = IntegrityCheck::Verdict::Damaged;
                code = SQLITE_CORRUPT;
                message = QString::fromUtf8(sqlite3_errstr(code));
                qCWarning(lcDatabase).noquote() << "quick_check of" << file << "found:"
                                                << found.mid(0, 20).join(QLatin1String("; "));
            }
            q.finish();
            QMutexLocker locker(&lock);
            check->handle = nullptr;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    finish(*check, verdict, message, code);
}

std::shared_ptr<Check> find(const QString &file)
{
    return checks.value(keyOf(file));
}

// Starts the thread of the check of the file (by its key), unless it runs.
void launch(const QString &key)
{
    QMutexLocker locker(&lock);
    const auto check = checks.value(key);
    if (check && !check->stopping && !check->claimed && !check->thread.joinable())
        check->thread = std::thread(run, key, check, check->busyMs);
}

} // namespace

namespace IntegrityCheck {

void start(const QString &file, int busyMs)
{
    if (file.isEmpty())
        return;
    const QString key = keyOf(file);
    QMutexLocker locker(&lock);
    if (checks.contains(key))
        return;
    auto check = std::make_shared<Check>();
    check->busyMs = busyMs;
    checks.insert(key, check);
    unsettled.fetch_add(1);
    started.store(true);
    // Launched once the event loop runs again (the window being shown has painted
    // and read what it reads), or at once by a write that waits for it.
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        QMetaObject::invokeMethod(app, [key] { launch(key); }, Qt::QueuedConnection);
    else
        launch(key);
}

Verdict verdict(const QString &file, QString *message, int *code)
{
    // Every write asks: while every check found its file sound, nothing is looked up.
    if (unsettled.load(std::memory_order_relaxed) == 0)
        return started.load(std::memory_order_relaxed) ? Verdict::Intact : Verdict::None;
    QMutexLocker locker(&lock);
    const auto check = find(file);
    if (!check)
        return Verdict::None;
    if (message)
        *message = check->message;
    if (code)
        *code = check->code;
    return check->verdict;
}

bool takeBusy(const QString &file, QString *message, int *code)
{
    QMutexLocker locker(&lock);
    const auto check = find(file);
    if (!check || !check->busy)
        return false;
    check->busy = false;
    *message = check->message;
    *code = check->code;
    return true;
}

bool claim(const QString &file)
{
    QMutexLocker locker(&lock);
    const auto check = find(file);
    if (!check || check->verdict != Verdict::Running || check->thread.joinable() || check->claimed)
        return false;
    check->claimed = true;
    return true;
}

void settle(const QString &file, bool intact)
{
    std::shared_ptr<Check> check;
    {
        QMutexLocker locker(&lock);
        check = find(file);
    }
    if (check && (check->verdict == Verdict::Unknown || check->claimed))
        finish(*check, intact ? Verdict::Intact : Verdict::Unknown);
}

void wait(const QString &file, bool mayShowWait)
{
    if (verdict(file) != Verdict::Running)
        return;
    {
        QMutexLocker locker(&lock);
        const auto check = find(file);
        if (!check || !check->thread.joinable())
            return; // not begun: the write checks the file itself (claim)
    }
    auto done = [file] { return verdict(file) != Verdict::Running; };
    if (mayShowWait && waiter && QCoreApplication::instance()
        && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        waiter(file, done);
        if (done())
            return;
    }
    QMutexLocker locker(&lock);
    while (true) {
        const auto check = find(file);
        if (!check || check->verdict != Verdict::Running)
            return;
        ended.wait(&lock);
    }
}

void stopAll()
{
    QHash<QString, std::shared_ptr<Check>> all;
    {
        QMutexLocker locker(&lock);
        for (const auto &check : std::as_const(checks)) {
            check->stopping = true;
            if (check->handle)
                sqlite3_interrupt(check->handle);
        }
        all.swap(checks);
        unsettled.store(0);
        started.store(false);
    }
    for (const auto &check : std::as_const(all))
        if (check->thread.joinable())
            check->thread.join();
}

void setWaiter(Waiter w) { waiter = std::move(w); }

} // namespace IntegrityCheck
