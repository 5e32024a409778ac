#include "util/AppFolders.h"

#include <QDir>
#include <QFileInfo>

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
        QDir().mkpath(folder);
    return folder;
}
