#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "tally/Entry.h"

// Whom the session asks when a change has to wait for the user: the window shows these as boxes,
// a test records them. Each call returns once the user has answered.
class SessionListener
{
public:
    virtual ~SessionListener() = default;
    // Two other countries' files hold a code that the entry's country lacks: the index of the
    // choice to count it at, or nothing ("Abbrechen": the entry counts nothing).
    virtual std::optional<int> choosePlace(const QString &text, const QString &title,
                                           const QStringList &choices) = 0;
    // An imported line's notice. True when the user wants no more of them for this file.
    virtual bool lineNotice(const QString &text, const QString &title) = 0;
    // Entries of `code` that could not count: comma entries refused beyond
    // BulkEntry::commaCodeLimit (outcome.refusedEntries), rows whose count stands at the 32-bit
    // maximum (outcome.rowsAtCountLimit, each named once). Called only when there are such.
    virtual void entryLimits(const QString &code, const EntryOutcome &outcome) = 0;
};
