// Fuzz target for the tally-file reader: the input is written as a tally file and opened. Any
// crash, sanitizer report or broken promise is a finding: the rows taken never hold more text
// than the file, and a reader error is always the file error the user is shown.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QFile>
#include <QTemporaryDir>

#include "io/TallyFile.h"
#include "util/BlockStrings.h"
#include "util/Errors.h"

namespace {

void check(bool promise)
{
    if (!promise)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    if (!folder.isValid())
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString path = folder.filePath(QStringLiteral("t.plz"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes) != bytes.size())
            return 0;
    }
    const auto content = openTallyFile(path);
    check(content.has_value());
    // A reason in words about where the file broke off, never the reader's exception.
    check(content->damage.isEmpty() || content->damage.startsWith(QStringLiteral("sie ")) ||
          content->damage.startsWith(QStringLiteral("in Zeile ")));
    // Whatever was read came from the file: no row holds more than the file did.
    qsizetype stored = 4;
    for (const TallyRow &row : content->rows) {
        stored += storedSize(row.PLZ) + storedSize(row.Anzahl) + storedSize(row.Prozent) +
                  storedSize(row.Lat) + storedSize(row.Lon);
    }
    check(stored <= qMax<qsizetype>(bytes.size(), 4));
    return 0;
}
