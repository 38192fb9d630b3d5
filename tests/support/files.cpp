/*
 * Lays out and reads back test files, makes named pipes, and keeps pipes from hanging a test.
 * PipeWatch runs one thread for its life: it sleeps out the time-out on a condition variable, then
 * every 20 ms opens each pipe for writing without blocking, which frees any reader, and notes that
 * in an atomic flag. The destructor sets stopping under the mutex, wakes the thread and joins it.
 */
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool writeFile(const QString &path, const QByteArray &bytes, const QDateTime &modified)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush())
        return false;
    // Flushed before, and set while still open: setFileTime needs an open file, and a write
    // reaching the disk afterwards could change the time again.
    if (modified.isValid() && !f.setFileTime(modified, QFileDevice::FileModificationTime))
        return false;
    f.close();
    return f.error() == QFileDevice::NoError;
}

bool makePipe(const QString &path)
{
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return false;
#else
    return QDir().mkpath(QFileInfo(path).absolutePath()) && ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0;
#endif
}

struct PipeWatch::Private
{
    QStringList pipes;
    std::mutex mutex;
    std::condition_variable stop;
    bool stopping = false;
    std::atomic<bool> waited{false};
    std::thread thread;
};

PipeWatch::PipeWatch(QStringList pipes, int timeoutMs) : d(new Private)
{
    d->pipes = std::move(pipes);
    d->thread = std::thread([this, timeoutMs] {
        std::unique_lock<std::mutex> lock(d->mutex);
        // True when stopping was set within the time-out: a watch destroyed early never opens a
        // pipe.
        if (d->stop.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return d->stopping; }))
            return;
        // From here on every reader that waits is let go at once.
        while (!d->stopping) {
#ifndef Q_OS_WIN
            for (const QString &p : std::as_const(d->pipes)) {
                // Succeeds only while a reader has the pipe open (or waits to).
                const int fd = ::open(QFile::encodeName(p).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    d->waited = true;
                    ::close(fd);
                }
            }
#endif
            // The wait lets go of the mutex, so the destructor can set stopping between rounds.
            d->stop.wait_for(lock, std::chrono::milliseconds(20), [this] { return d->stopping; });
        }
    });
}

PipeWatch::~PipeWatch()
{
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->stopping = true;
    }
    d->stop.notify_all();
    d->thread.join();
    delete d;
}

bool PipeWatch::waited() const { return d->waited; }
