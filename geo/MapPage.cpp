#include "geo/MapPage.h"

#include <charconv>
#include <string>
#include <string_view>

#include <QFile>
#include <QRegularExpression>

namespace {

// The page's head, lines 1 to 24, and 26 to 34; line 25 is the script address.
constexpr const char *const headBeforeScript[] = {
    "<!DOCTYPE html>",
    "<html>",
    "  <head>",
    "    <meta name=\"viewport\" content=\"initial-scale=1.0, user-scalable=no\">",
    "    <meta charset=\"utf-8\">",
    "    <title>Brivola</title>",
    "    <style>",
    "   .labels {",
    "     color: red;",
    "     background-color: white;",
    "     font-family: \"Lucida Grande\", \"Arial\", sans-serif;",
    "     font-size: 10px;",
    "     font-weight: bold;",
    "     text-align: center;",
    "     width: 40px;",
    "     border: 2px solid black;",
    "     white-space: nowrap;",
    "   }",
    "      html, body, #map_canvas {",
    "        margin: 0;",
    "        padding: 0;",
    "        height: 100%;",
    "      }",
    "    </style>",
};
constexpr const char *const headAfterScript[] = {
    "    <script type=\"text/javascript\" src=\"markerwithlabel.js\"></script>",
    "    <script>",
    "      var map;",
    "      function initialize() {",
    "        var mapOptions = {",
    "          zoom: 9,",
    "          mapTypeId: google.maps.MapTypeId.ROADMAP",
    "        }",
    "        map = new google.maps.Map(document.getElementById('map_canvas'), mapOptions);",
};
constexpr const char *const tail[] = {
    "      }",
    "    </script>",
    "  </head>",
    "  <body onload=\"initialize()\">",
    "    <div id=\"map_canvas\" style=\"height:90%;top:30px\"></div>",
    "  </body>",
    "</html>",
};

void appendUtf8(std::string &page, QStringView text)
{
    const QByteArray bytes = text.toUtf8();
    page.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// A literal's length is known without counting.
template <std::size_t N> void append(std::string &page, const char (&text)[N])
{
    page.append(text, N - 1);
}

void append(std::string &page, const char *text)
{
    page.append(text);
}

void append(std::string &page, const QByteArray &bytes)
{
    page.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void append(std::string &page, std::string_view text)
{
    page.append(text);
}

// Appends a table text as UTF-8; with `escape`, as it must stand inside a double-quoted script
// string: HTML references for & < > " ', so that the map shows the text and runs nothing of it,
// then a backslash, CR and LF escaped for the script. Runs of ASCII are written byte by byte,
// everything else through Qt's encoder: the page for a long day's table has to be written at
// once (the map page target).
void appendText(std::string &page, QStringView text, bool escape)
{
    qsizetype run = 0; // start of the units not yet written that are not ASCII
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit >= 0x80)
            continue;
        if (run < i)
            appendUtf8(page, text.sliced(run, i - run));
        run = i + 1;
        const char byte = static_cast<char>(unit);
        if (!escape) {
            page.push_back(byte);
            continue;
        }
        switch (byte) {
        case '&':
            page.append("&amp;");
            break;
        case '<':
            page.append("&lt;");
            break;
        case '>':
            page.append("&gt;");
            break;
        case '"':
            page.append("&quot;");
            break;
        case '\'':
            page.append("&#39;");
            break;
        case '\\':
            page.append("\\\\");
            break;
        case '\r':
            page.append("\\r");
            break;
        case '\n':
            page.append("\\n");
            break;
        default:
            page.push_back(byte);
        }
    }
    if (run < text.size())
        appendUtf8(page, text.sliced(run));
}

// Appends one line: its pieces and CR LF.
template <typename... Pieces> void addLine(std::string &page, const Pieces &...pieces)
{
    (append(page, pieces), ...);
    page.append("\r\n", 2);
}

template <std::size_t N> void addLines(std::string &page, const char *const (&lines)[N])
{
    for (const char *line : lines)
        addLine(page, line);
}

// Marker lines M1 to M16 of row i; M2 only for the first marker.
void addMarker(std::string &page, const TallyRow &row, int i, bool centres)
{
    char digits[16];
    const std::string_view n(
        digits,
        static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, i).ptr - digits));
    append(page, "            var myLatlng = new google.maps.LatLng(");
    appendText(page, row.Lat, false);
    append(page, ", ");
    appendText(page, row.Lon, false);
    addLine(page, " )");
    if (centres)
        addLine(page, "            map.setCenter(myLatlng);");
    addLine(page, "     var marker", n, " = new MarkerWithLabel({");
    addLine(page, "                map: map,");
    addLine(page, "                position: myLatlng,");
    addLine(page, "       draggable: false,");
    addLine(page, "       raiseOnDrag: false,");
    append(page, "       labelContent: \"");
    appendText(page, row.Anzahl, true);
    addLine(page, "\",");
    addLine(page, "       labelAnchor: new google.maps.Point(22, 0),");
    addLine(page, "       labelClass: \"labels\",");
    addLine(page, "       labelStyle: {opacity: 0.75}");
    addLine(page, "     });");
    addLine(page, "     var iw", n, " = new google.maps.InfoWindow({");
    // The information text: PLZ - Anzahl x - Prozent %; the joints need no escapes.
    append(page, "       content: \"");
    appendText(page, row.PLZ, true);
    append(page, " - ");
    appendText(page, row.Anzahl, true);
    append(page, " x - ");
    appendText(page, row.Prozent, true);
    addLine(page, " %\"");
    addLine(page, "     });");
    addLine(page, "     google.maps.event.addListener(marker", n, ", \"click\", function (e) { iw",
            n, ".open(map, this); });");
}

} // namespace

bool isPlainMapKey(QStringView key)
{
    static const QRegularExpression plainKey(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return plainKey.match(key).hasMatch();
}

QString mapScriptAddress(const MapSettings &settings)
{
    static const QRegularExpression plainHost(QStringLiteral("^[A-Za-z0-9.-]+(:[0-9]+)?$"));
    const QString host = plainHost.match(settings.host).hasMatch()
                             ? settings.host
                             : QString::fromUtf16(MapSettings::defaultHost);
    QString address = u"https://" + host + u"/maps/api/js?sensor=false&region=DE";
    if (isPlainMapKey(settings.apiKey))
        address += u"&key=" + settings.apiKey;
    return address;
}

bool isDecimalNumber(QStringView text)
{
    const char16_t *p = text.utf16();
    const char16_t *end = p + text.size();
    // Only blanks count as blanks here, not other white space.
    while (p < end && *p == u' ')
        ++p;
    while (end > p && end[-1] == u' ')
        --end;
    if (p < end && (*p == u'+' || *p == u'-'))
        ++p;
    int digits = 0;
    int points = 0;
    for (; p < end; ++p) {
        if (*p >= u'0' && *p <= u'9')
            ++digits;
        else if (*p != u'.' || ++points > 1)
            return false;
    }
    return digits > 0;
}

void mapPage(const std::vector<TallyRow> &rows, const MapSettings &settings, std::string &page)
{
    page.clear();
    // About 850 bytes a marker.
    page.reserve(4096 + 900 * rows.size());
    addLines(page, headBeforeScript);
    addLine(page, "    <script src=\"", mapScriptAddress(settings).toUtf8(), "\"></script>");
    addLines(page, headAfterScript);
    bool centred = false;
    constexpr std::size_t prefetchDistance = 8;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i + prefetchDistance < rows.size())
            prefetchTexts(rows[i + prefetchDistance]);
        const TallyRow &row = rows[i];
        if (!isDecimalNumber(row.Lat) || !isDecimalNumber(row.Lon))
            continue;
        addMarker(page, row, static_cast<int>(i), !centred);
        centred = true;
    }
    addLines(page, tail);
}

QByteArray mapPage(const std::vector<TallyRow> &rows, const MapSettings &settings)
{
    std::string page;
    mapPage(rows, settings, page);
    return QByteArray(page.data(), static_cast<qsizetype>(page.size()));
}

void kopie(const QString &source, const QString &dest)
{
    QFile from(source);
    if (!from.open(QIODevice::ReadOnly))
        return;
    QFile to(dest);
    if (!to.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    char block[4096];
    for (;;) {
        const qint64 got = from.read(block, sizeof block);
        if (got <= 0 || to.write(block, got) != got)
            return;
    }
}
