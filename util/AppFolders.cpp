#include "util/AppFolders.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Makes the folder and every missing folder above it, each for its owner alone: the folder
// holds visitors' postal codes. Folders that exist keep their modes.
void makePrivateFolder(const QString &path)
{
    const QString clean = QDir::cleanPath(path);
    if (clean.isEmpty() || QFileInfo(clean).isDir())
        return;
    const QString parent = QFileInfo(clean).path();
    if (parent != clean)
        makePrivateFolder(parent);
    QDir().mkdir(clean, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

QString programFolder(const QString &executablePath)
{
    QString folder = QFileInfo(executablePath).path();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QString applicationDataFolder(const std::optional<QString> &userFolder,
                              const QString &programFolder, bool create)
{
    if (!userFolder)
        return programFolder;
    QString folder = *userFolder;
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    folder += u"Quarnet/Brivola/";
    if (create)
        makePrivateFolder(folder);
    return folder;
}
