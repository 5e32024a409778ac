// geonames2plz [--kreise KREISE] OUT IN1 [IN2 ...]: writes the country file OUT from GeoNames
// postal-code extracts, and with --kreise the Kreis of each German code into KREISE.
// Several extracts go into one file when one country's codes are spread over several (the Swiss
// file takes CH.txt and LI.txt: Liechtenstein uses Swiss codes).

#include <cstdio>

#include <QByteArrayView>
#include <QFile>
#include <QSaveFile>
#include <QString>

#include "tools/GeoNamesConverter.h"

namespace {

void complain(const QString &text)
{
    std::fputs(qPrintable(QStringLiteral("geonames2plz: ") + text + u'\n'), stderr);
}

bool readExtract(const QString &path, GeoNamesConverter &converter)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        complain(QStringLiteral("cannot read ") + path + QStringLiteral(": ") + file.errorString());
        return false;
    }
    converter.addExtract(file.readAll());
    if (file.error() != QFileDevice::NoError) {
        complain(QStringLiteral("cannot read ") + path + QStringLiteral(": ") + file.errorString());
        return false;
    }
    return true;
}

// All or nothing: a failed run leaves no half-written file behind.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        complain(QStringLiteral("cannot write ") + path + QStringLiteral(": ") +
                 file.errorString());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QString kreisPath;
    int first = 1;
    if (argc > 2 && QByteArrayView(argv[1]) == "--kreise") {
        kreisPath = QString::fromLocal8Bit(argv[2]);
        first = 3;
    }
    if (argc - first < 2) {
        std::fputs("usage: geonames2plz [--kreise KREISE.txt] OUT.txt IN1.txt [IN2.txt ...]\n",
                   stderr);
        return 2;
    }
    GeoNamesConverter converter;
    for (int i = first + 1; i < argc; ++i) {
        if (!readExtract(QString::fromLocal8Bit(argv[i]), converter))
            return 1;
    }
    if (converter.skippedRows() > 0)
        complain(QStringLiteral("skipped ") + QString::number(converter.skippedRows()) +
                 QStringLiteral(" unusable rows"));
    if (converter.codeCount() == 0) {
        complain(QStringLiteral("no postal codes in the input"));
        return 1;
    }
    if (!kreisPath.isEmpty() && !writeFile(kreisPath, converter.kreisFile()))
        return 1;
    return writeFile(QString::fromLocal8Bit(argv[first]), converter.countryFile()) ? 0 : 1;
}
