#pragma once

#include <vector>

#include <QStringList>

#include "io/SheetReader.h"

// Sheet rows from a compact notation: one text per row, cells split by "|", a leading "#" marks
// a cell the sheet stored as a number, a leading "@" a day number the sheet shows as a date.
inline std::vector<SheetRow> sheetRowsOf(const QStringList &lines)
{
    std::vector<SheetRow> rows;
    for (const QString &line : lines) {
        SheetRow row;
        for (const QString &cell : line.split(u'|')) {
            if (cell.startsWith(u'@'))
                row.push_back(SheetCell{
                    cell.mid(1), true,
                    QDateTime(QDate(1899, 12, 30).addDays(cell.mid(1).toInt()), QTime(0, 0))});
            else
                row.push_back(cell.startsWith(u'#') ? SheetCell{cell.mid(1), true}
                                                    : SheetCell{cell, false});
        }
        rows.push_back(row);
    }
    return rows;
}
