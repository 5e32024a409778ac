#include "geo/MapPages.h"

#include <QDir>
#include <QFile>

#include "util/Errors.h"
#include "util/ReplaceFile.h"

namespace {

const QString mapScriptName = QStringLiteral("markerwithlabel.js");

} // namespace

MapPages::MapPages(const QString &programFolder)
    : MapPages(std::make_shared<PlaceIndex>(programFolder))
{
}

MapPages::MapPages(std::shared_ptr<PlaceIndex> places)
    : m_programFolder(places->programFolder()), m_index(std::move(places))
{
}

std::optional<QString> MapPages::writeMapPage(const std::vector<TallyRow> &rows,
                                              const QString &dataFolder,
                                              const MapSettings &settings)
{
    copyMapScript(m_programFolder + mapScriptName, dataFolder + mapScriptName);
    mapPage(rows, settings, m_pageBuffer);
    return writePage(dataFolder + QStringLiteral("temp1.htm"), m_pageBuffer);
}

std::optional<QString> MapPages::writeOfflineMap(const std::vector<TallyRow> &rows,
                                                 const QString &dataFolder,
                                                 const OfflineMapTexts &texts)
{
    m_index->refresh();
    offlineMapPage(rows, outlinePathsOf(m_programFolder + QStringLiteral("borders.txt")), texts,
                   m_pageBuffer, &m_places,
                   [this](const TallyRow &row) { return placeNames(row); });
    return writePage(dataFolder + QStringLiteral("karte.htm"), m_pageBuffer);
}

const OutlinePaths &MapPages::outlinePathsOf(const QString &path)
{
    // Read and projected anew only when the files' bytes change: that was most of a page's time.
    // The regions lie beside the borders, in regions.txt.
    const auto bytesOf = [](const QString &name) {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray bytes = bytesOf(path);
    const QByteArray regions =
        bytesOf(QFileInfo(path).dir().filePath(QStringLiteral("regions.txt")));
    if (!m_outlines || m_outlines->bytes != bytes || m_outlines->regions != regions)
        m_outlines =
            KeptOutlines{bytes, regions, outlinePaths(readOutlines(bytes), readRegions(regions))};
    return m_outlines->paths;
}

void MapPages::copyMapScript(const QString &source, const QString &copy)
{
    // Without the program's script there is nothing to copy, as far as it goes (an earlier
    // copy stays); a copy that is already the same is left alone.
    QFile original(source);
    if (!original.open(QIODevice::ReadOnly))
        return;
    const QByteArray script = original.readAll();
    QFile existing(copy);
    if (existing.open(QIODevice::ReadOnly) && existing.size() == script.size() &&
        existing.readAll() == script)
        return;
    // A failed copy throws, so that no page opens that would not work.
    writeProgramFile(copy, script);
}

std::optional<QString> MapPages::writePage(const QString &path, const std::string &bytes)
{
    // Replaced as the save file is: a failed write leaves the old page whole.
    if (!writeProgramFile(path, QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size()))))
        return std::nullopt;
    return path;
}

QString MapPages::placeNames(const TallyRow &row)
{
    return m_index->placeNames(row);
}
