#pragma once

#include <functional>
#include <map>
#include <vector>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Turns GeoNames postal-code extracts into one country file, and for Germany the Kreis file.
//
// An extract is UTF-8, tab-separated, without a header line; the columns used are 0 country,
// 1 postal code, 2 place name, 3 state name, 4 state code, 7 admin name 3, 8 admin code 3,
// 9 latitude and 10 longitude. A country file has one line per place, with the tab-separated
// columns
//
//   0 id | 1 state code | 2 ASCII name | 3 name | 4 lat | 5 lon | 6 state name | 7 codes
//
// where a place is one coordinate pair (the mean of a code's rows, four decimals) and column 7
// lists, comma-joined, every code that lies there.
//
// A code's name is the one its residents write on letters (placeName()): its municipality, not a
// district or a hamlet.
class GeoNamesConverter
{
public:
    // The program keeps at most this many codes of one line.
    static constexpr int maxCodesPerLine = 100;

    // Adds every row of one extract; rows that cannot be used are counted, not added.
    void addExtract(QByteArrayView utf8);

    // Rows of all extracts so far that lacked a column, a code or a valid coordinate.
    int skippedRows() const { return m_skippedRows; }

    int codeCount() const { return static_cast<int>(m_codes.size()); }

    // The country file in Windows-1252 with LF line ends, lines in ascending order of their
    // smallest code. Equal input gives equal bytes.
    QByteArray countryFile() const;

    // The Kreis file: UTF-8 with LF line ends, one line per German code in ascending order,
    //
    //   code TAB Kreis key TAB Kreis name
    //
    // from admin code 3 and admin name 3 (GeoNames' Kreis of a German row). A code whose rows
    // lie in several Kreise takes the one most of them lie in, the smallest key on a tie; a key
    // the extract names differently takes the name most of its rows give, the smallest on a tie.
    // Rows without a Kreis, and codes of other countries, give no line. Equal input gives equal
    // bytes.
    QByteArray kreisFile() const;

    // The place name in plain ASCII: umlauts spelt out (ä → ae, ß → ss), other accents dropped,
    // anything else outside ASCII as '?'.
    static QString asciiName(QStringView name);

    // Degrees with four decimals and a decimal point, whatever the locale; never "-0.0000".
    static QString coordinateText(double degrees);

    // One row of a code: its locality (place name) and the municipality it lies in (admin
    // name 3; in Germany the Kreis).
    struct Locality
    {
        QString place;
        QString municipality;
    };
    // The name of a code of `country` ("DE", "AT", "CH", "LI") with these localities, in the
    // extract's order. `municipalityRows` gives the rows of a municipality in the whole extract.
    //  - Germany: admin name 3 is the Kreis, so the place name is the base: without a district
    //    part after the town ("Dresden Innere Altstadt" → "Dresden"), or the shortest name that
    //    the first locality's begins with.
    //  - Austria, Switzerland, Liechtenstein: the locality that bears its own municipality's
    //    name ("Lugano" among Paradiso, Massagno and Lugano for 6900), of the largest such
    //    municipality (or begins with it: "Wil SG" in "Wil (SG)"); else the municipality most
    //    of the localities lie in. In Switzerland and Liechtenstein, where the place names are
    //    the post's localities, one that names another municipality comes before that
    //    ("8010 Zürich", whose office lies in Schlieren).
    // Everything after a comma goes ("Graz,02.Bez.:Sankt Leonhard", "Wien, Innere Stadt").
    static QString placeName(QStringView country, const std::vector<Locality> &localities,
                             const std::function<int(const QString &)> &municipalityRows);

private:
    // One postal code: the sums for its mean, its localities, and the names of its first row.
    struct CodeRows
    {
        double latitudeSum = 0;
        double longitudeSum = 0;
        int rowCount = 0;
        QString country;
        std::vector<Locality> localities;
        QString stateName;
        QString stateCode;
        std::map<QString, int> kreisRows; // Kreis key → rows of the code in that Kreis
    };

    bool addRow(QByteArrayView line);
    QString nameOf(const CodeRows &rows) const;

    std::map<QString, CodeRows> m_codes; // ordered: the output follows the code order
    // Rows per country and municipality ("CH\tLugano"), for placeName().
    std::map<QString, int> m_municipalityRows;
    // Rows per Kreis key and name, for the Kreis file's names.
    std::map<QString, std::map<QString, int>> m_kreisNames;
    int m_skippedRows = 0;
};
