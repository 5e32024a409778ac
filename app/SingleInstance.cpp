#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

namespace {

constexpr int answerWaitMs = 2000;
const QByteArray activateRequest = QByteArrayLiteral("activate\n");

// A name of the folder short enough for a socket path: one per user and data folder.
QString serverNameFor(const QString &folder)
{
    const QByteArray hash =
        QCryptographicHash::hash(QDir::cleanPath(folder).toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("brivola-") + QString::fromLatin1(hash.toHex().left(24));
}

QString lockPath(const QString &folder)
{
    QDir().mkpath(folder);
    return QDir(folder).filePath(QStringLiteral("brivola.lock"));
}

} // namespace

SingleInstance::SingleInstance(const QString &folder, QObject *parent)
    : QObject(parent), m_serverName(serverNameFor(folder)), m_lock(lockPath(folder))
{
    // A running copy's lock never grows stale by age; one whose process is gone is taken over.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::claim()
{
    if (!m_lock.tryLock())
        return false;
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left by a crashed copy would block listening; the lock says it is ours now.
    QLocalServer::removeServer(m_serverName);
    connect(m_server.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *caller = m_server->nextPendingConnection()) {
            connect(caller, &QLocalSocket::disconnected, caller, &QObject::deleteLater);
            const auto read = [this, caller] {
                if (caller->bytesAvailable() > 0 && caller->readAll().contains(activateRequest))
                    emit activationRequested();
            };
            connect(caller, &QLocalSocket::readyRead, this, read);
            read(); // what came with the connection
        }
    });
    // Without the server later starts only say that Brivola runs; the lock still protects.
    m_server->listen(m_serverName);
    return true;
}

bool SingleInstance::activateRunningCopy()
{
    // The running copy may be starting at this very moment: it takes the lock a little before
    // it listens.
    QLocalSocket socket;
    QElapsedTimer waiting;
    waiting.start();
    for (;;) {
        socket.connectToServer(m_serverName);
        if (socket.waitForConnected(answerWaitMs))
            break;
        if (waiting.elapsed() > answerWaitMs)
            return false;
        QThread::msleep(50);
    }
    socket.write(activateRequest);
    const bool sent = socket.waitForBytesWritten(answerWaitMs);
    socket.disconnectFromServer();
    return sent;
}
