#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringView>

#include "geo/CountryFileParser.h"
#include "geo/KreisFile.h"
#include "tally/TallyRow.h"

// Everything a country file says of one code's place.
struct FilePlace
{
    QString lat; // exactly as the file spells it
    QString lon;
    QString name;   // the place name column; may be empty
    QString region; // the state or canton; may be empty
};

// One country file as read, never changed afterwards: its records (one per code of a line) in
// file order, and each code's first record. Codes and coordinates are kept as UTF-16 in one
// buffer; names and regions stay in the file's encoding until asked for, once per run of lines
// with the same names: a string per record, or decoding them all, would cost the coordinate
// table's first load more than its target allows.
class CountryPlaces
{
public:
    // Reads the file at `path`; a file that cannot be read gives no records.
    static std::shared_ptr<const CountryPlaces> read(const QString &path);

    std::size_t size() const { return m_records.size(); }
    QStringView code(std::size_t record) const;
    QStringView lat(std::size_t record) const;
    QStringView lon(std::size_t record) const;
    QString name(std::size_t record) const;
    QString region(std::size_t record) const;
    // The name in the file's encoding: equal bytes are equal names.
    QByteArrayView nameBytes(std::size_t record) const;
    FilePlace place(std::size_t record) const;
    // The first record of a code (exact comparison; the code ends at its first NUL, as the
    // stored codes do), or nothing.
    std::optional<std::size_t> find(QStringView code) const;

private:
    struct Record
    {
        quint32 text; // where the code starts in m_text, the coordinates right behind it
        quint8 codeLength;
        quint8 latLength;
        quint8 lonLength;
        quint32 names; // index into m_names
    };
    struct Names
    {
        std::size_t offset; // into m_namesBytes: the name, then the region
        quint32 nameLength;
        quint32 regionLength;
    };

    bool add(const CountryFileParser::Record &record);
    QString decodedName(std::size_t record, bool region) const;

    std::vector<char16_t> m_text;
    std::vector<Record> m_records;
    std::string m_namesBytes;
    std::vector<Names> m_names;
    // Keys point into m_text, which no longer grows once the file is read. Made at the first
    // find, not by the read: the coordinate table's first load, which needs none, would pay for
    // it.
    mutable QHash<QStringView, quint32> m_first;
    mutable bool m_indexed = false;
};

// The one index of the three country files (de.txt, at.txt and ch.txt in the program folder)
// and of the German Kreise (kreise.txt beside them): a code's place in each country, the place a
// table row stands at, and a German row's Kreis. Each file is read when it is first asked for
// and again only when its stamp (size and modification time) changed; the questions themselves
// never look at the disk, so callers refresh() where the files may have changed since (a reload
// of the coordinate table, each offline map, each export).
class PlaceIndex
{
public:
    // `programFolder` ends in "/". Nothing is read yet.
    explicit PlaceIndex(const QString &programFolder);

    const QString &programFolder() const { return m_programFolder; }

    // Forgets each file read before whose stamp has changed since, so that the next question
    // reads it again.
    void refresh();
    // The country file of a country list index (0 de.txt, 1 at.txt, 2 ch.txt), read now when it
    // was not yet; no records for an index outside the list or a file that cannot be read.
    std::shared_ptr<const CountryPlaces> countryFile(int countryIndex);

    // The place of a code in one country: the first line that holds it.
    std::optional<FilePlace> place(QStringView code, int countryIndex);

    // A row's place: the first of its comma-separated codes (blanks around it ignored) that has
    // a place at the row's coordinates, found as placeAt finds it.
    struct RowPlace
    {
        int country;
        FilePlace place;
    };
    std::optional<RowPlace> placeOfRow(QStringView codes, QStringView lat, QStringView lon);

    // The names of a row's codes: each code with a named place at the row (found as placeAt
    // finds it), codes of one name together ("10115, 10117 Berlin"; names joined by "; ").
    // Empty when no code is named there.
    QString placeNames(const TallyRow &row);

    // The Kreis file, read now when it was not yet; no Kreise when it cannot be read.
    std::shared_ptr<const KreisFile> kreisFile();
    // The Kreis of the first of comma-separated codes (blanks around each ignored) that the
    // Kreis file holds.
    std::optional<Kreis> kreisOfCodes(QStringView codes);
    // A row's Kreis: only a row whose place (placeOfRow) is in Germany has one, that of its
    // codes (kreisOfCodes).
    std::optional<Kreis> kreisOfRow(QStringView codes, QStringView lat, QStringView lon);

private:
    struct Found
    {
        int country;
        const CountryPlaces *file;
        std::size_t record;
    };
    using Files = std::array<std::shared_ptr<const CountryPlaces>, 3>;
    // The three country files, read where they were not yet.
    Files files();
    // The place of one code at a row, by the one rule (placeMatch): the country whose place of
    // the code has the row's very coordinate texts; else the first country, in list order,
    // whose place lies near them. A code that two countries hold close together thus stays
    // with the country whose file placed the row.
    static std::optional<Found> placeAt(const Files &files, QStringView code, QStringView lat,
                                        QStringView lon);

    template <typename File> struct Known
    {
        qint64 size = -1;
        QDateTime modified;
        std::shared_ptr<const File> file;
    };
    // Reads the file at `path` into `known` when it holds none, stamped before reading: a change
    // while it is read is seen by the next refresh.
    template <typename File> static void readIfNeeded(Known<File> &known, const QString &path);
    // Forgets the file when its stamp changed.
    template <typename File> static void forgetIfChanged(Known<File> &known, const QString &path);

    QString m_programFolder;
    std::array<Known<CountryPlaces>, 3> m_countries;
    Known<KreisFile> m_kreise;
};
