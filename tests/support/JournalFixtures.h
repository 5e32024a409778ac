#pragma once

// A run of the program with its journal, as the tests of the journal make one, and the check
// that the journal explains the save file.
#include <memory>
#include <vector>

#include <QDebug>
#include <QMap>
#include <QString>

#include "journal/CodeChange.h"
#include "session/TallySession.h"
#include "support/FakePlatform.h"
#include "support/OpenedRows.h"
#include "tally/TallyRow.h"

namespace journalfixtures {

// Where a run whose user data folder is `dataFolder` keeps its save file and journal.
inline QString programFolder(const QString &dataFolder)
{
    return dataFolder + QStringLiteral("/Quarnet/Brivola/");
}

inline QString savePath(const QString &dataFolder)
{
    return programFolder(dataFolder) + QStringLiteral("plzsave2.dat");
}

// A start as the program makes it, up to its restore (which the caller makes, as it expects it
// to end): the session and its journal.
inline std::unique_ptr<TallySession> sessionWithJournal(FakePlatform &platform,
                                                        const QString &station)
{
    auto session = std::make_unique<TallySession>(QStringLiteral("/nonexistent/"), platform);
    session->openJournal(station);
    return session;
}

// Counts by row key ("code|lat|lon"), whatever the order and percentages.
inline QMap<QString, qint64> countsOf(const std::vector<TallyRow> &rows)
{
    QMap<QString, qint64> counts;
    for (const TallyRow &each : rows)
        counts[each.PLZ + u'|' + each.Lat + u'|' + each.Lon] += each.Anzahl.toLongLong();
    return counts;
}

inline QMap<QString, qint64> countsOf(const std::vector<CodeChange> &sums)
{
    QMap<QString, qint64> counts;
    for (const CodeChange &each : sums)
        counts[each.code + u'|' + each.lat + u'|' + each.lon] += each.delta;
    return counts;
}

// Why the journal does not explain the save file at `path` (it stopped writing, or its sums
// are not the file's counts); empty when it does.
inline QString journalDisagreement(const TallySession &session, const QString &path)
{
    if (!session.journal() || !session.journal()->isWriting())
        return QStringLiteral("the journal does not write");
    const auto journalled = countsOf(session.journal()->sums());
    const auto saved = countsOf(openedRows(path));
    if (journalled == saved)
        return QString();
    QString text;
    QDebug(&text) << "journal" << journalled << "save file" << saved;
    return text;
}

} // namespace journalfixtures
