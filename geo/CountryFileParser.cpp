#include "geo/CountryFileParser.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <memory>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <QFile>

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

constexpr std::size_t chunkBytes = 16;

// Bit i stands for byte i of a chunk: `tabs` for TABs, `unusual` for NUL, CR and the end-of-file
// byte (and the other control bytes below it, which just take the careful path too).
struct ChunkMarks
{
    unsigned tabs;
    unsigned unusual;
};

// Marks the chunk at `p`; bytes at or past `blockEnd` are never read and come out unmarked.
ChunkMarks markChunk(const char *p, const char *blockEnd)
{
    std::array<char, chunkBytes> padded{};
    if (blockEnd - p < static_cast<std::ptrdiff_t>(chunkBytes)) {
        std::memcpy(padded.data(), p, static_cast<std::size_t>(blockEnd - p));
        p = padded.data();
    }
#if defined(__SSE2__)
    // Sixteen bytes per step and no branch per byte: column ends are too irregular to predict.
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i isTab = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(tab));
    const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(endOfFile)), bytes);
    return {static_cast<unsigned>(_mm_movemask_epi8(isTab)),
            static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(isTab, low)))};
#else
    ChunkMarks marks{0, 0};
    for (std::size_t i = 0; i < chunkBytes; ++i) {
        const auto byte = static_cast<unsigned char>(p[i]);
        const bool isTab = byte == static_cast<unsigned char>(tab);
        marks.tabs |= static_cast<unsigned>(isTab) << i;
        marks.unusual |= static_cast<unsigned>(!isTab && byte <= endOfFile) << i;
    }
    return marks;
#endif
}

// A text free of NUL and CR: usable when neither empty nor overlong.
bool usable(QByteArrayView text)
{
    return !text.isEmpty() && text.size() <= CountryFileParser::maxTextBytes;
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

CountryFileParser::CountryFileParser(RecordSink sink, LineScan lineScan)
    : m_sink(std::move(sink)), m_wholeLines(lineScan == LineScan::WholeLines)
{
}

bool CountryFileParser::feed(QByteArrayView block)
{
    const char *p = block.data();
    const char *const end = p + block.size();
    while (p < end && !m_ended) {
        const auto *lineFeedAt = static_cast<const char *>(std::memchr(p, lineFeed, end - p));
        const char *const next = lineFeedAt ? lineFeedAt + 1 : end;
        // At column 0 nothing of the line is kept yet (a column 0 begun in the previous block
        // changes nothing), so a whole line ahead can be taken at once.
        if (!m_wholeLines || !lineFeedAt || m_column != 0 || !takeLine(p, lineFeedAt, end))
            scan(p, next);
        p = next;
    }
    return !m_ended;
}

void CountryFileParser::scan(const char *p, const char *end)
{
    while (p < end && !m_ended) {
        const bool inCodes = m_column == 7;
        const char *const stop = findBreak(p, end, inCodes ? codeBreaks : columnBreaks);
        if (m_column == 3)
            m_name.append(p, stop);
        else if (m_column == 4)
            m_lat.append(p, stop);
        else if (m_column == 5)
            m_lon.append(p, stop);
        else if (m_column == 6)
            m_region.append(p, stop);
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
}

void CountryFileParser::finish()
{
    if (!m_ended)
        endLine();
    m_ended = true;
}

void CountryFileParser::endCode()
{
    // Columns 3 to 6 are complete once column 7 is reached.
    if (m_codeNumber < maxCodes && m_code.isUsable() && m_lat.isUsable() && m_lon.isUsable()) {
        if (!m_sink({m_code.view(), m_lat.view(), m_lon.view(), m_name.usableView(),
                     m_region.usableView()}))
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
    m_name.clear();
    m_lat.clear();
    m_lon.clear();
    m_region.clear();
    m_code.clear();
    m_column = 0;
    m_codeNumber = 0;
}

bool CountryFileParser::takeLine(const char *begin, const char *end, const char *blockEnd)
{
    // CR LF: the CR is dropped like any CR, and at the line's end that is just a shorter line.
    if (end > begin && end[-1] == carriageReturn)
        --end;
    // Where each of the first eight TABs stands.
    std::array<const char *, 8> tabs{};
    std::size_t found = 0;
    for (const char *chunk = begin; chunk < end; chunk += chunkBytes) {
        const auto inLine = static_cast<std::size_t>(end - chunk);
        const unsigned valid = inLine >= chunkBytes ? ~0u : (1u << inLine) - 1;
        const ChunkMarks marks = markChunk(chunk, blockEnd);
        if ((marks.unusual & valid) != 0)
            return false;
        for (unsigned bits = marks.tabs & valid; bits != 0 && found < tabs.size(); bits &= bits - 1)
            tabs[found++] = chunk + std::countr_zero(bits);
    }
    if (found < 7)
        return true;
    const QByteArrayView lat(tabs[3] + 1, tabs[4]);
    const QByteArrayView lon(tabs[4] + 1, tabs[5]);
    if (!usable(lat) || !usable(lon))
        return true;
    const auto optional = [](QByteArrayView text) {
        return usable(text) ? text : QByteArrayView();
    };
    const QByteArrayView name = optional(QByteArrayView(tabs[2] + 1, tabs[3]));
    const QByteArrayView region = optional(QByteArrayView(tabs[5] + 1, tabs[6]));
    const char *code = tabs[6] + 1;
    const char *const codesEnd = found == 8 ? tabs[7] : end;
    for (int number = 0; number < maxCodes; ++number) {
        const auto *comma =
            static_cast<const char *>(std::memchr(code, codeSeparator, codesEnd - code));
        const char *const codeEnd = comma ? comma : codesEnd;
        const QByteArrayView text(code, codeEnd);
        if (usable(text) && !m_sink({text, lat, lon, name, region})) {
            m_ended = true;
            return true;
        }
        if (!comma)
            break;
        code = comma + 1;
    }
    return true;
}

void parseCountryFile(const QString &path, CountryFileParser::RecordSink sink)
{
    constexpr qint64 readBlockBytes = 64 * 1024;
    QFile file(path);
    // Reads go straight into one buffer; Qt's own would only copy them once more.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return;
    CountryFileParser parser(std::move(sink));
    const auto buffer = std::make_unique_for_overwrite<char[]>(readBlockBytes);
    for (;;) {
        const qint64 got = file.read(buffer.get(), readBlockBytes);
        if (got <= 0 || !parser.feed(QByteArrayView(buffer.get(), got)))
            break;
    }
    parser.finish();
}
