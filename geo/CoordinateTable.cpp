#include "geo/CoordinateTable.h"

#include <algorithm>
#include <array>
#include <memory>

#include "geo/Countries.h"
#include "util/Cp1252.h"

namespace {

// Stores a copy of `bytes` (at most maxTextBytes long), decoded from Windows-1252, in `p`.
void copyDecoded(char16_t *&p, QByteArrayView bytes)
{
    std::array<char16_t, CountryFileParser::maxTextBytes> units;
    const QByteArrayView text = bytes.first(std::min<qsizetype>(bytes.size(), units.size()));
    cp1252::decode(text, units.data());
    strpwcopy(p, QStringView(units.data(), text.size()));
}

// Equality of two null-terminated strings, the key given as a view without its terminator.
bool equalsTerminated(const char16_t *stored, QStringView key)
{
    for (const QChar unit : key) {
        if (*stored != unit.unicode())
            return false;
        ++stored;
    }
    return *stored == u'\0';
}

// Windows-1252 bytes as text.
QString decoded(const char *bytes, quint32 length)
{
    QString text(length, Qt::Uninitialized);
    cp1252::decode(QByteArrayView(bytes, length), reinterpret_cast<char16_t *>(text.data()));
    return text;
}

} // namespace

void strpwcopy(char16_t *&p, QStringView s)
{
    const auto length = static_cast<std::size_t>(s.size());
    // Every unit is written below, so zero-filling first would only write them twice.
    p = new char16_t[length + 1];
    std::copy_n(s.utf16(), length, p);
    p[length] = u'\0';
}

CoordinateTable::CoordinateTable(const QString &programFolder, Platform *platform)
    : progpath(programFolder), plzs(sizeof(TPlz), reinterpret_cast<void **>(&aplz), platform)
{
}

CoordinateTable::~CoordinateTable()
{
    releaseRecords();
}

void CoordinateTable::ReadInFiles(int countryIndex)
{
    releaseRecords();
    plzs.Clear();
    // Set before opening: a file that cannot be read is tried again only by the next load.
    Readedfiles = true;
    const QString name = countryFileName(countryIndex);
    if (!name.isEmpty())
        loadFile(progpath + name);
}

bool CoordinateTable::getlatlon(QString &lat, QString &lon, const QString &plz, int countryIndex)
{
    if (indexOf(plz, countryIndex) < 0)
        return false;
    lat = QString::fromUtf16(aplz->lat);
    lon = QString::fromUtf16(aplz->lon);
    return true;
}

std::optional<CoordinateTable::Place> CoordinateTable::findPlace(const QString &plz,
                                                                 int countryIndex)
{
    const qsizetype index = indexOf(plz, countryIndex);
    if (index < 0)
        return std::nullopt;
    const PlaceNames &names = m_placeNames[m_placeOfRecord[static_cast<std::size_t>(index)]];
    const char *name = m_namesBytes.data() + names.offset;
    return Place{QString::fromUtf16(aplz->lat), QString::fromUtf16(aplz->lon),
                 decoded(name, names.nameLength),
                 decoded(name + names.nameLength, names.regionLength)};
}

void CoordinateTable::forEachPlace(
    const std::function<void(const QString &plz, const Place &place)> &visit)
{
    std::size_t index = 0;
    plzs.First();
    while (plzs.WhileNext()) {
        const PlaceNames &names = m_placeNames[m_placeOfRecord[index++]];
        const char *name = m_namesBytes.data() + names.offset;
        visit(QString::fromUtf16(aplz->plz),
              Place{QString::fromUtf16(aplz->lat), QString::fromUtf16(aplz->lon),
                    decoded(name, names.nameLength),
                    decoded(name + names.nameLength, names.regionLength)});
    }
}

qsizetype CoordinateTable::indexOf(const QString &plz, int countryIndex)
{
    if (!Readedfiles)
        ReadInFiles(countryIndex);
    // Stored codes are null-terminated, so the key ends at its first NUL as well.
    QStringView key(plz);
    const qsizetype nul = key.indexOf(QChar(u'\0'));
    if (nul >= 0)
        key = key.first(nul);
    qsizetype index = 0;
    plzs.First();
    while (plzs.WhileNext()) {
        if (equalsTerminated(aplz->plz, key))
            return index;
        ++index;
    }
    return -1;
}

void CoordinateTable::releaseRecords()
{
    plzs.First();
    while (plzs.WhileNext()) {
        delete[] aplz->plz;
        delete[] aplz->lat;
        delete[] aplz->lon;
    }
    m_namesBytes.clear();
    m_placeNames.clear();
    m_placeOfRecord.clear();
}

void CoordinateTable::loadFile(const QString &path)
{
    parseCountryFile(path,
                     [this](const CountryFileParser::Record &record) { return addRecord(record); });
    m_namesBytes.shrink_to_fit();
}

bool CoordinateTable::addRecord(const CountryFileParser::Record &record)
{
    // Out of memory has been reported by the array; one message is enough, so stop the load.
    if (!plzs.Add())
        return false;
    copyDecoded(aplz->plz, record.code);
    copyDecoded(aplz->lat, record.lat);
    copyDecoded(aplz->lon, record.lon);
    // The codes of one line share their names: stored once per run of equal names.
    const auto nameLength = static_cast<quint32>(record.name.size());
    const auto regionLength = static_cast<quint32>(record.region.size());
    const auto sameAsLast = [&] {
        const PlaceNames &last = m_placeNames.back();
        const QByteArrayView stored(m_namesBytes.data() + last.offset,
                                    last.nameLength + last.regionLength);
        return last.nameLength == nameLength && last.regionLength == regionLength &&
               stored.first(nameLength) == record.name &&
               stored.sliced(nameLength) == record.region;
    };
    if (m_placeNames.empty() || !sameAsLast()) {
        m_placeNames.push_back({m_namesBytes.size(), nameLength, regionLength});
        m_namesBytes.append(record.name.data(), record.name.size());
        m_namesBytes.append(record.region.data(), record.region.size());
    }
    m_placeOfRecord.push_back(static_cast<quint32>(m_placeNames.size() - 1));
    return true;
}
