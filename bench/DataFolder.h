#pragma once

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

// The program folder holding the real country files: BRIVOLA_DATA_DIR, else the first argument
// left over by Google Benchmark, else the build folder above this executable's folder.
inline QString benchDataFolder(int argc, char **argv)
{
    const QByteArray fromEnvironment = qgetenv("BRIVOLA_DATA_DIR");
    if (!fromEnvironment.isEmpty())
        return QFile::decodeName(fromEnvironment) + u'/';
    if (argc > 1)
        return QFile::decodeName(argv[1]) + u'/';
    return QFileInfo(QFile::decodeName(argv[0])).absolutePath() + QStringLiteral("/../");
}
