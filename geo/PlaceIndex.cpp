/*
 * Reads each country file into a compact CountryPlaces and answers lookups by code from it.
 * PlaceIndex holds one such file per country plus the Kreis file, each with the size and
 * modification time it had when read. CountryPlaces::read passes every parsed record to add, which
 * appends code and coordinates to one UTF-16 buffer and keeps the names as undecoded bytes; the
 * first find builds the hash of first records. Questions reach the files through countryFile or
 * kreisFile, which read a file only when none is held, and refresh drops files whose stamp changed
 * so the next question rereads them. placeAt is the shared rule for picking a country; placeOfRow,
 * placeNames and, through placeOfRow, kreisOfRow build on it.
 */
#include "geo/PlaceIndex.h"

#include <algorithm>

#include <QFileInfo>

#include "geo/Countries.h"
#include "tally/Entry.h"
#include "util/Cp1252.h"

namespace {

// Bounds every country index: countryFile refuses any other, and refresh checks exactly this many
// files.
constexpr int countryCount = static_cast<int>(countries.size());
// Only German places lie in a Kreis.
constexpr int germany = 0;

QString decoded(QByteArrayView bytes)
{
    // Sized to the byte count, since the Windows-1252 decode writes one UTF-16 unit per byte.
    QString text(bytes.size(), Qt::Uninitialized);
    cp1252::decode(bytes, reinterpret_cast<char16_t *>(text.data()));
    return text;
}

// Stored codes end at their first NUL, so a key does too.
QStringView keyOf(QStringView code)
{
    const qsizetype nul = code.indexOf(QChar(u'\0'));
    // For example "10115" followed by a NUL and more text looks up as "10115"; a code without a
    // NUL is used whole.
    return nul < 0 ? code : code.first(nul);
}

struct Stamp
{
    // Size -1 with a null time marks a missing file, so a file that appears or vanishes between
    // two stamps counts as changed.
    qint64 size;
    QDateTime modified;
};

Stamp stampOf(const QString &path)
{
    const QFileInfo file(path);
    return file.exists() ? Stamp{file.size(), file.lastModified()} : Stamp{-1, QDateTime()};
}

const QString kreisFileName = QStringLiteral("kreise.txt");

} // namespace

std::shared_ptr<const CountryPlaces> CountryPlaces::read(const QString &path)
{
    auto places = std::make_shared<CountryPlaces>();
    // Grown record by record, the buffers would be copied a dozen times on the first Enter's
    // load; the file's size bounds what they hold closely enough to ask once.
    const auto bytes = static_cast<std::size_t>(std::max<qint64>(0, QFileInfo(path).size()));
    places->m_text.reserve(bytes / 2);
    places->m_records.reserve(bytes / 48);
    places->m_names.reserve(bytes / 48);
    places->m_namesBytes.reserve(bytes / 3);
    parseCountryFile(
        path, [&places](const CountryFileParser::Record &record) { return places->add(record); });
    return places;
}

bool CountryPlaces::add(const CountryFileParser::Record &record)
{
    // The parser hands out texts of at most maxTextBytes bytes, one unit each when decoded.
    const std::size_t start = m_text.size();
    // Code, latitude and longitude lie back to back, so a Record needs only their start and three
    // lengths.
    m_text.resize(start + static_cast<std::size_t>(record.code.size() + record.lat.size() +
                                                   record.lon.size()));
    // Taken after the resize, because growing the vector can move its buffer.
    char16_t *out = m_text.data() + start;
    for (const QByteArrayView text : {record.code, record.lat, record.lon}) {
        cp1252::decode(text, out);
        out += text.size();
    }
    // The codes of one line share their names: stored once per run of equal names.
    const auto nameLength = static_cast<quint32>(record.name.size());
    const auto regionLength = static_cast<quint32>(record.region.size());
    // The lengths are compared first so that the slices below stay inside the stored entry. Only
    // the previous Names is checked, so equal names on lines far apart are stored twice.
    const auto sameAsLast = [&] {
        const Names &last = m_names.back();
        const QByteArrayView stored(m_namesBytes.data() + last.offset,
                                    last.nameLength + last.regionLength);
        return last.nameLength == nameLength && last.regionLength == regionLength &&
               stored.first(nameLength) == record.name &&
               stored.sliced(nameLength) == record.region;
    };
    // The empty test comes first because sameAsLast reads back(). Lines named Berlin, Berlin,
    // Hamburg give two Names, and the first two lines' records share the first one.
    if (m_names.empty() || !sameAsLast()) {
        m_names.push_back({m_namesBytes.size(), nameLength, regionLength});
        m_namesBytes.append(record.name.data(), record.name.size());
        m_namesBytes.append(record.region.data(), record.region.size());
    }
    // names is the last Names either way: the one just pushed or the one matched.
    m_records.push_back({static_cast<quint32>(start), static_cast<quint8>(record.code.size()),
                         static_cast<quint8>(record.lat.size()),
                         static_cast<quint8>(record.lon.size()),
                         static_cast<quint32>(m_names.size() - 1)});
    return true;
}

QStringView CountryPlaces::code(std::size_t record) const
{
    const Record &r = m_records[record];
    return QStringView(m_text.data() + r.text, r.codeLength);
}

QStringView CountryPlaces::lat(std::size_t record) const
{
    const Record &r = m_records[record];
    // The latitude starts right after the code, and the longitude after both, in the order add
    // decoded them.
    return QStringView(m_text.data() + r.text + r.codeLength, r.latLength);
}

QStringView CountryPlaces::lon(std::size_t record) const
{
    const Record &r = m_records[record];
    return QStringView(m_text.data() + r.text + r.codeLength + r.latLength, r.lonLength);
}

QString CountryPlaces::decodedName(std::size_t record, bool region) const
{
    const Names &names = m_names[m_records[record].names];
    const char *bytes = m_namesBytes.data() + names.offset;
    // The region bytes follow the name bytes, so the region starts nameLength bytes in.
    return region ? decoded(QByteArrayView(bytes + names.nameLength, names.regionLength))
                  : decoded(QByteArrayView(bytes, names.nameLength));
}

QByteArrayView CountryPlaces::nameBytes(std::size_t record) const
{
    const Names &names = m_names[m_records[record].names];
    // Left undecoded so that placeNames can compare the names of two records without building
    // strings.
    return QByteArrayView(m_namesBytes.data() + names.offset, names.nameLength);
}

QString CountryPlaces::name(std::size_t record) const
{
    return decodedName(record, false);
}

QString CountryPlaces::region(std::size_t record) const
{
    return decodedName(record, true);
}

FilePlace CountryPlaces::place(std::size_t record) const
{
    // Copied into owned strings, because the views point into this file's buffer.
    return {lat(record).toString(), lon(record).toString(), name(record), region(record)};
}

std::optional<std::size_t> CountryPlaces::find(QStringView code) const
{
    if (!m_indexed) {
        m_indexed = true;
        // Inserting later records first lets an earlier record overwrite them: with one code at
        // records 3 and 7, record 7 goes in first, then record 3 replaces it.
        m_first.reserve(static_cast<qsizetype>(m_records.size()));
        // Backwards, so that the first line holding a code is the one kept.
        for (std::size_t i = m_records.size(); i-- > 0;)
            m_first.insert(this->code(i), static_cast<quint32>(i));
    }
    // The caller's code is cut at its NUL just as the stored keys are, so a code with a trailing
    // NUL still finds its record.
    const auto found = m_first.constFind(keyOf(code));
    if (found == m_first.cend())
        return std::nullopt;
    return *found;
}

PlaceIndex::PlaceIndex(const QString &programFolder) : m_programFolder(programFolder)
{
}

template <typename File> void PlaceIndex::readIfNeeded(Known<File> &known, const QString &path)
{
    // A file already held is kept whatever the disk says; only forgetIfChanged, called from
    // refresh, drops it.
    if (known.file)
        return;
    const Stamp stamp = stampOf(path);
    known = {stamp.size, stamp.modified, File::read(path)};
}

template <typename File> void PlaceIndex::forgetIfChanged(Known<File> &known, const QString &path)
{
    if (!known.file)
        return;
    const Stamp now = stampOf(path);
    // Any difference drops the file, including an older time or a file now missing (size -1).
    if (now.size != known.size || now.modified != known.modified)
        known.file.reset();
}

void PlaceIndex::refresh()
{
    for (int country = 0; country < countryCount; ++country)
        forgetIfChanged(m_countries[static_cast<std::size_t>(country)],
                        m_programFolder + countryFileName(country));
    forgetIfChanged(m_kreise, m_programFolder + kreisFileName);
}

std::shared_ptr<const CountryPlaces> PlaceIndex::countryFile(int countryIndex)
{
    if (countryIndex < 0 || countryIndex >= countryCount) {
        // One shared empty file, made once, so callers can call find on the result without a null
        // check; it is never stamped or refreshed.
        static const auto none = std::make_shared<const CountryPlaces>();
        return none;
    }
    Known<CountryPlaces> &known = m_countries[static_cast<std::size_t>(countryIndex)];
    // Asked for each row of an offline map: the path is made only when there is a file to read.
    if (!known.file)
        readIfNeeded(known, m_programFolder + countryFileName(countryIndex));
    // The caller holds its own reference, so a later refresh that resets known.file leaves a file
    // still in use alive.
    return known.file;
}

std::shared_ptr<const KreisFile> PlaceIndex::kreisFile()
{
    readIfNeeded(m_kreise, m_programFolder + kreisFileName);
    return m_kreise.file;
}

std::optional<Kreis> PlaceIndex::kreisOfCodes(QStringView codes)
{
    const auto file = kreisFile();
    // For " 10115, 10117" it tries "10115" and then "10117" and returns the first Kreis found.
    for (const QStringView code : codes.split(u',')) {
        if (auto found = file->find(code.trimmed()))
            return found;
    }
    return std::nullopt;
}

std::optional<Kreis> PlaceIndex::kreisOfRow(QStringView codes, QStringView lat, QStringView lon)
{
    const auto place = placeOfRow(codes, lat, lon);
    // The Kreis is looked up from all of the row's codes again, not only from the code that placed
    // the row in Germany.
    return place && place->country == germany ? kreisOfCodes(codes) : std::nullopt;
}

std::optional<FilePlace> PlaceIndex::place(QStringView code, int countryIndex)
{
    const auto file = countryFile(countryIndex);
    const auto found = file->find(code);
    return found ? std::optional(file->place(*found)) : std::nullopt;
}

PlaceIndex::Files PlaceIndex::files()
{
    // Every entry comes from countryFile and is never null, so placeAt can dereference each one.
    return {countryFile(0), countryFile(1), countryFile(2)};
}

std::optional<PlaceIndex::Found> PlaceIndex::placeAt(const Files &files, QStringView code,
                                                     QStringView lat, QStringView lon)
{
    std::array<std::optional<std::size_t>, countries.size()> records;
    // First pass: an exact coordinate text wins. Each country's find result is kept, so the second
    // pass looks up no code again.
    for (std::size_t country = 0; country < files.size(); ++country) {
        const CountryPlaces &file = *files[country];
        records[country] = file.find(code);
        if (records[country] && file.lat(*records[country]) == lat &&
            file.lon(*records[country]) == lon)
            return Found{static_cast<int>(country), &file, *records[country]};
    }
    // Runs only when no country matched exactly. Countries are tried in list order, so when two
    // countries' places are both near, index 0 wins.
    for (std::size_t country = 0; country < files.size(); ++country) {
        const CountryPlaces &file = *files[country];
        const auto &record = records[country];
        if (record &&
            placeMatch(lat, lon, file.lat(*record), file.lon(*record)) == PlaceMatch::Near)
            return Found{static_cast<int>(country), &file, *record};
    }
    return std::nullopt;
}

std::optional<PlaceIndex::RowPlace> PlaceIndex::placeOfRow(QStringView codes, QStringView lat,
                                                           QStringView lon)
{
    // Without both coordinates no place can match, so no file is read.
    if (lat.isEmpty() || lon.isEmpty())
        return std::nullopt;
    // Taken once, so that all codes share the same three files.
    const Files known = files();
    for (const QStringView code : codes.split(u',')) {
        if (const auto found = placeAt(known, code.trimmed(), lat, lon))
            return RowPlace{found->country, found->file->place(found->record)};
    }
    return std::nullopt;
}

QString PlaceIndex::placeNames(const TallyRow &row)
{
    if (row.Lat.isEmpty() || row.Lon.isEmpty())
        return {};
    const Files known = files();
    QString named;
    // Grown once for most rows, not once per code and name: one page asks for every row's.
    named.reserve(2 * row.PLZ.size() + 64);
    // The name of the codes gathered last, compared undecoded.
    std::optional<Found> last;
    const auto appendLastName = [&] {
        const QByteArrayView name = last->file->nameBytes(last->record);
        const qsizetype at = named.size();
        // Room for a blank and one unit per name byte; the name is decoded straight into the
        // string's storage.
        named.resize(at + 1 + name.size());
        named[at] = u' ';
        cp1252::decode(name, reinterpret_cast<char16_t *>(named.data() + at + 1));
    };
    // With "10115,10117,20095", where the first two are named Berlin and the last Hamburg:
    // "10115", then ", 10117", then " Berlin; 20095", and after the loop " Hamburg".
    for (const QStringView code : QStringView(row.PLZ).tokenize(u',')) {
        const auto found = placeAt(known, code, row.Lat, row.Lon);
        // A code with no place or an empty name is skipped and leaves last as it was, so a later
        // code of the same name still joins the group.
        if (!found || found->file->nameBytes(found->record).isEmpty())
            continue;
        if (last && found->file->nameBytes(found->record) == last->file->nameBytes(last->record)) {
            named += u", ";
        } else if (last) {
            appendLastName();
            named += u"; ";
        }
        named += code;
        last = found;
    }
    // The last group's name is written only here. A row with no named code returns the empty
    // string.
    if (last)
        appendLastName();
    return named;
}
