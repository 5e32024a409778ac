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

    // Takes the lock; true when this is the only copy. Then later starts are listened for.
    bool claim();
    // For a copy that did not get the lock: asks the running copy to show its window. False
    // when it could not be reached.
    bool activateRunningCopy();

signals:
    // A later start asked for the window.
    void activationRequested();

private:
    QString m_serverName;
    QLockFile m_lock;
    std::unique_ptr<QLocalServer> m_server;
};
