#pragma once

#include <optional>

#include <QString>

// The program folder: the folder of the executable, ending in "/".
QString programFolder(const QString &executablePath);

// The application data folder: the user's data folder followed by "Quarnet/Brivola/", or the
// program folder when the user's folder is unknown. With create, missing folders are made
// first, each for its owner alone (mode 0700); a failure to make them shows only when the folder
// is written to.
QString applicationDataFolder(const std::optional<QString> &userFolder,
                              const QString &programFolder, bool create);
