#include "geo/MapPages.h"

#include <cerrno>

#include <QFile>

#include "util/Errors.h"

namespace {

const QString mapScriptName = QStringLiteral("markerwithlabel.js");

} // namespace

MapPages::MapPages(const QString &programFolder) : m_programFolder(programFolder)
{
}

std::optional<QString> MapPages::writeMapPage(const std::vector<TallyRow> &rows,
                                              const QString &dataFolder,
                                              const MapSettings &settings)
{
    kopie(m_programFolder + mapScriptName, dataFolder + mapScriptName);
    mapPage(rows, settings, m_pageBuffer);
    return writePage(dataFolder + QStringLiteral("temp1.htm"), m_pageBuffer);
}

std::optional<QString> MapPages::writeOfflineMap(const std::vector<TallyRow> &rows,
                                                 const QString &dataFolder,
                                                 const OfflineMapTexts &texts)
{
    offlineMapPage(rows, outlinePathsOf(m_programFolder + QStringLiteral("borders.txt")), texts,
                   m_pageBuffer, &m_places);
    return writePage(dataFolder + QStringLiteral("karte.htm"), m_pageBuffer);
}

const OutlinePaths &MapPages::outlinePathsOf(const QString &path)
{
    // Read and projected anew only when the file's bytes change: that was most of a page's time.
    QFile file(path);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    if (!m_outlines || m_outlines->bytes != bytes)
        m_outlines = KeptOutlines{bytes, outlinePaths(readOutlines(bytes))};
    return m_outlines->paths;
}

std::optional<QString> MapPages::writePage(const QString &path, const std::string &bytes)
{
    QFile page(path);
    if (!page.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return std::nullopt;
    const auto size = static_cast<qint64>(bytes.size());
    errno = 0;
    const bool written = page.write(bytes.data(), size) == size;
    const int writeError = errno;
    page.close();
    if (!written || page.error() != QFileDevice::NoError)
        throw FileError(QStringLiteral("I/O error %1").arg(writeError != 0 ? writeError : EIO));
    return path;
}
