#include "geo/CountryFileParser.h"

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

// Columns are short, so a plain table walk beats anything cleverer here.
[[gnu::always_inline]] inline const char *findBreak(const char *p, const char *end,
                                                    const std::array<bool, 256> &breaks)
{
    while (p < end && !breaks[static_cast<unsigned char>(*p)])
        ++p;
    return p;
}

} // namespace

[[gnu::always_inline]] inline void CountryFileParser::Text::append(const char *begin,
                                                                   const char *end)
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
        const bool inCodes = m_column == 7;
        const char *const stop = findBreak(p, end, inCodes ? codeBreaks : columnBreaks);
        if (m_column == 4)
            m_lat.append(p, stop);
        else if (m_column == 5)
            m_lon.append(p, stop);
        else if (inCodes && m_codeNumber < maxCodes)
            m_code.append(p, stop);
        if (stop == end)
            break;
        p = stop + 1;
        switch (*stop) {
        case tab:
            if (inCodes)
                endCode();
            // Saturates: everything from column maxColumns on is ignored alike.
            if (m_column < maxColumns)
                ++m_column;
            break;
        case lineFeed:
            endLine();
            break;
        case endOfFile:
            finish();
            break;
        default:
            endCode();
            break;
        }
    }
    return !m_ended;
}

void CountryFileParser::finish()
{
    if (!m_ended)
        endLine();
    m_ended = true;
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
