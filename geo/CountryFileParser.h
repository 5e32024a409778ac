#pragma once

#include <array>
#include <functional>

#include <QByteArrayView>
#include <QString>

// Cuts the bytes of a country file into records (code, latitude, longitude, place name, region)
// as they stream in, keeping only what the current line needs: columns 3 (place name),
// 4 (latitude), 5 (longitude), 6 (state or canton) and 7 (codes, comma-separated). Lines end at LF;
// every CR is dropped (so CR LF ends a line too and a lone CR vanishes); 0x1A ends the file. Texts
// are handed out as raw bytes, cut at their first NUL. Bounds against garbage: columns past 99 and
// codes past the 100th of a line are ignored, and a text longer than maxTextBytes is garbage (a
// line with such a latitude or longitude gives no records, such a code is skipped, such a name or
// region is handed out empty), so memory stays fixed however long a line is.
class CountryFileParser
{
public:
    static constexpr int maxColumns = 100;
    static constexpr int maxCodes = 100;
    static constexpr int maxTextBytes = 255;

    // One code of a line. Name and region may be empty; code, lat and lon never are.
    struct Record
    {
        QByteArrayView code;
        QByteArrayView lat;
        QByteArrayView lon;
        QByteArrayView name;
        QByteArrayView region;
    };
    // Gets each record in file order; returning false stops the load.
    using RecordSink = std::function<bool(const Record &record)>;

    // WholeLines takes a whole line sixteen bytes at a time where it can, which the reload target
    // needs; ByteByByte is its plain twin, which the tests hold it to.
    enum class LineScan { WholeLines, ByteByByte };

    explicit CountryFileParser(RecordSink sink, LineScan lineScan = LineScan::WholeLines);

    // Takes the next block of the file; false once the file has ended (0x1A) or the sink stopped.
    bool feed(QByteArrayView block);
    // End of the input: the last line needs no line end.
    void finish();

private:
    // One column's text, capped in size and cut at its first NUL.
    class Text
    {
    public:
        // Takes a stretch of the column's bytes; CR bytes are dropped.
        void append(const char *begin, const char *end);
        void clear();
        bool isUsable() const { return m_length > 0 && !m_overlong; }
        // The text, or nothing when it is unusable.
        QByteArrayView usableView() const { return isUsable() ? view() : QByteArrayView(); }
        QByteArrayView view() const { return QByteArrayView(m_bytes.data(), m_length); }

    private:
        std::array<char, maxTextBytes> m_bytes{};
        int m_length = 0;
        bool m_cut = false;
        bool m_overlong = false;
    };

    // Byte by byte, for any stretch of the file.
    void scan(const char *p, const char *end);
    // One whole line at column 0 (`end` is its LF, `blockEnd` the end of the bytes at hand);
    // false, with nothing done, when the line holds NUL, CR or 0x1A for scan() to deal with.
    bool takeLine(const char *begin, const char *end, const char *blockEnd);
    void endCode();
    void endLine();

    RecordSink m_sink;
    Text m_name;
    Text m_lat;
    Text m_lon;
    Text m_region;
    Text m_code;
    int m_column = 0;
    int m_codeNumber = 0;
    bool m_ended = false;
    bool m_wholeLines;
};

// Streams a country file through a parser that hands each record to `sink`. A file that cannot be
// opened gives no records; a read error ends the input like the end of the file.
void parseCountryFile(const QString &path, CountryFileParser::RecordSink sink);
