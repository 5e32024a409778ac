#include "app/SingleInstance.h"

#include <cerrno>
#include <csignal>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSysInfo>
#include <QTemporaryFile>
#include <QThread>

#include "util/ReplaceFile.h"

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
    : QObject(parent), m_folder(folder), m_serverName(serverNameFor(folder)),
      m_lock(lockPath(folder))
{
    // A running copy's lock never grows stale by age; one whose process is gone is taken over.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Claim SingleInstance::claim()
{
    if (!m_lock.tryLock()) {
        if (m_lock.error() == QLockFile::LockFailedError && heldByLivingCopy())
            return Claim::HeldByRunningCopy;
        m_lockProblem = writeProblem();
        return Claim::NotWritable;
    }
    // The lock names this process and machine: like every other file of the data folder, only
    // for its owner's eyes. QLockFile makes it readable for all.
    QFile::setPermissions(lockPath(m_folder), privateFilePermissions);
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
    return Claim::Claimed;
}

bool SingleInstance::heldByLivingCopy() const
{
    qint64 pid = 0;
    QString host;
    QString application;
    // A lock being written this moment, or one of another machine, counts as held.
    if (!m_lock.getLockInfo(&pid, &host, &application) || pid <= 0 ||
        host != QSysInfo::machineHostName())
        return true;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

QString SingleInstance::writeProblem() const
{
    const QString folder = QDir::toNativeSeparators(m_folder);
    if (!QFileInfo(m_folder).isDir())
        return QStringLiteral("Der Datenordner %1 fehlt und kann nicht angelegt werden")
            .arg(folder);
    QTemporaryFile probe(QDir(m_folder).filePath(QStringLiteral("probe-XXXXXX")));
    if (!probe.open())
        return QStringLiteral("Im Datenordner %1 kann nicht geschrieben werden (%2)")
            .arg(folder, probe.errorString());
    // A full disk may still take an empty file, but not its first block.
    const QByteArray block(4096, '\0');
    if (probe.write(block) != block.size() || !probe.flush())
        return QStringLiteral("Im Datenordner %1 kann nicht geschrieben werden (%2)")
            .arg(folder, probe.errorString());
    return QStringLiteral("Die Sperrdatei %1 kann nicht angelegt werden")
        .arg(QDir::toNativeSeparators(lockPath(m_folder)));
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
