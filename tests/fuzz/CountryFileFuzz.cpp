// Fuzz target for the country-file reader: the input is written as a country file into a
// program folder of its own, loaded, and looked up. Any crash, sanitizer report or broken
// promise (an empty coordinate handed out) is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "geo/CoordinateTable.h"

namespace {

void check(bool promise)
{
    if (!promise)
        std::abort();
}

void lookUp(CoordinateTable &table, const QString &code)
{
    QString lat = QStringLiteral("before");
    QString lon = QStringLiteral("before");
    if (table.getlatlon(lat, lon, code, 0))
        check(!lat.isEmpty() && !lon.isEmpty());
    else
        check(lat == QStringLiteral("before") && lon == QStringLiteral("before"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    if (!folder.isValid())
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    {
        QFile file(folder.filePath(QStringLiteral("de.txt")));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes) != bytes.size())
            return 0;
    }
    CoordinateTable table(folder.path() + u'/');
    table.ReadInFiles(0);
    check(table.plzs.count == 0 || table.plzs.poi);

    // Every record holds three non-empty texts.
    table.plzs.First();
    while (table.plzs.WhileNext())
        check(table.aplz->plz[0] != 0 && table.aplz->lat[0] != 0 && table.aplz->lon[0] != 0);

    lookUp(table, QStringLiteral("10115"));
    lookUp(table, QString());
    // A code cut from the input itself, so that lookups also hit.
    const qsizetype start = bytes.lastIndexOf('\t') + 1;
    const qsizetype end = bytes.indexOf(',', start);
    lookUp(table, QString::fromLatin1(bytes.mid(start, end < 0 ? -1 : end - start).left(300)));
    table.ReadInFiles(-1);
    check(table.plzs.count == 0);
    return 0;
}
