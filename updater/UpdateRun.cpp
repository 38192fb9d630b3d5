#include "updater/UpdateRun.h"

#include "settings/inifile.h"
#include "system/apperror.h"
#include "system/clock.h"
#include "system/safedir.h"
#include "system/safefile.h"
#include "system/shell.h"
#include "updater/ZipFunction.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <algorithm>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#endif

using namespace UpdateFunc;

namespace {

int g_readTimeoutMs = 5000;

// The comparison gives the event loop a turn at least this often.
constexpr qint64 SliceMs = 25;

const QString ConnectionFailed = QStringLiteral("服务器连接失败，取消下载");

QString native(const QString &path) { return QDir::toNativeSeparators(path); }

// The address without its user name and password, for the log.
QString shown(const QUrl &url) { return url.toDisplayString(QUrl::RemoveUserInfo); }

// The part of an address that the list gives (folder and name) as the characters
// of a path: a "%", "#" or "?" there belongs to the name, and is never read as an
// escape ("%2e%2e%2f" would become "../"), a fragment or a query.
QString literalPath(const QString &part)
{
    QString out;
    out.reserve(part.size());
    for (const QChar c : part) {
        if (c == QLatin1Char('%'))
            out += QLatin1String("%25");
        else if (c == QLatin1Char('#'))
            out += QLatin1String("%23");
        else if (c == QLatin1Char('?'))
            out += QLatin1String("%3F");
        else
            out += c;
    }
    return out;
}

// The name a listed file is downloaded to in update/. The updater itself always
// takes its own name, in whatever letter case the list writes it: the
// self-update program and the updater's replacement of itself look for that.
QString downloadName(const QString &name)
{
    return KindOf(name) == InstallKind::SelfUpdate ? UpdaterProgramName() : name;
}

int defaultPort(const QString &scheme) { return scheme == QLatin1String("https") ? 443 : 80; }

} // namespace

QString TUpdateRun::hideUserInfo(const QString &text) const
{
    QString out = text;
    for (const QString &info : m_userInfo)
        out.replace(info + QLatin1Char('@'), QString());
    return out;
}

void TUpdateRun::log(const QString &line) { Q_EMIT logLine(hideUserInfo(line)); }

void TUpdateRun::setReadTimeout(int ms) { g_readTimeoutMs = ms > 0 ? ms : 5000; }
int TUpdateRun::readTimeout() { return g_readTimeoutMs; }

TUpdateRun::TUpdateRun(QObject *parent) : QObject(parent)
{
    m_http = new QNetworkAccessManager(this);
    m_http->setObjectName(QStringLiteral("HTTPFiles"));
    m_http->setProxy(QNetworkProxy::NoProxy);
    // Redirects are followed here, and only on the configured server.
    m_http->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

TUpdateRun::~TUpdateRun() { stop(); }

QStringList TUpdateRun::fileList() const
{
    QStringList names;
    names.reserve(m_entries.size());
    for (const Entry &e : m_entries)
        names << e.listed.name;
    return names;
}

QStringList TUpdateRun::failures() const
{
    QStringList out;
    for (const Entry &e : m_entries)
        if (e.state == StateFailed)
            out << DisplayName(e.listed.name) + QStringLiteral("：") + e.failure;
    return out;
}

// ---------------------------------------------------------------------------
// The run

void TUpdateRun::start(const QString &base, const QString &listName)
{
    stop();
    ++m_generation;
    m_base = base;
    m_listName = listName;
    // A user name and password in the server's address are shown nowhere: every
    // form they may take in a text is taken out of what is logged or reported.
    m_userInfo.clear();
    const QUrl baseUrl(base, QUrl::TolerantMode);
    if (baseUrl.isValid() && !baseUrl.userInfo().isEmpty()) {
        // As typed: the authority runs to the first "/", "?" or "#", the user
        // information to its last "@".
        const qsizetype scheme = base.indexOf(QLatin1String("//"));
        if (scheme >= 0) {
            qsizetype end = scheme + 2;
            while (end < base.size() && !QStringLiteral("/?#").contains(base.at(end)))
                ++end;
            const qsizetype at = base.lastIndexOf(QLatin1Char('@'), end - 1);
            if (at > scheme + 2)
                m_userInfo << base.mid(scheme + 2, at - scheme - 2);
        }
        for (const auto format : {QUrl::PrettyDecoded, QUrl::FullyEncoded})
            m_userInfo << baseUrl.userInfo(format);
        const QString password = baseUrl.password(QUrl::FullyDecoded);
        m_userInfo << baseUrl.userName(QUrl::FullyDecoded) + (password.isEmpty() ? QString() : QLatin1Char(':') + password);
        m_userInfo.removeDuplicates();
        m_userInfo.removeAll(QString());
        // The longest first, so that no part of one is left behind by a shorter one.
        std::sort(m_userInfo.begin(), m_userInfo.end(),
                  [](const QString &a, const QString &b) { return a.size() > b.size(); });
    }
    m_entries.clear();
    m_claimed.clear();
    m_dates.clear();
    m_index = -1;
    m_aborted = false;
    m_selfUpdate = false;
    m_budget = m_maxRunBytes;
    m_running = true;
    m_redirects = 0;
    // The program folder is opened once; everything below it is reached through
    // that handle. The work folders are its own: one that is a link (another
    // user's doing, in a shared folder) would send every file elsewhere.
    try {
        m_dir = OpenProgramFolder();
        for (const QString &folder : {QStringLiteral("update"), QStringLiteral("Backup")}) {
            if (m_dir.entry(folder).kind == SafeDir::Kind::Link) {
                listDone(false, QStringLiteral("文件夹 %1 是一个符号链接，不能使用").arg(native(m_dir.filePath(folder))));
                return;
            }
        }
        m_update = OpenWorkFolder(m_dir, QStringLiteral("update"));
    } catch (const std::exception &e) {
        listDone(false, exceptionMessage(e));
        return;
    }
    if (!startTransfer(Transfer::List, QUrl(base + listName + QStringLiteral(".htm"), QUrl::TolerantMode)))
        listDone(false, QStringLiteral("服务器地址不合法：") + base);
}

void TUpdateRun::abort()
{
    m_aborted = true;
    log(QStringLiteral("已中断下载;"));
    if (isTransferring())
        cancelTransfer(QStringLiteral("下载被中断"));
}

void TUpdateRun::stop()
{
    ++m_generation;
    m_deferredFinish = false;
    m_deferredNext = false;
    m_held = false;
    if (QNetworkReply *reply = m_reply) {
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
    }
    m_reply = nullptr;
    m_transfer = Transfer::None;
    if (m_download)
        m_download->discard();
    m_download.reset();
    m_hash.reset();
    m_running = false;
}

void TUpdateRun::hold() { m_held = true; }

void TUpdateRun::resume()
{
    m_held = false;
    if (m_deferredFinish) {
        m_deferredFinish = false;
        replyFinished();
    } else if (m_deferredNext) {
        m_deferredNext = false;
        processNext();
    }
}

void TUpdateRun::listDone(bool ok, const QString &why)
{
    QString reason = why;
    QList<ListedFile> files;
    if (ok)
        ok = ParseUpdateList(m_listText, &files, &reason);
    if (ok) {
        // Kept as received, for the record; the run never reads it back.
        try {
            SafeFile::write(m_update, QStringLiteral("update.ini"), m_listText + '\n');
        } catch (const std::exception &e) {
            ok = false;
            reason = exceptionMessage(e);
        }
    }
    m_listText.clear();
    if (!ok) {
        reason = hideUserInfo(reason);
        m_running = false;
        log(QStringLiteral("取得升级信息出错：") + reason);
        Q_EMIT listFailed(reason);
        return;
    }
    m_entries.reserve(files.size());
    for (const ListedFile &f : std::as_const(files))
        m_entries.append(Entry{f, StateNone, {}, {}, false, false});
    Q_EMIT listReady();
    processNext();
}

void TUpdateRun::processNext()
{
    if (!m_running)
        return;
    if (m_held) {
        m_deferredNext = true;
        return;
    }
    QElapsedTimer slice;
    slice.start();
    while (!m_aborted && m_index + 1 < m_entries.size()) {
        ++m_index;
        if (processFile(m_index))
            return; // a download runs; the run goes on when it ends
        if (slice.elapsed() >= SliceMs && m_index + 1 < m_entries.size()) {
            // A long list: the window gets its turn, then the comparison goes on.
            const quint64 generation = m_generation;
            QTimer::singleShot(0, this, [this, generation] {
                if (generation == m_generation)
                    processNext();
            });
            return;
        }
    }
    finishRun();
}

QString TUpdateRun::refusal(int row, QSet<QString> *claimed) const
{
    const QString name = m_entries[row].listed.name;
    if (!IsPlainFileName(name))
        return QStringLiteral("文件名不合法");
    // A library's name goes into the registration batch.
    if (KindOf(name) == InstallKind::Library && !IsBatchSafeName(name))
        return QStringLiteral("文件名不合法");
    const QString lower = name.toLower();
    // The updater's own files and its work folders.
    const QStringList working{QStringLiteral("update.ini"), (m_listName + QStringLiteral(".htm")).toLower(),
                              QFileInfo(IniPath()).fileName().toLower(), QStringLiteral("update"),
                              QStringLiteral("backup"), QStringLiteral("data"), QStringLiteral("report"),
                              QStringLiteral("dll")};
    if (working.contains(lower))
        return QStringLiteral("与升级程序的工作文件同名");
    // The names this file takes in update/: the download, and what a package unpacks to.
    QStringList mine{lower};
    const InstallKind kind = KindOf(name);
    if (kind == InstallKind::Package || kind == InstallKind::SelfUpdatePackage)
        mine << lower.left(lower.size() - 4);
    for (const QString &n : std::as_const(mine))
        if (claimed->contains(n) || working.contains(n))
            return QStringLiteral("与列表中的其他文件使用同一个文件");
    for (const QString &n : std::as_const(mine))
        claimed->insert(n);
    return QString();
}

bool TUpdateRun::processFile(int i)
{
    Entry &e = m_entries[i];
    const QString name = e.listed.name;
    e.state = StateWorking;
    Q_EMIT fileChanged(i);

    const QString why = refusal(i, &m_claimed);
    if (!why.isEmpty()) {
        e.refused = true;
        log(why + QStringLiteral("，拒绝下载：") + DisplayName(name));
        failFile(i, why, false);
        return false;
    }
    // The address exactly as built: what the list gives is taken literally.
    const QUrl address(m_base + literalPath(CleanUpdatePath(e.listed.updatePath) + name), QUrl::TolerantMode);
    log(QStringLiteral("连接远程文件：") + m_base + CleanUpdatePath(e.listed.updatePath) + name);
    if (!address.isValid() || !sameServer(address)) {
        failFile(i, QStringLiteral("地址不在所配置的服务器上：") + shown(address), true);
        return false;
    }

    QDateTime local;
    if (GetLocalFileTime(m_dir, name, &local)) {
        auto cached = m_dates.constFind(e.listed.datetime);
        if (cached == m_dates.cend())
            cached = m_dates.insert(e.listed.datetime, ParseListDateTime(e.listed.datetime, m_locale));
        const QDateTime time = *cached;
        if (!time.isValid()) {
            const QString reason = QStringLiteral("有效日期[") + e.listed.datetime + QStringLiteral("]无法识别");
            log(DisplayName(name) + QStringLiteral("的") + reason + QStringLiteral("，跳过该文件"));
            failFile(i, reason, false);
            return false;
        }
        if (!IsNewer(time, local)) {
            e.localState = QStringLiteral("不需更新");
            e.state = StateNotNeeded;
            log(name + QStringLiteral("文件不需要更新，跳过下载"));
            Q_EMIT fileChanged(i);
            return false;
        }
        e.localState = QStringLiteral("需要升级");
    } else {
        e.localState = QStringLiteral("需要创建");
    }
    Q_EMIT fileChanged(i);

    // The download goes to update/ through the checked writer, and takes the
    // place of update/<name> only when it is whole.
    try {
        m_update.remove(downloadName(name));
        m_download = std::make_unique<SafeFile::Writer>(m_update, downloadName(name));
        if (IsProgramName(name))
            m_download->addPermissions(ExecutePermissions);
    } catch (const std::exception &ex) {
        m_download.reset();
        failFile(i, exceptionMessage(ex), false);
        return false;
    }
    m_sha256 = e.listed.sha256.trimmed().toLower();
    m_hash.reset(m_sha256.isEmpty() ? nullptr : new QCryptographicHash(QCryptographicHash::Sha256));
    m_redirects = 0;
    if (startTransfer(Transfer::File, address))
        return true;
    m_download.reset();
    failFile(i, QStringLiteral("地址不合法"), true);
    return false;
}

void TUpdateRun::failFile(int row, const QString &why, bool connectionLine)
{
    Entry &e = m_entries[row];
    e.state = StateFailed;
    e.failure = hideUserInfo(why);
    if (connectionLine)
        log(ConnectionFailed);
    Q_EMIT fileChanged(row);
}

void TUpdateRun::finishRun()
{
    m_running = false;
    Q_EMIT finished();
}

bool TUpdateRun::sameServer(const QUrl &url) const
{
    const QUrl base(m_base, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    return scheme == base.scheme().toLower() && url.host().compare(base.host(), Qt::CaseInsensitive) == 0
           && url.port(defaultPort(scheme)) == base.port(defaultPort(base.scheme().toLower()));
}

// ---------------------------------------------------------------------------
// Transfers

bool TUpdateRun::startTransfer(Transfer kind, const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return false;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Mozilla/3.0 (compatible; Indy Library)"));
    request.setRawHeader("Accept", "text/html, */*");
    // The bytes as served: their length is checked against the server's Content-Length.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(g_readTimeoutMs);
    m_transfer = kind;
    m_listText.clear();
    m_failure.clear();
    m_received = 0;
    m_workBegun = false;
    QNetworkReply *reply = m_http->get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::readyRead, this, &TUpdateRun::readyRead);
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
        if (!m_reply || m_workBegun)
            return;
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 300 && status < 400)
            return; // a redirect: its own headers are not the file's
        m_workBegun = true;
        if (m_transfer == Transfer::List && length.isValid() && length.toLongLong() > MaxListBytes) {
            cancelTransfer(QStringLiteral("升级列表超过 %1 字节的上限").arg(MaxListBytes));
            return;
        }
        Q_EMIT workBegin(length.isValid() ? length.toLongLong() : 0);
    });
    connect(reply, &QNetworkReply::finished, this, &TUpdateRun::replyFinished);
    return true;
}

void TUpdateRun::readyRead()
{
    if (!m_reply || !m_reply->isOpen())
        return;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray data = m_reply->readAll();
    if (data.isEmpty() || (status >= 300 && status < 400) || !m_failure.isEmpty())
        return;
    m_received += data.size();
    if (m_transfer == Transfer::List) {
        m_listText += data;
        if (m_listText.size() > MaxListBytes) {
            cancelTransfer(QStringLiteral("升级列表超过 %1 字节的上限").arg(MaxListBytes));
            return;
        }
    } else if (m_transfer == Transfer::File && m_download) {
        if (m_received > m_budget) {
            cancelTransfer(QStringLiteral("超过本次升级允许下载和解开的 %1 字节").arg(m_maxRunBytes));
            return;
        }
        try {
            m_download->write(data);
        } catch (const std::exception &e) {
            cancelTransfer(exceptionMessage(e));
            return;
        }
        if (m_hash)
            m_hash->addData(data);
    }
    Q_EMIT work(m_received);
}

void TUpdateRun::cancelTransfer(const QString &why)
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    if (m_failure.isEmpty())
        m_failure = why;
    // The reply ends with "operation canceled" and replyFinished takes the reason.
    // Aborting finishes it at once, and its end may start the next file already:
    // only this transfer is finished here, never the one that follows it.
    reply->abort();
    if (m_reply == reply)
        replyFinished();
}

void TUpdateRun::replyFinished()
{
    if (!m_reply)
        return;
    if (m_held) {
        m_deferredFinish = true;
        return;
    }
    QNetworkReply *reply = m_reply;
    readyRead();
    if (m_reply != reply)
        return; // the data just read ended this transfer already (the next may be running)
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Only the configured server: a redirect to the same scheme, host and port is
    // followed (a few times at most), any other fails the transfer.
    if (m_failure.isEmpty() && status >= 300 && status < 400 && reply->hasRawHeader("Location")) {
        const QUrl next = reply->url().resolved(QUrl::fromEncoded(reply->rawHeader("Location").trimmed()));
        if (next.isValid() && sameServer(next) && m_redirects < 5) {
            disconnect(reply, nullptr, this, nullptr);
            reply->deleteLater();
            m_reply = nullptr;
            ++m_redirects;
            const Transfer kind = m_transfer;
            if (startTransfer(kind, next))
                return;
            m_transfer = kind;
            m_failure = QStringLiteral("地址不合法：") + shown(next);
        } else if (next.isValid() && sameServer(next)) {
            m_failure = QStringLiteral("服务器转向的次数太多");
        } else {
            log(QStringLiteral("服务器把 %1 转向 %2，不是所配置的服务器，已拒绝").arg(shown(reply->url()), shown(next)));
            m_failure = QStringLiteral("服务器转向其他服务器：") + shown(next);
        }
    }
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    const bool chunked = reply->rawHeader("Transfer-Encoding").toLower().contains("chunked");
    QString why = m_failure;
    if (why.isEmpty() && reply->error() == QNetworkReply::OperationCanceledError)
        why = QStringLiteral("%1 秒内没有收到数据").arg(g_readTimeoutMs / 1000.0);
    else if (why.isEmpty() && status != 0 && (status < 200 || status >= 300))
        why = QStringLiteral("服务器回答 %1 %2")
                  .arg(status)
                  .arg(QString::fromLatin1(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray()));
    else if (why.isEmpty() && length.isValid() && length.toLongLong() != m_received)
        why = QStringLiteral("只收到 %1 字节，服务器声明 %2 字节").arg(m_received).arg(length.toLongLong());
    else if (why.isEmpty() && chunked && reply->error() != QNetworkReply::NoError)
        why = QStringLiteral("分块传输没有收到最后一块");
    else if (why.isEmpty() && reply->error() != QNetworkReply::NoError)
        why = reply->errorString();
    // A body that is neither counted nor chunked ended when the connection closed:
    // that alone does not show that it is whole.
    const bool closeDelimited = !length.isValid() && !chunked;
    disconnect(reply, nullptr, this, nullptr);
    reply->deleteLater();
    m_reply = nullptr;
    const Transfer kind = m_transfer;
    m_transfer = Transfer::None;
    m_failure.clear();
    if (kind == Transfer::List) {
        if (why.isEmpty() && closeDelimited)
            why = QStringLiteral("服务器没有给出升级列表的长度，无法确认它完整");
        listDone(why.isEmpty(), why);
    } else if (kind == Transfer::File) {
        downloadDone(why.isEmpty(), why, closeDelimited);
    }
}

void TUpdateRun::downloadDone(bool ok, QString why, bool closeDelimited)
{
    const int row = m_index;
    Entry &e = m_entries[row];
    const QString target = m_update.filePath(downloadName(e.listed.name));
    bool connection = !ok;
    if (ok && m_hash) {
        if (QString::fromLatin1(m_hash->result().toHex()) != m_sha256) {
            ok = false;
            why = QStringLiteral("文件校验不符");
            log(DisplayName(e.listed.name) + QStringLiteral("文件校验不符，下载的文件已丢弃"));
        }
    }
    if (ok) {
        try {
            m_budget -= m_download->size();
            m_download->commit();
        } catch (const std::exception &ex) {
            ok = false;
            why = exceptionMessage(ex);
        }
    }
    if (m_download)
        m_download->discard();
    m_download.reset();
    m_hash.reset();
    // Ended by the closing connection: whole only when the digest or the package shows it.
    if (ok && closeDelimited && m_sha256.isEmpty()) {
        const InstallKind kind = KindOf(e.listed.name);
        QString packageWhy;
        if (kind != InstallKind::Package && kind != InstallKind::SelfUpdatePackage)
            packageWhy = QStringLiteral("服务器没有给出文件长度，连接关闭时无法确认文件完整");
        else if (PackageIsWhole(m_update, e.listed.name, m_budget, &packageWhy))
            packageWhy.clear();
        if (!packageWhy.isEmpty()) {
            ok = false;
            connection = true;
            why = packageWhy;
            try {
                m_update.remove(e.listed.name);
            } catch (const std::exception &ex) {
                log(exceptionMessage(ex));
            }
        }
    }
    if (ok) {
        e.downloaded = true;
        e.state = StateDone;
        log(native(target) + QStringLiteral("文件下载完成"));
        Q_EMIT fileChanged(row);
    } else {
        if (!m_aborted && why != QStringLiteral("文件校验不符"))
            log(DisplayName(e.listed.name) + QStringLiteral("下载失败：") + why);
        failFile(row, m_aborted ? QStringLiteral("下载被中断") : why, connection);
    }
    processNext();
}

// ---------------------------------------------------------------------------
// The installation

namespace {

const QString WriteFailure = QStringLiteral("无法写入文件[%1]：%2");

// The largest registration batch read back (one line per library).
constexpr qint64 MaxRegBatBytes = qint64(4) * 1024 * 1024;

// A file the installation writes: none yet, or a regular file. A link, a folder
// or anything else there is refused, worded as the checked writer words it.
void checkTarget(const SafeDir &folder, const QString &name)
{
    QString why;
    switch (folder.entry(name).kind) {
    case SafeDir::Kind::Missing:
    case SafeDir::Kind::Regular: return;
    case SafeDir::Kind::Link: why = QStringLiteral("这是一个符号链接，不能写入"); break;
    case SafeDir::Kind::Folder: why = QStringLiteral("这是一个文件夹"); break;
    case SafeDir::Kind::Other: why = QStringLiteral("这不是一个普通文件"); break;
    }
    throw AppError(WriteFailure.arg(native(folder.filePath(name)), why));
}

void appendRegLines(const SafeDir &dll, const QStringList &lines)
{
    const QString regBat = QStringLiteral("Reg.bat");
    QByteArray bytes;
    if (dll.entry(regBat).kind != SafeDir::Kind::Missing)
        bytes = dll.readFile(regBat, MaxRegBatBytes);
    for (const QString &line : lines)
        bytes += line.toLocal8Bit() + "\r\n";
    SafeFile::write(dll, regBat, bytes, WriteFailure);
}

// Gives the file name of folder the modification time it had, through the
// folder's handle and without following a link.
void setModified(const SafeDir &folder, const QString &name, const QDateTime &time)
{
    if (!time.isValid())
        return;
#ifdef Q_OS_WIN
    QFile f(folder.filePath(name));
    if (!f.open(QIODevice::ReadWrite | QIODevice::ExistingOnly) || !f.setFileTime(time, QFileDevice::FileModificationTime))
        throw AppError(QStringLiteral("无法恢复文件[%1]的修改时间：%2").arg(native(folder.filePath(name)), f.errorString()));
#else
    const qint64 ms = time.toMSecsSinceEpoch();
    qint64 seconds = ms / 1000;
    qint64 rest = ms % 1000;
    if (rest < 0) {
        rest += 1000;
        --seconds;
    }
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT; // the time of the last reading stays
    times[1].tv_sec = time_t(seconds);
    times[1].tv_nsec = long(rest * 1000000);
    if (::utimensat(folder.handle(), QFile::encodeName(name).constData(), times, AT_SYMLINK_NOFOLLOW) != 0)
        throw AppError(QStringLiteral("无法恢复文件[%1]的修改时间：%2")
                           .arg(native(folder.filePath(name)), SafeDir::systemError(errno)));
#endif
}

QFileDevice::Permissions programBits(const QString &name)
{
    return IsProgramName(name) ? ExecutePermissions : QFileDevice::Permissions();
}

} // namespace

SafeDir TUpdateRun::programFolder()
{
    if (!m_dir.isValid())
        m_dir = OpenProgramFolder();
    return m_dir;
}

void TUpdateRun::install()
{
    struct Replaced
    {
        SafeDir folder;
        QString name;
        QString backup;
        bool existed;
        QDateTime modified; // the replaced file's time, which a restored copy gets back
    };
    QList<Replaced> replaced;
    QStringList unpacked; // what this installation unpacked into update/ and still stands there
    QStringList regLines;
    m_selfUpdate = false;
    qint64 budget = m_budget;
    SafeDir update;
    SafeDir backup;
    try {
        // Every folder and file this installation writes is checked before anything
        // is written or removed: each folder a real folder of the program folder,
        // made when missing, never a link; each file none yet or a regular file.
        // The folders stay open: whatever becomes of their names meanwhile, the
        // files go into the folders checked here.
        const SafeDir program = programFolder();
        update = program.folder(QStringLiteral("update"));
        backup = OpenWorkFolder(program, QStringLiteral("Backup"));
        QHash<QString, SafeDir> folders{{QString(), program}};
        auto folderOf = [&](const QString &name) {
            const QString sub = PlaceOf(name).folder;
            auto it = folders.find(sub);
            if (it == folders.end())
                it = folders.insert(sub, OpenWorkFolder(program, sub));
            return *it;
        };
        auto backupOf = [](const QString &name) { return name + QStringLiteral(".bak"); };
        for (const Entry &e : std::as_const(m_entries)) {
            const QString name = e.listed.name.trimmed();
            const InstallKind kind = KindOf(name);
            if (e.refused)
                continue;
            if (kind == InstallKind::Library && (e.downloaded || e.state == StateNotNeeded))
                checkTarget(folderOf(name), QStringLiteral("Reg.bat"));
            if (!e.downloaded)
                continue;
            const InstallPlace place = PlaceOf(name);
            const SafeDir folder = folderOf(name);
            checkTarget(folder, place.name);
            if (folder.entry(place.name).kind == SafeDir::Kind::Regular)
                checkTarget(backup, backupOf(name));
            if (kind == InstallKind::Package || kind == InstallKind::SelfUpdatePackage)
                checkTarget(update, kind == InstallKind::Package ? name.left(name.size() - 4) : UpdaterProgramName());
        }

        // Backups of the files this installation replaces, before anything is replaced.
        for (const Entry &e : std::as_const(m_entries)) {
            if (!e.downloaded)
                continue;
            const QString name = e.listed.name.trimmed();
            const InstallPlace place = PlaceOf(name);
            const SafeDir folder = folderOf(name);
            if (folder.entry(place.name).kind == SafeDir::Kind::Regular)
                SafeFile::copy(folder, place.name, backup, backupOf(name), WriteFailure);
        }
        // A copy that fails leaves its target as it was: only a file that was
        // really replaced is put back.
        auto replace = [&](const QString &name, const QString &source) {
            const InstallPlace place = PlaceOf(name);
            const SafeDir folder = folderOf(name);
            const SafeDir::Entry old = folder.entry(place.name);
            const bool existed = old.kind == SafeDir::Kind::Regular;
            SafeFile::copy(update, source, folder, place.name, WriteFailure, programBits(place.name));
            replaced.append({folder, place.name, backupOf(name), existed, existed ? old.modified : QDateTime()});
        };
        for (const Entry &e : std::as_const(m_entries)) {
            const QString name = e.listed.name.trimmed();
            if (e.refused)
                continue;
            const InstallKind kind = KindOf(name);
            switch (kind) {
            case InstallKind::SelfUpdate:
                if (e.downloaded)
                    m_selfUpdate = true; // downloaded into update/ executable
                break;
            case InstallKind::SelfUpdatePackage:
                if (e.downloaded) {
                    // The new updater lands in update/ under the updater's own name.
                    unpacked << UpdaterProgramName();
                    UnpackFile(update, UpdaterProgramName(), update, name, &budget, ExecutePermissions);
                    update.remove(name);
                    m_selfUpdate = true;
                }
                break;
            case InstallKind::Report:
            case InstallKind::Script:
            case InstallKind::Library:
            case InstallKind::Plain:
                if (e.downloaded) {
                    replace(name, downloadName(name));
                    update.remove(downloadName(name));
                }
                // A library is registered when it stands installed as listed: put
                // in place now, or found as new as the list's. One whose download
                // failed or whose name was refused is not.
                if (kind == InstallKind::Library && (e.downloaded || e.state == StateNotNeeded))
                    regLines << RegLine(name);
                break;
            case InstallKind::Package:
                if (e.downloaded) {
                    const QString file = name.left(name.size() - 4);
                    unpacked << file;
                    // The disk must take the unpacked file and its copy to the target.
                    UnpackFile(update, file, update, name, &budget, programBits(file),
                               folderOf(name).filePath(PlaceOf(name).name));
                    replace(name, file);
                    update.remove(file);
                    unpacked.removeAll(file);
                    update.remove(name);
                }
                break;
            }
        }
        if (!regLines.isEmpty())
            appendRegLines(folders.value(QStringLiteral("DLL")), regLines);
    } catch (const std::exception &ex) {
        // What was unpacked is of no further use: a failed installation takes no room.
        for (const QString &file : std::as_const(unpacked)) {
            try {
                update.remove(file);
            } catch (const std::exception &removeError) {
                log(exceptionMessage(removeError));
            }
        }
        // Put back what was replaced: newest first, so the oldest copy wins. A
        // restored file gets its old time back, so that the next run compares the
        // list with the file that is really there and fetches the update again.
        for (auto it = replaced.crbegin(); it != replaced.crend(); ++it) {
            const QString target = native(it->folder.filePath(it->name));
            try {
                if (it->existed) {
                    SafeFile::copy(backup, it->backup, it->folder, it->name, WriteFailure);
                    log(QStringLiteral("已恢复文件：") + target);
                    setModified(it->folder, it->name, it->modified);
                } else {
                    it->folder.remove(it->name);
                    log(QStringLiteral("已删除新文件：") + target);
                }
            } catch (const std::exception &restoreError) {
                log(exceptionMessage(restoreError));
            }
        }
        m_selfUpdate = false;
        QString message = exceptionMessage(ex);
        if (!replaced.isEmpty())
            message += QStringLiteral("\n升级没有完成，已替换的文件已从备份恢复。");
        throw AppError(message);
    }
    m_budget = budget;
    // What was installed is done with; a second run fetches only what is still missing.
    for (Entry &e : m_entries)
        e.downloaded = false;
}

namespace {

// A regular file of folder, never a link planted in its place.
bool isRegularFile(const SafeDir &folder, const QString &name)
{
    try {
        return folder.entry(name).kind == SafeDir::Kind::Regular;
    } catch (const AppError &) {
        return false;
    }
}

} // namespace

void TUpdateRun::startPrograms()
{
    // Only the regular files of the program folder and of its own DLL folder are
    // started, never a link that stands in their place.
    SafeDir program;
    try {
        program = programFolder();
    } catch (const std::exception &e) {
        log(exceptionMessage(e));
        return;
    }
    SafeDir dll;
    try {
        if (program.entry(QStringLiteral("DLL")).kind == SafeDir::Kind::Folder)
            dll = program.folder(QStringLiteral("DLL"));
    } catch (const AppError &) {
        dll = SafeDir();
    }
    if (dll.isValid() && isRegularFile(dll, QStringLiteral("Reg.bat"))) {
        const QString regBat = dll.filePath(QStringLiteral("Reg.bat"));
#ifdef Q_OS_WIN
        Shell::openDocument(regBat);
        Clock::sleep(1000);
#else
        log(QStringLiteral("组件注册批处理只在 Windows 上运行，已跳过：") + native(regBat));
#endif
    }
    if (isRegularFile(program, MainProgramName()))
        Shell::startProgram(program.filePath(MainProgramName()));
    if (m_selfUpdate && isRegularFile(program, SelfUpdateProgramName()))
        Shell::startProgram(program.filePath(SelfUpdateProgramName()));
}

bool TUpdateRun::replaceSelf()
{
    if (!m_selfUpdate)
        return false;
    const QString self = UpdaterProgramName();
    try {
        const SafeDir program = programFolder();
        if (isRegularFile(program, SelfUpdateProgramName()))
            return false;
        const SafeDir update = program.folder(QStringLiteral("update"));
        if (!isRegularFile(update, self) || program.entry(self).kind == SafeDir::Kind::Link) {
            log(QStringLiteral("新的升级程序不在 %1，升级程序没有替换").arg(native(update.filePath(self))));
            return false;
        }
        // The running program keeps its open copy; the next start runs the new one.
        SafeDir::rename(update, self, program, self);
        program.setMode(self, program.entry(self).mode | 0111);
        log(QStringLiteral("升级程序已替换为新版本：") + native(program.filePath(self)));
    } catch (const std::exception &e) {
        log(QStringLiteral("升级程序没有替换：") + exceptionMessage(e));
        return false;
    }
    m_selfUpdate = false;
    return true;
}
