#pragma once

#include <map>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Turns GeoNames postal-code extracts into one country file.
//
// An extract is UTF-8, tab-separated, without a header line; the columns used are 1 postal code,
// 2 place name, 3 state name, 4 state code, 9 latitude and 10 longitude. A country file has one
// line per place, with the tab-separated columns
//
//   0 id | 1 state code | 2 ASCII name | 3 name | 4 lat | 5 lon | 6 state name | 7 codes
//
// where a place is one coordinate pair (the mean of a code's rows, four decimals) and column 7
// lists, comma-joined, every code that lies there.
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

    // The place name in plain ASCII: umlauts spelt out (ä → ae, ß → ss), other accents dropped,
    // anything else outside ASCII as '?'.
    static QString asciiName(QStringView name);

    // Degrees with four decimals and a decimal point, whatever the locale; never "-0.0000".
    static QString coordinateText(double degrees);

private:
    // One postal code: the sums for its mean, and the names of its first row.
    struct CodeRows
    {
        double latitudeSum = 0;
        double longitudeSum = 0;
        int rowCount = 0;
        QString placeName;
        QString stateName;
        QString stateCode;
    };

    bool addRow(QByteArrayView line);

    std::map<QString, CodeRows> m_codes; // ordered: the output follows the code order
    int m_skippedRows = 0;
};
