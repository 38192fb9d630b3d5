#include "system/singleinstance.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>

namespace {
const QByteArray kShow = "SHOW\n";
}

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
