#pragma once

#include <QDir>
#include <QString>

// The code of the child's n-th entry: mostly codes the table holds, now and then a new one.
inline QString crashCode(int entry)
{
    const int code = entry % 5 == 4 ? 100000 + entry : 10000 + (entry * 7919) % 10000;
    return QString::number(code);
}

// The n-th journal of another station that the child merges, in `folder`, and how many of
// them it made.
inline QString mergedJournalName(const QString &folder, int number)
{
    return folder + QStringLiteral("merge-%1.sqlite").arg(number);
}

inline int mergedJournalCount(const QString &folder)
{
    return static_cast<int>(
        QDir(folder).entryList({QStringLiteral("merge-*.sqlite")}, QDir::Files).size());
}
