/*
 * Builds the Google map page as UTF-8 bytes in a std::string, ending every line in CR LF. mapPage
 * writes the fixed head, then the script tag from mapScriptAddress, then the rest of the head.
 * After that come one marker block per row that has decimal coordinates, and finally the fixed
 * tail. The marker blocks are placed inside initialize(), which the head opens and the tail
 * closes. Table texts go through appendHtmlText in script-escape mode. The append overloads let
 * addLine take literals, C strings, QByteArray and string_view pieces alike.
 */
#include "geo/MapPage.h"

#include <charconv>
#include <string>
#include <string_view>

#include <QFile>
#include <QRegularExpression>

#include "geo/Coordinates.h"
#include "geo/HtmlText.h"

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

// A literal's length is known without counting.
template <std::size_t N> void append(std::string &page, const char (&text)[N])
{
    // N - 1 leaves out the literal's terminating NUL.
    page.append(text, N - 1);
}

void append(std::string &page, const char *text)
{
    // This overload serves the const char* entries of the line tables, which are pointers rather
    // than arrays, so their length is counted.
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

// A table text inside a double-quoted script string whose content the map shows as HTML: the
// HTML references keep it text, the script escapes keep the string whole.
void appendScriptText(std::string &page, QStringView text)
{
    appendHtmlText(page, text, LineBreaks::AsScriptEscapes);
}

// Appends one line: its pieces and CR LF.
template <typename... Pieces> void addLine(std::string &page, const Pieces &...pieces)
{
    (append(page, pieces), ...);
    // The pieces are appended in order by the fold expression before the line end.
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
    // Sixteen chars hold any int. to_chars writes no terminator, so the view ends where it
    // stopped: for row 42 the view is "42", which gives marker42 and iw42.
    char digits[16];
    const std::string_view n(
        digits,
        static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, i).ptr - digits));
    append(page, "            var myLatlng = new google.maps.LatLng(");
    // The coordinates are copied without escaping; mapPage has already let only decimal numbers
    // through.
    appendUtf8(page, row.Lat);
    append(page, ", ");
    appendUtf8(page, row.Lon);
    addLine(page, " )");
    if (centres)
        addLine(page, "            map.setCenter(myLatlng);");
    addLine(page, "     var marker", n, " = new MarkerWithLabel({");
    addLine(page, "                map: map,");
    addLine(page, "                position: myLatlng,");
    addLine(page, "       draggable: false,");
    addLine(page, "       raiseOnDrag: false,");
    append(page, "       labelContent: \"");
    // The count is placed inside a double-quoted string whose content the library shows as HTML,
    // which is why script escapes are used.
    appendScriptText(page, row.Anzahl);
    addLine(page, "\",");
    addLine(page, "       labelAnchor: new google.maps.Point(22, 0),");
    addLine(page, "       labelClass: \"labels\",");
    addLine(page, "       labelStyle: {opacity: 0.75}");
    addLine(page, "     });");
    addLine(page, "     var iw", n, " = new google.maps.InfoWindow({");
    // The information text: PLZ - Anzahl x - Prozent %; the joints need no escapes.
    append(page, "       content: \"");
    appendScriptText(page, row.PLZ);
    append(page, " - ");
    appendScriptText(page, row.Anzahl);
    append(page, " x - ");
    appendScriptText(page, row.Prozent);
    addLine(page, " %\"");
    addLine(page, "     });");
    addLine(page, "     google.maps.event.addListener(marker", n, ", \"click\", function (e) { iw",
            n, ".open(map, this); });");
}

} // namespace

bool isPlainMapKey(QStringView key)
{
    static const QRegularExpression plainKey(QStringLiteral("^[A-Za-z0-9_-]+$"));
    // The pattern is anchored and needs at least one character, so an empty key is not plain.
    return plainKey.match(key).hasMatch();
}

QString mapScriptAddress(const MapSettings &settings)
{
    static const QRegularExpression plainHost(QStringLiteral("^[A-Za-z0-9.-]+(:[0-9]+)?$"));
    // A host such as "localhost:8080" is kept; one that is empty, or that holds "/" or "?", falls
    // back to the default.
    const QString host = plainHost.match(settings.host).hasMatch()
                             ? settings.host
                             : QString::fromUtf16(MapSettings::defaultHost);
    QString address = u"https://" + host + u"/maps/api/js?sensor=false&region=DE";
    if (isPlainMapKey(settings.apiKey))
        address += u"&key=" + settings.apiKey;
    return address;
}

void mapPage(const std::vector<TallyRow> &rows, const MapSettings &settings, std::string &page)
{
    // clear keeps the capacity from earlier pages, so the reserve below usually costs nothing.
    page.clear();
    // About 850 bytes a marker.
    page.reserve(4096 + 900 * rows.size());
    addLines(page, headBeforeScript);
    addLine(page, "    <script src=\"", mapScriptAddress(settings).toUtf8(), "\"></script>");
    addLines(page, headAfterScript);
    bool centred = false;
    constexpr std::size_t prefetchDistance = 8;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Rows eight ahead of the one being written are passed to prefetchTexts.
        if (i + prefetchDistance < rows.size())
            prefetchTexts(rows[i + prefetchDistance]);
        const TallyRow &row = rows[i];
        // A row without decimal coordinates gets no marker and cannot centre the map; the next
        // valid row centres it instead.
        if (!isDecimalNumber(row.Lat) || !isDecimalNumber(row.Lon))
            continue;
        // Markers are numbered by row index, so skipped rows leave gaps, but the names stay
        // unique.
        addMarker(page, row, static_cast<int>(i), !centred);
        centred = true;
    }
    addLines(page, tail);
}

QByteArray mapPage(const std::vector<TallyRow> &rows, const MapSettings &settings)
{
    std::string page;
    mapPage(rows, settings, page);
    // The finished page is copied into the returned QByteArray.
    return QByteArray(page.data(), static_cast<qsizetype>(page.size()));
}

void kopie(const QString &source, const QString &dest)
{
    QFile from(source);
    // If the source cannot be opened, the destination is never touched.
    if (!from.open(QIODevice::ReadOnly))
        return;
    QFile to(dest);
    // Truncate empties the destination before any byte is read, so a later read failure leaves it
    // short.
    if (!to.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    char block[4096];
    for (;;) {
        const qint64 got = from.read(block, sizeof block);
        // The loop ends at end of file (0), at a read error (-1) or at a short write; both files
        // are closed when they go out of scope.
        if (got <= 0 || to.write(block, got) != got)
            return;
    }
}
