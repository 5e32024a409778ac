#pragma once

#include <vector>

#include <QString>

#include "io/TallyFile.h"
#include "tally/TallyTable.h"

// Puts a tally file's rows into the table and re-sorts, as opening it in the program does; a
// file that cannot be opened leaves the table as it was. Returns why reading stopped early.
inline QString openInto(TallyTable &table, const QString &path)
{
    auto content = openTallyFile(path);
    if (!content)
        return QString();
    table.beginBatch();
    table.replaceRows(std::move(content->rows));
    table.endBatch();
    return content->damage;
}

// A tally file's rows as the program shows them after opening it.
inline std::vector<TallyRow> openedRows(const QString &path)
{
    TallyTable table;
    openInto(table, path);
    return table.rows();
}
