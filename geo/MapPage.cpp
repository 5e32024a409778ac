#include "geo/MapPage.h"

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

// Appends one line: its pieces (ASCII literals, or text already in UTF-8) and CR LF.
template <typename... Pieces>
void addLine(QByteArray &page, const Pieces &...pieces)
{
    (page.append(pieces), ...);
    page.append("\r\n");
}

template <std::size_t N>
void addLines(QByteArray &page, const char *const (&lines)[N])
{
    for (const char *line : lines)
        addLine(page, line);
}

// Marker lines M1 to M16 of row i; M2 only for the first marker.
void addMarker(QByteArray &page, const TallyRow &row, int i, bool centres)
{
    const QByteArray n = QByteArray::number(i);
    addLine(page, "            var myLatlng = new google.maps.LatLng(", row.Lat.toUtf8(), ", ",
            row.Lon.toUtf8(), " )");
    if (centres)
        addLine(page, "            map.setCenter(myLatlng);");
    addLine(page, "     var marker", n, " = new MarkerWithLabel({");
    addLine(page, "                map: map,");
    addLine(page, "                position: myLatlng,");
    addLine(page, "       draggable: false,");
    addLine(page, "       raiseOnDrag: false,");
    addLine(page, "       labelContent: \"", pageText(row.Anzahl).toUtf8(), "\",");
    addLine(page, "       labelAnchor: new google.maps.Point(22, 0),");
    addLine(page, "       labelClass: \"labels\",");
    addLine(page, "       labelStyle: {opacity: 0.75}");
    addLine(page, "     });");
    addLine(page, "     var iw", n, " = new google.maps.InfoWindow({");
    const QString information = row.PLZ + u" - " + row.Anzahl + u" x - " + row.Prozent + u" %";
    addLine(page, "       content: \"", pageText(information).toUtf8(), "\"");
    addLine(page, "     });");
    addLine(page, "     google.maps.event.addListener(marker", n,
            ", \"click\", function (e) { iw", n, ".open(map, this); });");
}

} // namespace

QString mapScriptAddress(const MapSettings &settings)
{
    static const QRegularExpression plainHost(QStringLiteral("^[A-Za-z0-9.-]+(:[0-9]+)?$"));
    static const QRegularExpression plainKey(QStringLiteral("^[A-Za-z0-9_-]+$"));
    const QString host = plainHost.match(settings.host).hasMatch()
                             ? settings.host
                             : QString::fromUtf16(MapSettings::defaultHost);
    QString address = u"https://" + host + u"/maps/api/js?sensor=false&region=DE";
    if (plainKey.match(settings.apiKey).hasMatch())
        address += u"&key=" + settings.apiKey;
    return address;
}

bool isDecimalNumber(QStringView text)
{
    // Only blanks count as blanks here, not other white space.
    while (!text.isEmpty() && text.front() == u' ')
        text = text.sliced(1);
    while (!text.isEmpty() && text.back() == u' ')
        text.chop(1);
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    int digits = 0;
    int points = 0;
    for (; i < text.size(); ++i) {
        if (text[i] >= u'0' && text[i] <= u'9')
            ++digits;
        else if (text[i] == u'.' && ++points == 1)
            continue;
        else
            return false;
    }
    return digits > 0;
}

QString pageText(QStringView text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            escaped += u"&amp;";
            break;
        case u'<':
            escaped += u"&lt;";
            break;
        case u'>':
            escaped += u"&gt;";
            break;
        case u'"':
            escaped += u"&quot;";
            break;
        case u'\'':
            escaped += u"&#39;";
            break;
        case u'\\':
            escaped += u"\\\\";
            break;
        case u'\r':
            escaped += u"\\r";
            break;
        case u'\n':
            escaped += u"\\n";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

QByteArray mapPage(const std::vector<TallyRow> &rows, const MapSettings &settings)
{
    QByteArray page;
    addLines(page, headBeforeScript);
    addLine(page, "    <script src=\"", mapScriptAddress(settings).toUtf8(), "\"></script>");
    addLines(page, headAfterScript);
    bool centred = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TallyRow &row = rows[i];
        if (!isDecimalNumber(row.Lat) || !isDecimalNumber(row.Lon))
            continue;
        addMarker(page, row, static_cast<int>(i), !centred);
        centred = true;
    }
    addLines(page, tail);
    return page;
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
