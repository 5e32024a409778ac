#include "geo/CountryFileParser.h"

#include <utility>

namespace {

constexpr char tab = '\t';
constexpr char lineFeed = '\n';
constexpr char carriageReturn = '\r';
constexpr char endOfFile = 0x1A;

// Bytes that matter inside a column the reader ignores.
constexpr std::array<bool, 256> makeBreakTable()
{
    std::array<bool, 256> table{};
    table[static_cast<unsigned char>(tab)] = true;
    table[static_cast<unsigned char>(lineFeed)] = true;
    table[static_cast<unsigned char>(endOfFile)] = true;
    return table;
}

constexpr std::array<bool, 256> breaksIgnoredColumn = makeBreakTable();

} // namespace

void CountryFileParser::Text::append(char byte)
{
    if (m_cut || m_overlong)
        return;
    if (byte == '\0')
        m_cut = true;
    else if (m_length == maxTextBytes)
        m_overlong = true;
    else
        m_bytes[static_cast<std::size_t>(m_length++)] = byte;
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
        if (!isKeptColumn()) {
            // Most of a line lies in columns nobody reads: skip them quickly.
            while (p < end && !breaksIgnoredColumn[static_cast<unsigned char>(*p)])
                ++p;
            if (p == end)
                break;
        }
        takeByte(*p++);
    }
    return !m_ended;
}

void CountryFileParser::finish()
{
    if (!m_ended)
        endLine();
    m_ended = true;
}

void CountryFileParser::takeByte(char byte)
{
    switch (byte) {
    case endOfFile:
        finish();
        return;
    case carriageReturn:
        return;
    case lineFeed:
        endLine();
        return;
    case tab:
        endColumn();
        return;
    default:
        break;
    }
    if (m_column == 4) {
        m_lat.append(byte);
    } else if (m_column == 5) {
        m_lon.append(byte);
    } else if (m_column == 7) {
        if (byte == ',')
            endCode();
        else if (m_codeNumber < maxCodes)
            m_code.append(byte);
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
