#include "system/singleinstance.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>

#if defined(Q_OS_LINUX)
#include <sys/socket.h>
#include <unistd.h>
#elif defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace {
const QByteArray kShow = "SHOW\n";

// Whether the program at the other end of a connected socket runs under this
// account. The name lies in a folder every account may write to and is made of
// things everyone knows (caption, user name): another account can listen there.
bool peerIsOwnAccount(const QLocalSocket &sock)
{
#if defined(Q_OS_LINUX)
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(int(sock.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return false;
    return peer.uid == ::geteuid();
#elif defined(Q_OS_UNIX)
    uid_t uid = 0;
    gid_t gid = 0;
    if (::getpeereid(int(sock.socketDescriptor()), &uid, &gid) != 0)
        return false;
    return uid == ::geteuid();
#else
    Q_UNUSED(sock);
    return true; // local pipes belong to the session
#endif
}
} // namespace

SingleInstance::SingleInstance(QObject *parent) : QObject(parent) {}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

QString SingleInstance::serverName(const QString &caption, const QString &program)
{
    const QString name = program.isEmpty() ? QCoreApplication::applicationName() : program;
    const QByteArray user = qgetenv("USER");
    const QByteArray h = QCryptographicHash::hash(caption.toUtf8() + '\0' + user, QCryptographicHash::Sha1).toHex();
    return name + QLatin1Char('-') + QString::fromLatin1(h.left(24));
}

bool SingleInstance::handOver(const QString &caption, int timeoutMs)
{
    QLocalSocket sock;
    sock.connectToServer(serverName(caption));
    if (!sock.waitForConnected(timeoutMs))
        return false;
    // Only a copy of this account's own is handed over to (another account's
    // program there would otherwise end this start without a window).
    if (!peerIsOwnAccount(sock))
        return false;
    sock.write(kShow);
    sock.waitForBytesWritten(timeoutMs);
    // The first copy answers once it has taken the request.
    sock.waitForReadyRead(timeoutMs);
    sock.disconnectFromServer();
    return true;
}

bool SingleInstance::listen(const QString &caption)
{
    const QString name = serverName(caption);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name)) {
        // A stale socket left by a copy that crashed: nobody answers on it.
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(300))
            return false;
        QLocalServer::removeServer(name);
        if (!m_server->listen(name))
            return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *s = m_server->nextPendingConnection()) {
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                if (s->readAll().contains("SHOW")) {
                    s->write("OK\n");
                    s->flush();
                    Q_EMIT showRequested();
                }
            });
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    return true;
}
