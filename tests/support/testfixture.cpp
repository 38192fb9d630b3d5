/*
 * Sets up what each test stands on. TestProgramFolder copies the fresh database into a temporary
 * folder and points the program's folder, settings and connection globals at it, with a
 * data-access module of its own; it puts those back on destruction. The SQL helpers open a
 * throwaway named Qt connection per call, outside the program's; DatabaseLock keeps one open in a
 * transaction to play another program. The recorders and ModalHandler each set a seam's handler
 * for their life and clear it when destroyed.
 */
#include "support/testfixture.h"

#include "settings/regstore.h"
#include "system/appdirs.h"
#include "system/clock.h"
#include "core/dmDataAccess.h"
#include "ui/modal.h"
#include "core/uPubVar.h"

#include <QCoreApplication>
#include <QDir>
#include <QMdiArea>
#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <stdexcept>

// Fixed at build time by compile definitions.
QString stagedProgramDir() { return QStringLiteral(QXPD_STAGE_DIR) + '/'; }
QString sourceDir() { return QStringLiteral(QXPD_SOURCE_DIR) + '/'; }
QString freshDatabasePath() { return QStringLiteral(QXPD_FRESH_DB); }

static void copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    // Files only, through every subfolder; each lands at the same relative path under the target,
    // its folder made first.
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        const QString rel = QDir(from).relativeFilePath(f);
        QDir().mkpath(QFileInfo(to + '/' + rel).path());
        QFile::copy(f, to + '/' + rel);
    }
}

TestProgramFolder::TestProgramFolder(bool withTemplates)
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot make a temporary folder");
    QDir().mkpath(path() + "Data");
    if (!QFile::copy(freshDatabasePath(), dbPath()))
        throw std::runtime_error("the fresh database is missing; build first");
    // QFile::copy keeps the source's permissions; owner read and write lets the program write the
    // copy.
    QFile(dbPath()).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (withTemplates)
        copyTree(stagedProgramDir() + "Report", path() + "Report");
    AppDirs::setProgramDir(path());
    AppDirs::setExeName(QStringLiteral("QXPD"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path() + "registry");
#ifndef Q_OS_WIN
    RegStore::setConfigFolder(path() + "registry");
#endif
    uPubVar::reset();
    uPubVar::DBConnectionString = connectionString();
    // The folder's own module: the data routines reach it through frmDataAccess().
    m_dataAccess = std::make_unique<TfrmDataAccess>();
}

TestProgramFolder::~TestProgramFolder()
{
    // The module goes first, while the folder and globals still point at it; the temporary folder
    // itself is removed after this body, when m_dir is destroyed.
    m_dataAccess.reset();
    AppDirs::reset();
#ifndef Q_OS_WIN
    RegStore::setConfigFolder(QString());
#endif
    uPubVar::reset();
    Clock::setNow(QDateTime());
    Clock::setSleepHandler({});
}

QString TestProgramFolder::path() const { return m_dir.path() + '/'; }
QString TestProgramFolder::dbPath() const { return path() + "Data/PJMain.db"; }
QString TestProgramFolder::iniPath() const { return path() + "QXPD.ini"; }
QString TestProgramFolder::connectionString() const { return "Provider=SQLite;Data Source=" + dbPath(); }

namespace {
// A direct connection to the folder's database, closed when it goes out of scope.
struct DirectDb
{
    // A fresh UUID gives each direct connection its own name among Qt's connections, apart from
    // the program's.
    QString name = QUuid::createUuid().toString();
    QSqlDatabase db;
    explicit DirectDb(const QString &file)
    {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        // A lock held elsewhere is waited on for up to five seconds before a statement fails.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open())
            throw std::runtime_error(db.lastError().text().toStdString());
    }
    ~DirectDb()
    {
        db.close();
        // The handle is dropped first: removeDatabase wants no copy of the connection left.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
};
} // namespace

DatabaseLock::DatabaseLock(const QString &file, Mode mode) : m_name(QUuid::createUuid().toString())
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(file);
    if (!db.open())
        throw std::runtime_error(db.lastError().text().toStdString());
    QSqlQuery q(db);
    const QStringList statements = mode == Mode::Exclusive
                                       ? QStringList{QStringLiteral("BEGIN EXCLUSIVE")}
                                       : QStringList{QStringLiteral("BEGIN IMMEDIATE"),
                                                     QStringLiteral("CREATE TABLE IF NOT EXISTS OtherProgramsWork (x)"),
                                                     QStringLiteral("INSERT INTO OtherProgramsWork VALUES (1)")};
    for (const QString &sql : statements)
        if (!q.exec(sql))
            throw std::runtime_error(q.lastError().text().toStdString());
}

DatabaseLock::~DatabaseLock() { release(); }

void DatabaseLock::release()
{
    // An empty name marks a lock already released, so release followed by destruction does not
    // release twice.
    if (m_name.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        // Rolling back undoes the Writing mode's table and row, leaving the file as it was before
        // the lock.
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    m_name.clear();
}

void TestProgramFolder::damage(const QString &tableOrIndex, int pages) const
{
    const int pageSize = value(QStringLiteral("PRAGMA page_size")).toInt();
    const QVariant root = value(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = '%1'").arg(tableOrIndex));
    QFile f(dbPath());
    // Pages count from 1, so page n starts at (n − 1) × size. With 4096-byte pages and a root of
    // 5, 0x5a bytes overwrite from byte 16384, one page reaching byte 20479. A root of 1 is the
    // schema page and an unknown name gives 0; both are refused, as are a failed open, seek or
    // short write.
    if (pageSize <= 0 || root.toInt() <= 1 || !f.open(QIODevice::ReadWrite) || !f.seek(qint64(root.toInt() - 1) * pageSize)
        || f.write(QByteArray(qint64(pages) * pageSize, char(0x5a))) != qint64(pages) * pageSize)
        throw std::runtime_error("cannot damage " + tableOrIndex.toStdString());
}

void TestProgramFolder::exec(const QString &sql) const
{
    DirectDb d(dbPath());
    QSqlQuery q(d.db);
    if (!q.exec(sql))
        throw std::runtime_error((sql + ": " + q.lastError().text()).toStdString());
}

QList<QVariantList> TestProgramFolder::rows(const QString &sql) const
{
    DirectDb d(dbPath());
    QList<QVariantList> out;
    {
        // Held in an inner scope so the query is gone before DirectDb closes and removes the
        // connection.
        QSqlQuery q(d.db);
        if (!q.exec(sql))
            throw std::runtime_error((sql + ": " + q.lastError().text()).toStdString());
        while (q.next()) {
            QVariantList r;
            for (int i = 0; i < q.record().count(); ++i)
                r << q.value(i);
            out << r;
        }
    }
    return out;
}

QVariant TestProgramFolder::value(const QString &sql) const
{
    const auto r = rows(sql);
    // Also invalid for no rows or no columns.
    return r.isEmpty() || r.first().isEmpty() ? QVariant() : r.first().first();
}

MsgBoxRecorder::MsgBoxRecorder()
{
    // Each box is recorded, then answered from the queue, first in first out; with the queue
    // empty, by the box's default button, else Yes if offered, else Ok.
    MsgBox::setHandler([this](const MsgBox::Request &req) {
        boxes << req;
        if (!m_answers.isEmpty())
            return m_answers.takeFirst();
        if (req.defaultButton != QMessageBox::NoButton)
            return req.defaultButton;
        if (req.buttons & QMessageBox::Yes)
            return QMessageBox::Yes;
        return QMessageBox::Ok;
    });
}

MsgBoxRecorder::~MsgBoxRecorder() { MsgBox::setHandler({}); }

QStringList MsgBoxRecorder::texts() const
{
    QStringList out;
    for (const auto &b : boxes)
        out << b.text;
    return out;
}

ShellRecorder::ShellRecorder(bool result)
{
    Shell::setHandler([this, result](const Shell::Request &r) {
        requests << r;
        return result;
    });
}

ShellRecorder::~ShellRecorder() { Shell::setHandler({}); }

ModalHandler::ModalHandler(std::function<int(QDialog *)> h) { Modal::setExecHandler(std::move(h)); }
ModalHandler::~ModalHandler() { Modal::setExecHandler({}); }

void settle()
{
    // processEvents alone does not run deleteLater's events, so they are sent first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

MdiFrame::MdiFrame(const QSize &size) : area(new QMdiArea)
{
    area->setObjectName(QStringLiteral("MDIClient"));
    window.setCentralWidget(area);
    window.resize(size);
    window.show();
}
