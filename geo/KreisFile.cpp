/*
 * Parses the Kreis file into two tables. m_kreise holds each distinct key and name once, and
 * m_codes maps each code to an index into it. While lines are added, m_kreisAt finds a Kreis that
 * is already known by its "key TAB name". read limits the size and passes the bytes to parse,
 * which feeds each line to addLine and only then calls nameApart, because renaming needs every
 * Kreis of a name. Codes share their Kreis entries, so one rename reaches every code of that
 * Kreis.
 */
#include "geo/KreisFile.h"

#include <algorithm>

#include <QFile>
#include <QStringDecoder>

#include "util/TextLines.h"

namespace {

// Longer than any code, key or Kreis name: a field beyond these is damage.
constexpr qsizetype longestCode = 16;
constexpr qsizetype longestKey = 16;
constexpr qsizetype longestName = 200;

bool isDigits(QStringView text)
{
    // An empty text counts as all digits; the caller rejects empty keys separately.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The text of a field, or nothing when it is not UTF-8.
std::optional<QString> utf8Text(QByteArrayView bytes)
{
    // Each field gets a fresh stateless decoder, so no state from one field carries into the next.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

std::shared_ptr<const KreisFile> KreisFile::read(const QString &path)
{
    QFile file(path);
    // An unreadable or oversized file gives an empty KreisFile, never a null pointer. The read is
    // also capped, in case the file grew after its size was checked.
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxFileBytes)
        return std::make_shared<const KreisFile>();
    return parse(file.read(maxFileBytes));
}

std::shared_ptr<const KreisFile> KreisFile::parse(QByteArrayView utf8)
{
    auto kreise = std::make_shared<KreisFile>();
    // Rejected lines are simply skipped; the result of addLine is not used.
    forEachLine(utf8, [&](QByteArrayView line) { kreise->addLine(line); });
    kreise->nameApart();
    return kreise;
}

void KreisFile::nameApart()
{
    // The official keys number a Regierungsbezirk's kreisfreie Städte before its Landkreise
    // (Karlsruhe 08212 and 08215, Bamberg 09461 and 09471): of two Kreise of one name there,
    // the smaller key is the town. Any other Kreise of one name are told apart by their keys.
    QHash<QString, std::vector<std::size_t>> byName;
    for (std::size_t i = 0; i < m_kreise.size(); ++i)
        byName[m_kreise[i].name].push_back(i);
    for (std::vector<std::size_t> &same : byName) {
        if (same.size() < 2)
            continue;
        std::sort(same.begin(), same.end(), [this](std::size_t a, std::size_t b) {
            const QString &left = m_kreise[a].key;
            const QString &right = m_kreise[b].key;
            // Keys are sorted by length first and then by text, so "08212" comes before "08215".
            return left.size() != right.size() ? left.size() < right.size() : left < right;
        });
        const QStringView town = m_kreise[same[0]].key;
        const QStringView land = m_kreise[same[1]].key;
        // The town and land pair needs exactly two Kreise with five-digit keys that share their
        // first three digits. For example, 08212 and 08215 share "082" and so become "Karlsruhe
        // (Stadt)" and "Karlsruhe (Land)". Any other group is suffixed with each key, for example
        // "(09461)".
        const bool townAndLand = same.size() == 2 && town.size() == 5 && land.size() == 5 &&
                                 town.first(3) == land.first(3);
        for (std::size_t i = 0; i < same.size(); ++i) {
            Kreis &kreis = m_kreise[same[i]];
            const QString kind = !townAndLand ? kreis.key
                                 : i == 0     ? QStringLiteral("Stadt")
                                              : QStringLiteral("Land");
            kreis.name += QStringLiteral(" (") + kind + u')';
        }
    }
}

bool KreisFile::addLine(QByteArrayView line)
{
    const qsizetype firstTab = line.indexOf('\t');
    const qsizetype secondTab = firstTab < 0 ? -1 : line.indexOf('\t', firstTab + 1);
    // The line must have exactly two tabs, which gives three fields; a third tab rejects the line.
    if (secondTab < 0 || line.indexOf('\t', secondTab + 1) >= 0)
        return false;
    // A line that begins with a tab yields an empty code, which the check below rejects.
    const auto code = utf8Text(line.first(firstTab));
    const auto key = utf8Text(line.sliced(firstTab + 1, secondTab - firstTab - 1));
    const auto name = utf8Text(line.sliced(secondTab + 1));
    if (!code || !key || !name || code->isEmpty() || code->size() > longestCode ||
        code->contains(u' ') || code->contains(u',') || key->isEmpty() ||
        key->size() > longestKey || !isDigits(*key) || name->trimmed().isEmpty() ||
        name->size() > longestName)
        return false;
    // The first line for a code wins; a repeated code still counts as a well-formed line but
    // changes nothing.
    if (m_codes.contains(*code))
        return true;
    // Neither field can contain a tab, so joining them with one gives an id that cannot be
    // misread.
    const QString kreisId = *key + u'\t' + *name;
    auto known = m_kreisAt.constFind(kreisId);
    if (known == m_kreisAt.cend()) {
        // The stored value is the new Kreis's position, taken before push_back appends it.
        known = m_kreisAt.insert(kreisId, static_cast<quint32>(m_kreise.size()));
        m_kreise.push_back({*key, *name});
    }
    m_codes.insert(*code, *known);
    return true;
}

std::optional<Kreis> KreisFile::find(QStringView code) const
{
    const auto found = m_codes.constFind(code.toString());
    if (found == m_codes.cend())
        return std::nullopt;
    // The caller receives a copy, so renaming cannot change a Kreis that has already been
    // returned.
    return m_kreise[*found];
}
