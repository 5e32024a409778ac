#pragma once

#include <memory>

#include <QLockFile>
#include <QObject>
#include <QString>

class QLocalServer;

// One running copy per user: two copies writing one automatic save file would destroy each
// other's counts. The first copy holds a lock file in the application data folder (a lock left
// by a crashed copy is taken over) and listens for later starts, which ask it to come to the
// front instead of running themselves.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // `folder` is the application data folder; it is made when missing.
    explicit SingleInstance(const QString &folder, QObject *parent = nullptr);
    ~SingleInstance() override;

    enum class Claim {
        // This is the only copy; later starts are listened for.
        Claimed,
        // A living copy holds the lock.
        HeldByRunningCopy,
        // The lock could not be written (a full or read-only disk): no other copy is known to
        // run, but this one cannot save either. lockProblem() says why.
        NotWritable,
    };
    // Takes the lock.
    Claim claim();
    // Why the lock could not be written, in German; empty after any other claim.
    const QString &lockProblem() const { return m_lockProblem; }
    // For a copy that did not get the lock: asks the running copy to show its window. False
    // when it could not be reached.
    bool activateRunningCopy();

signals:
    // A later start asked for the window.
    void activationRequested();

private:
    // Whether the lock's holder is a process that still runs (or one that cannot be checked).
    bool heldByLivingCopy() const;
    // What keeps the folder from being written, found by writing a small file there.
    QString writeProblem() const;

    QString m_folder;
    QString m_lockProblem;
    QString m_serverName;
    QLockFile m_lock;
    std::unique_ptr<QLocalServer> m_server;
};
