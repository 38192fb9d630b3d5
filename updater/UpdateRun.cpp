#include "updater/UpdateRun.h"

#include "settings/inifile.h"
#include "system/apperror.h"
#include "system/clock.h"
#include "system/safedir.h"
#include "system/safefile.h"
#include "system/shell.h"
#include "updater/UpdateFiles.h"
#include "updater/UpdateJournal.h"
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
    // As typed, whether the address parses or not: the authority runs to the
    // first "/", "?" or "#" after "//", the user information to its last "@".
    const qsizetype scheme = base.indexOf(QLatin1String("//"));
    if (scheme >= 0) {
        qsizetype end = scheme + 2;
        while (end < base.size() && !QStringLiteral("/?#").contains(base.at(end)))
            ++end;
        const qsizetype at = base.lastIndexOf(QLatin1Char('@'), end - 1);
        if (at > scheme + 2)
            m_userInfo << base.mid(scheme + 2, at - scheme - 2);
    }
    const QUrl baseUrl(base, QUrl::TolerantMode);
    if (baseUrl.isValid() && !baseUrl.userInfo().isEmpty()) {
        for (const auto format : {QUrl::PrettyDecoded, QUrl::FullyEncoded})
            m_userInfo << baseUrl.userInfo(format);
        const QString password = baseUrl.password(QUrl::FullyDecoded);
        m_userInfo << baseUrl.userName(QUrl::FullyDecoded) + (password.isEmpty() ? QString() : QLatin1Char(':') + password);
    }
    m_userInfo.removeDuplicates();
    m_userInfo.removeAll(QString());
    // The longest first, so that no part of one is left behind by a shorter one.
    std::sort(m_userInfo.begin(), m_userInfo.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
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
        // One updater at a time, and an installation cut short is put back first.
        QString lockWhy;
        if (!recover(&lockWhy)) {
            listDone(false, lockWhy);
            return;
        }
        for (const QString &folder : {QStringLiteral("update"), QStringLiteral("Backup")}) {
            if (m_dir.entry(folder).kind == SafeDir::Kind::Link) {
                listDone(false, QStringLiteral("文件夹 %1 是一个符号链接，不能使用").arg(native(m_dir.filePath(folder))));
                return;
            }
        }
        // update/ and Backup/ are the operator's own and closed to others: what
        // another account could change there between the check and the install
        // is never used.
        m_update = UpdateFiles::OpenOwnWorkFolder(m_dir, QStringLiteral("update"));
        UpdateFiles::OpenOwnWorkFolder(m_dir, QStringLiteral("Backup"));
    } catch (const std::exception &e) {
        listDone(false, exceptionMessage(e));
        return;
    }
    if (!startTransfer(Transfer::List, QUrl(base + listName + QStringLiteral(".htm"), QUrl::TolerantMode)))
        listDone(false, QStringLiteral("服务器地址不合法：") + hideUserInfo(base));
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
        m_entries.append(Entry{f, StateNone, {}, {}, false, false, {}});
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
    if (!FitsFileSystem(name))
        return QStringLiteral("文件名太长");
    // A library's name goes into the registration batch.
    if (KindOf(name) == InstallKind::Library && !IsBatchSafeName(name))
        return QStringLiteral("文件名不合法");
    const QString lower = name.toLower();
    // The updater's own files and its work folders.
    const QStringList working{QStringLiteral("update.ini"), (m_listName + QStringLiteral(".htm")).toLower(),
                              QFileInfo(IniPath()).fileName().toLower(), QStringLiteral("update"),
                              QStringLiteral("backup"), QStringLiteral("data"), QStringLiteral("report"),
                              QStringLiteral("dll"), UpdateLock::fileName().toLower(),
                              UpdateJournal::FileName().toLower()};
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
        m_update.remove(DownloadName(name));
        m_download = std::make_unique<SafeFile::Writer>(m_update, DownloadName(name));
        if (IsProgramName(name))
            m_download->addPermissions(ExecutePermissions);
    } catch (const std::exception &ex) {
        m_download.reset();
        failFile(i, exceptionMessage(ex), false);
        return false;
    }
    m_sha256 = e.listed.sha256.trimmed().toLower();
    // Every download is hashed: what is installed later must be these very bytes.
    m_hash = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);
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
    const QString target = m_update.filePath(DownloadName(e.listed.name));
    bool connection = !ok;
    const QByteArray digest = m_hash ? m_hash->result() : QByteArray();
    if (ok && !m_sha256.isEmpty()) {
        if (QString::fromLatin1(digest.toHex()) != m_sha256) {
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
        e.digest = digest;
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

