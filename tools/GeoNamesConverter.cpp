#include "tools/GeoNamesConverter.h"

#include <array>
#include <charconv>
#include <cmath>
#include <utility>
#include <vector>

#include <QStringList>

#include "util/Cp1252.h"
#include "util/TextLines.h"

namespace {

// Extract columns, counted from 0.
constexpr int countryColumn = 0;
constexpr int codeColumn = 1;
constexpr int placeColumn = 2;
constexpr int stateNameColumn = 3;
constexpr int stateCodeColumn = 4;
constexpr int municipalityColumn = 7;
constexpr int kreisKeyColumn = 8;
constexpr int latitudeColumn = 9;
constexpr int longitudeColumn = 10;

// One line of the country file.
struct PlaceLine
{
    QString latitude;
    QString longitude;
    QString placeName;
    QString stateName;
    QString stateCode;
    QStringList codes;
};

std::vector<QByteArrayView> splitAtTabs(QByteArrayView line)
{
    std::vector<QByteArrayView> columns;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == '\t') {
            columns.push_back(line.sliced(start, i - start));
            start = i + 1;
        }
    }
    return columns;
}

// The whole field must be a finite number within ±limit; from_chars ignores the locale.
bool parseDegrees(QByteArrayView field, double limit, double &degrees)
{
    const char *end = field.data() + field.size();
    const auto [stop, error] = std::from_chars(field.data(), end, degrees);
    return error == std::errc() && stop == end && std::isfinite(degrees) &&
           std::fabs(degrees) <= limit;
}

// Spelt-out forms of the letters that German writes without their dots in plain ASCII.
QStringView spelledOut(char16_t unit)
{
    switch (unit) {
    case u'ä':
        return u"ae";
    case u'ö':
        return u"oe";
    case u'ü':
        return u"ue";
    case u'Ä':
        return u"Ae";
    case u'Ö':
        return u"Oe";
    case u'Ü':
        return u"Ue";
    case u'ß':
        return u"ss";
    case u'\u1E9E':
        return u"SS";
    default:
        return {};
    }
}

// A letter with accents as its ASCII base letter, or '?' when it has none.
QChar withoutAccents(QChar character)
{
    const QString parts = QString(character).normalized(QString::NormalizationForm_D);
    for (qsizetype i = 1; i < parts.size(); ++i) {
        if (!parts[i].isMark())
            return u'?';
    }
    return parts[0].unicode() < 0x80 ? parts[0] : QChar(u'?');
}

// The text before a comma, without the blanks around it.
QString beforeComma(QStringView name)
{
    const qsizetype comma = name.indexOf(u',');
    return (comma < 0 ? name : name.first(comma)).trimmed().toString();
}

// The town that names a German Kreis: "Kreisfreie Stadt Dresden" and "Frankfurt am Main, Stadt"
// are Dresden and Frankfurt am Main.
QString kreisTown(QStringView kreis)
{
    for (const QStringView prefix : {QStringView(u"Kreisfreie Stadt "), QStringView(u"Stadtkreis "),
                                     QStringView(u"Landkreis "), QStringView(u"Kreis ")}) {
        if (kreis.startsWith(prefix)) {
            kreis = kreis.sliced(prefix.size());
            break;
        }
    }
    return beforeComma(kreis);
}

// A German locality's name without a district part after its town.
QString germanBase(const GeoNamesConverter::Locality &locality)
{
    const QString place = beforeComma(locality.place);
    const QString town = kreisTown(locality.municipality);
    return !town.isEmpty() && place.startsWith(town + u' ') ? town : place;
}

QString germanName(const std::vector<GeoNamesConverter::Locality> &localities)
{
    QString name = germanBase(localities.front());
    for (const auto &locality : localities) {
        const QString base = germanBase(locality);
        if (name.startsWith(base + u' '))
            name = base;
    }
    return name;
}

// The municipality of an Austrian or Swiss locality. Vienna's districts stand in admin name 3
// ("Gemeindebezirk Innere Stadt"); the place name then names the city before its comma.
QString municipalityOf(const GeoNamesConverter::Locality &locality)
{
    const QString &municipality = locality.municipality;
    return municipality.isEmpty() || municipality.startsWith(u"Gemeindebezirk ")
               ? beforeComma(locality.place)
               : municipality;
}

QString lineText(int id, const PlaceLine &line)
{
    return QString::number(id) % u'\t' % line.stateCode % u'\t' %
           GeoNamesConverter::asciiName(line.placeName) % u'\t' % line.placeName % u'\t' %
           line.latitude % u'\t' % line.longitude % u'\t' % line.stateName % u'\t' %
           line.codes.join(u',') % u'\n';
}

} // namespace

void GeoNamesConverter::addExtract(QByteArrayView utf8)
{
    forEachLine(utf8, [this](QByteArrayView line) {
        if (!addRow(line))
            ++m_skippedRows;
    });
}

bool GeoNamesConverter::addRow(QByteArrayView line)
{
    const std::vector<QByteArrayView> columns = splitAtTabs(line);
    if (columns.size() <= static_cast<std::size_t>(longitudeColumn))
        return false;
    const QString code = QString::fromUtf8(columns[codeColumn]);
    double latitude = 0;
    double longitude = 0;
    // A comma would split the code in the country file's code list.
    if (code.isEmpty() || code.contains(u',') ||
        !parseDegrees(columns[latitudeColumn], 90, latitude) ||
        !parseDegrees(columns[longitudeColumn], 180, longitude))
        return false;

    CodeRows &rows = m_codes[code];
    if (rows.rowCount == 0) {
        rows.country = QString::fromUtf8(columns[countryColumn]);
        rows.stateName = QString::fromUtf8(columns[stateNameColumn]);
        rows.stateCode = QString::fromUtf8(columns[stateCodeColumn]);
    }
    const Locality locality{QString::fromUtf8(columns[placeColumn]),
                            QString::fromUtf8(columns[municipalityColumn])};
    rows.localities.push_back(locality);
    ++m_municipalityRows[rows.country + u'\t' + municipalityOf(locality)];
    // In Germany admin name 3 and its code are the Kreis ("Landkreis Oberspreewald-Lausitz",
    // "12066").
    const QString kreisKey = QString::fromUtf8(columns[kreisKeyColumn]);
    if (rows.country == u"DE" && !kreisKey.isEmpty() && !locality.municipality.isEmpty()) {
        ++rows.kreisRows[kreisKey];
        ++m_kreisNames[kreisKey][locality.municipality];
    }
    rows.latitudeSum += latitude;
    rows.longitudeSum += longitude;
    ++rows.rowCount;
    return true;
}

QByteArray GeoNamesConverter::countryFile() const
{
    // Codes are visited in ascending order, so a line is opened by its smallest code, and the
    // lines come out in the order of their smallest codes.
    std::vector<PlaceLine> lines;
    std::map<std::pair<QString, QString>, std::size_t> openLineAt;
    for (const auto &[code, rows] : m_codes) {
        const QString latitude = coordinateText(rows.latitudeSum / rows.rowCount);
        const QString longitude = coordinateText(rows.longitudeSum / rows.rowCount);
        const auto open = openLineAt.find({latitude, longitude});
        if (open != openLineAt.end() && lines[open->second].codes.size() < maxCodesPerLine) {
            lines[open->second].codes.append(code);
            continue;
        }
        openLineAt[{latitude, longitude}] = lines.size();
        lines.push_back(
            {latitude, longitude, nameOf(rows), rows.stateName, rows.stateCode, QStringList{code}});
    }

    QString text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += lineText(static_cast<int>(i) + 1, lines[i]);
    return cp1252::encode(text);
}

QByteArray GeoNamesConverter::kreisFile() const
{
    // The first of the largest in an ordered map: ties go to the smallest key.
    const auto largest = [](const std::map<QString, int> &rows) {
        auto best = rows.begin();
        for (auto it = rows.begin(); it != rows.end(); ++it) {
            if (it->second > best->second)
                best = it;
        }
        return best->first;
    };
    QString text;
    for (const auto &[code, rows] : m_codes) {
        if (rows.kreisRows.empty())
            continue;
        const QString key = largest(rows.kreisRows);
        text += code % u'\t' % key % u'\t' % largest(m_kreisNames.at(key)) % u'\n';
    }
    return text.toUtf8();
}

QString GeoNamesConverter::nameOf(const CodeRows &rows) const
{
    return placeName(rows.country, rows.localities, [&](const QString &municipality) {
        const auto found = m_municipalityRows.find(rows.country + u'\t' + municipality);
        return found == m_municipalityRows.end() ? 0 : found->second;
    });
}

QString GeoNamesConverter::placeName(QStringView country, const std::vector<Locality> &localities,
                                     const std::function<int(const QString &)> &municipalityRows)
{
    if (localities.empty())
        return {};
    if (country == u"DE")
        return germanName(localities);
    // The locality that bears its municipality's name, of the largest municipality; one that
    // only begins with it ("Wil SG" in "Wil (SG)") when none bears it whole.
    QString best;
    std::pair<int, int> bestRank{0, -1}; // how whole the name is, the municipality's rows
    for (const Locality &locality : localities) {
        const QString place = beforeComma(locality.place);
        const QString municipality = municipalityOf(locality);
        const QString core = beforeComma(municipality.section(u'(', 0, 0));
        const int whole = place == municipality ? 2 : place.startsWith(core + u' ') ? 1 : 0;
        if (whole == 0)
            continue;
        if (const std::pair rank{whole, municipalityRows(municipality)}; rank > bestRank) {
            best = place;
            bestRank = rank;
        }
    }
    if (!best.isEmpty())
        return best;
    // Swiss place names are the post's localities: one that names a municipality of its own is
    // what residents write ("8010 Zürich", though its office lies in Schlieren).
    if (country != u"AT") {
        int bestRows = 0;
        for (const Locality &locality : localities) {
            const QString place = beforeComma(locality.place);
            if (const int rows = municipalityRows(place); rows > bestRows) {
                best = place;
                bestRows = rows;
            }
        }
        if (!best.isEmpty())
            return best;
    }
    // No locality bears it: the municipality most of them lie in, the first on a tie.
    std::map<QString, int> shares;
    int bestShare = 0;
    for (const Locality &locality : localities) {
        const QString municipality = municipalityOf(locality);
        if (const int share = ++shares[municipality]; share > bestShare) {
            best = municipality;
            bestShare = share;
        }
    }
    return best;
}

QString GeoNamesConverter::asciiName(QStringView name)
{
    const QString composed = name.toString().normalized(QString::NormalizationForm_C);
    QString ascii;
    ascii.reserve(composed.size());
    for (qsizetype i = 0; i < composed.size(); ++i) {
        const QChar character = composed[i];
        if (character.unicode() < 0x80) {
            ascii += character;
        } else if (const QStringView spelled = spelledOut(character.unicode());
                   !spelled.isEmpty()) {
            ascii += spelled;
        } else if (character.isHighSurrogate()) {
            // A character beyond 16 bits: one '?' for the pair.
            ascii += u'?';
            if (i + 1 < composed.size() && composed[i + 1].isLowSurrogate())
                ++i;
        } else if (!character.isMark()) {
            ascii += withoutAccents(character);
        }
    }
    return ascii;
}

QString GeoNamesConverter::coordinateText(double degrees)
{
    // Enough for the longest fixed-point double.
    std::array<char, 400> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), degrees,
                                            std::chars_format::fixed, 4);
    if (error != std::errc())
        return {};
    const QString text = QString::fromLatin1(buffer.data(), end - buffer.data());
    return text == u"-0.0000" ? QStringLiteral("0.0000") : text;
}
