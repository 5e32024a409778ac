#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringView>

// A German Kreis as GeoNames names it: its key ("12066") and name ("Landkreis
// Oberspreewald-Lausitz").
struct Kreis
{
    QString key;
    QString name;
};

// The Kreis file (kreise.txt beside de.txt, made from the same GeoNames extract): UTF-8, one
// line per German code, "code TAB key TAB name". The Kreis figures are an addition: a missing
// or damaged file only leaves codes without a Kreis, so every line that is not exactly such a
// line (a field missing or empty, a key that is not digits, a code with a blank or comma, text
// that is not UTF-8, an overlong field) is skipped, and a file larger than any real one is not
// read at all. GeoNames names a kreisfreie Stadt and the Landkreis around it alike ("Karlsruhe"
// for 08212 and 08215): such Kreise are named apart, "Karlsruhe (Stadt)" and "Karlsruhe (Land)".
class KreisFile
{
public:
    static constexpr qint64 maxFileBytes = 16 * 1024 * 1024;

    // Reads the file at `path`; one that cannot be read gives no Kreise.
    static std::shared_ptr<const KreisFile> read(const QString &path);
    // The Kreise of the file's bytes.
    static std::shared_ptr<const KreisFile> parse(QByteArrayView utf8);

    // How many codes have a Kreis.
    std::size_t size() const { return static_cast<std::size_t>(m_codes.size()); }
    // The Kreis of a code (exact comparison), as its first line names it.
    std::optional<Kreis> find(QStringView code) const;

private:
    bool addLine(QByteArrayView line);
    void nameApart();

    std::vector<Kreis> m_kreise; // each key and name once
    QHash<QString, quint32> m_codes;
    QHash<QString, quint32> m_kreisAt; // "key TAB name" → index into m_kreise
};
