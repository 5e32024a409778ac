#pragma once

#include <QStringList>

#include "app/MainUnit.h"

// The window's tally as "code=count" per row, in list order: one line to compare in a test.
inline QStringList counts(TMainForm &form)
{
    QStringList result;
    for (const TallyRow &row : form.tally().rows())
        result << row.PLZ + u'=' + row.Anzahl;
    return result;
}
