#include "geo/CoordinateTable.h"

#include <algorithm>

namespace {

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

} // namespace

void strpwcopy(char16_t *&p, QStringView s)
{
    const auto length = static_cast<std::size_t>(s.size());
    // Every unit is written below, so zero-filling first would only write them twice.
    p = new char16_t[length + 1];
    std::copy_n(s.utf16(), length, p);
    p[length] = u'\0';
}

CoordinateTable::CoordinateTable(const QString &programFolder, Platform *platform,
                                 std::shared_ptr<PlaceIndex> places)
    : progpath(programFolder), plzs(sizeof(TPlz), reinterpret_cast<void **>(&aplz), platform),
      m_places(places ? std::move(places) : std::make_shared<PlaceIndex>(programFolder))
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
    // Set before reading: a file that cannot be read is tried again only by the next load.
    Readedfiles = true;
    m_places->refresh();
    m_file = m_places->countryFile(countryIndex);
    for (std::size_t i = 0; i < m_file->size(); ++i) {
        // Out of memory has been reported by the array; one message is enough, so stop the load.
        if (!plzs.Add())
            break;
        strpwcopy(aplz->plz, m_file->code(i));
        strpwcopy(aplz->lat, m_file->lat(i));
        strpwcopy(aplz->lon, m_file->lon(i));
    }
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
    if (!Readedfiles)
        ReadInFiles(countryIndex);
    // The file's first record of the code is the table's, as long as the table holds it.
    const auto found = m_file->find(plz);
    if (!found || *found >= plzs.count)
        return std::nullopt;
    return m_file->place(*found);
}

void CoordinateTable::forEachPlace(
    const std::function<void(const QString &plz, const Place &place)> &visit)
{
    for (std::size_t i = 0; m_file && i < plzs.count; ++i)
        visit(m_file->code(i).toString(), m_file->place(i));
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
    m_file.reset();
}
