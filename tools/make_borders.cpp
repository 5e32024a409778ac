// make_borders IN.json OUT.txt: writes the offline map's borders.txt from Natural Earth's
// countries-10m.json of the npm package world-atlas (see cmake/Borders.cmake).

#include <algorithm>
#include <cstdio>

#include <QFile>
#include <QSaveFile>
#include <QString>

#include "tools/borders_reducer.h"

namespace {

void complain(const QString &text)
{
    std::fputs(qPrintable(QStringLiteral("make_borders: ") + text + u'\n'), stderr);
}

// A wrong file that still parses would leave the map without the countries it is drawn for.
bool hasAllHomeCountries(const std::vector<borders::Country> &countries, const QString &path)
{
    for (const borders::Selected &selected : borders::selection) {
        if (!selected.home)
            continue;
        const bool found =
            std::any_of(countries.begin(), countries.end(),
                        [&](const borders::Country &c) { return c.iso3 == selected.iso3; });
        if (!found) {
            complain(path + QStringLiteral(" has no outline of ") + selected.iso3);
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fputs("usage: make_borders <countries-10m.json> <borders.txt>\n", stderr);
        return 2;
    }
    const QString inPath = QString::fromLocal8Bit(argv[1]);
    const QString outPath = QString::fromLocal8Bit(argv[2]);

    QFile in(inPath);
    if (!in.open(QIODevice::ReadOnly)) {
        complain(QStringLiteral("cannot read ") + inPath + QStringLiteral(": ") + in.errorString());
        return 1;
    }
    const QByteArray json = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        complain(QStringLiteral("cannot read ") + inPath + QStringLiteral(": ") + in.errorString());
        return 1;
    }

    QString error;
    const auto countries = borders::reduceCountries(json, &error);
    if (!countries) {
        complain(inPath + QStringLiteral(": ") + error);
        return 1;
    }
    if (!hasAllHomeCountries(*countries, inPath))
        return 1;

    // All or nothing: a failed run leaves no half-written file behind.
    const QByteArray text = borders::bordersText(*countries);
    QSaveFile out(outPath);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit()) {
        complain(QStringLiteral("cannot write ") + outPath + QStringLiteral(": ") +
                 out.errorString());
        return 1;
    }
    return 0;
}
