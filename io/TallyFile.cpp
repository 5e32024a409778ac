#include "io/TallyFile.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include "tally/TallyTable.h"
#include "util/BlockStrings.h"
#include "util/Errors.h"

namespace {

// Keeps the table in one batch for the whole load, also when reading fails.
class BatchGuard
{
public:
    explicit BatchGuard(TallyTable &table) : m_table(table) { m_table.beginBatch(); }
    ~BatchGuard() { m_table.endBatch(); }
    BatchGuard(const BatchGuard &) = delete;
    BatchGuard &operator=(const BatchGuard &) = delete;

private:
    TallyTable &m_table;
};

qsizetype encodedSize(const std::vector<TallyRow> &rows)
{
    qsizetype size = 4;
    for (const TallyRow &row : rows) {
        size += 20 + 2 * (row.PLZ.size() + row.Anzahl.size() + row.Prozent.size() + row.Lat.size() +
                          row.Lon.size());
    }
    return size;
}

FileError writeError(const QString &path, const QString &reason)
{
    return FileError(
        QStringLiteral("Die Datei %1 konnte nicht geschrieben werden: %2").arg(path, reason));
}

} // namespace

QByteArray encodeTallyFile(const std::vector<TallyRow> &rows)
{
    QByteArray bytes;
    bytes.reserve(encodedSize(rows));
    bytes.resize(4);
    qToLittleEndian<qint32>(static_cast<qint32>(rows.size()), bytes.data());
    for (const TallyRow &row : rows) {
        blockwriteStrU(bytes, row.PLZ);
        blockwriteStrU(bytes, row.Anzahl);
        blockwriteStrU(bytes, row.Prozent);
        blockwriteStrU(bytes, row.Lat);
        blockwriteStrU(bytes, row.Lon);
    }
    return bytes;
}

void saveTallyFile(const QString &path, const std::vector<TallyRow> &rows)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw writeError(path, file.errorString());
    const QByteArray bytes = encodeTallyFile(rows);
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw writeError(path, file.errorString());
}

void openTallyFile(const QString &path, TallyTable &table)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    BatchGuard batch(table);
    table.removeAllRows();
    const qint32 rowCount = readInt32(file);
    for (qint32 i = 0; i < rowCount; ++i) {
        // A row joins the table only when all five texts were read.
        TallyRow row;
        row.PLZ = blockreadStrU(file);
        row.Anzahl = blockreadStrU(file);
        row.Prozent = blockreadStrU(file);
        row.Lat = blockreadStrU(file);
        row.Lon = blockreadStrU(file);
        table.appendRow(row);
    }
}
