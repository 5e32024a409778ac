#include "geo/MapPages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "geo/CoordinateTable.h"
#include "geo/Countries.h"
#include "util/Errors.h"
#include "util/ReplaceFile.h"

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
    copyMapScript(m_programFolder + mapScriptName, dataFolder + mapScriptName);
    mapPage(rows, settings, m_pageBuffer);
    return writePage(dataFolder + QStringLiteral("temp1.htm"), m_pageBuffer);
}

std::optional<QString> MapPages::writeOfflineMap(const std::vector<TallyRow> &rows,
                                                 const QString &dataFolder,
                                                 const OfflineMapTexts &texts)
{
    loadNames();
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

void MapPages::loadNames()
{
    m_namesLoaded = true;
    for (std::size_t country = 0; country < m_names.size(); ++country) {
        const QFileInfo file(m_programFolder + countryFileName(static_cast<int>(country)));
        CountryNames &names = m_names[country];
        const qint64 size = file.exists() ? file.size() : -1;
        const QDateTime modified = file.exists() ? file.lastModified() : QDateTime();
        if (size == names.size && modified == names.modified)
            continue;
        names = {size, modified, {}};
        CoordinateTable table(m_programFolder);
        table.ReadInFiles(static_cast<int>(country));
        table.forEachPlace([&](const QString &plz, const CoordinateTable::Place &place) {
            // The first occurrence of a code is the one that lookups find.
            if (!names.places.contains(plz))
                names.places.insert(plz, {place.lat, place.lon, place.name});
        });
    }
}

QString MapPages::placeNames(const TallyRow &row)
{
    if (!m_namesLoaded)
        loadNames();
    QString named;
    QString lastName;
    for (const QStringView code : QStringView(row.PLZ).split(u',')) {
        for (const CountryNames &country : m_names) {
            const auto found = country.places.constFind(code.toString());
            if (found == country.places.constEnd() || found->lat != row.Lat ||
                found->lon != row.Lon || found->name.isEmpty())
                continue;
            if (!named.isEmpty() && found->name == lastName)
                named += u", ";
            else if (!named.isEmpty())
                named += u' ' + lastName + u"; ";
            named += code;
            lastName = found->name;
            break;
        }
    }
    return named.isEmpty() ? named : named + u' ' + lastName;
}
