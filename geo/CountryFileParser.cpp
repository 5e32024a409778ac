#include "geo/CountryFileParser.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace {

constexpr char tab = '\t';
constexpr char lineFeed = '\n';
constexpr char carriageReturn = '\r';
constexpr char endOfFile = 0x1A;
constexpr char codeSeparator = ',';

// Bytes that end a stretch of text: a column ends at the first three, a code also at a comma.
constexpr std::array<bool, 256> makeBreakTable(bool commaBreaks)
{
    std::array<bool, 256> table{};
    table[static_cast<unsigned char>(tab)] = true;
    table[static_cast<unsigned char>(lineFeed)] = true;
    table[static_cast<unsigned char>(endOfFile)] = true;
    table[static_cast<unsigned char>(codeSeparator)] = commaBreaks;
    return table;
}

constexpr std::array<bool, 256> columnBreaks = makeBreakTable(false);
constexpr std::array<bool, 256> codeBreaks = makeBreakTable(true);

// True when one of the eight bytes of `word` lies below `limit` (limit at most 128).
constexpr bool hasByteBelow(std::uint64_t word, std::uint64_t limit)
{
    constexpr std::uint64_t ones = ~std::uint64_t(0) / 255;
    return ((word - ones * limit) & ~word & (ones * 128)) != 0;
}

// Every break byte lies at or below ',', so eight bytes above it are skipped at once.
const char *findBreak(const char *p, const char *end, const std::array<bool, 256> &breaks)
{
    constexpr std::uint64_t aboveBreaks = static_cast<unsigned char>(codeSeparator) + 1;
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        if (hasByteBelow(word, aboveBreaks)) {
            for (const char *const stop = p + 8; p < stop; ++p) {
                if (breaks[static_cast<unsigned char>(*p)])
                    return p;
            }
        } else {
            p += 8;
        }
    }
    while (p < end && !breaks[static_cast<unsigned char>(*p)])
        ++p;
    return p;
}

} // namespace

void CountryFileParser::Text::append(const char *begin, const char *end)
{
    if (m_cut || m_overlong)
        return;
    for (const char *p = begin; p < end; ++p) {
        const char byte = *p;
        // Only NUL and CR need a second look; both lie at or below CR.
        if (static_cast<unsigned char>(byte) <= static_cast<unsigned char>(carriageReturn)) {
            // A CR anywhere is dropped: the line goes on (CR LF ends at the LF).
            if (byte == carriageReturn)
                continue;
            if (byte == '\0') {
                m_cut = true;
                return;
            }
        }
        if (m_length == maxTextBytes) {
            m_overlong = true;
            return;
        }
        m_bytes[static_cast<std::size_t>(m_length++)] = byte;
    }
}

void CountryFileParser::Text::clear()
{
    m_length = 0;
    m_cut = false;
    m_overlong = false;
}

CountryFileParser::CountryFileParser(RecordSink sink) : m_sink(std::move(sink))
{
}

bool CountryFileParser::feed(QByteArrayView block)
{
    const char *p = block.data();
    const char *const end = p + block.size();
    while (p < end && !m_ended) {
        const char *stop = findBreak(p, end, m_column == 7 ? codeBreaks : columnBreaks);
        if (Text *text = currentText())
            text->append(p, stop);
        if (stop == end)
            break;
        takeBreak(*stop);
        p = stop + 1;
    }
    return !m_ended;
}

void CountryFileParser::finish()
{
    if (!m_ended)
        endLine();
    m_ended = true;
}

CountryFileParser::Text *CountryFileParser::currentText()
{
    switch (m_column) {
    case 4:
        return &m_lat;
    case 5:
        return &m_lon;
    case 7:
        return m_codeNumber < maxCodes ? &m_code : nullptr;
    default:
        return nullptr;
    }
}

void CountryFileParser::takeBreak(char byte)
{
    switch (byte) {
    case endOfFile:
        finish();
        break;
    case lineFeed:
        endLine();
        break;
    case tab:
        endColumn();
        break;
    default:
        endCode();
        break;
    }
}

void CountryFileParser::endColumn()
{
    if (m_column == 7)
        endCode();
    // Saturates: everything from column maxColumns on is ignored alike.
    if (m_column < maxColumns)
        ++m_column;
}

void CountryFileParser::endCode()
{
    // Columns 4 and 5 are complete once column 7 is reached.
    if (m_codeNumber < maxCodes && m_code.isUsable() && m_lat.isUsable() && m_lon.isUsable()) {
        if (!m_sink(m_code.view(), m_lat.view(), m_lon.view()))
            m_ended = true;
    }
    m_code.clear();
    if (m_codeNumber < maxCodes)
        ++m_codeNumber;
}

void CountryFileParser::endLine()
{
    if (m_column == 7)
        endCode();
    m_lat.clear();
    m_lon.clear();
    m_code.clear();
    m_column = 0;
    m_codeNumber = 0;
}
