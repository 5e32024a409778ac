#pragma once

#include <functional>

#include <QString>
#include <QStringList>
#include <QStringView>

class TallyTable;

// Looks a code up in the coordinate table: true with lat and lon set, or false leaving them.
using LatLonLookup = std::function<bool(QString &lat, QString &lon, const QString &plz)>;

struct EntryOutcome
{
    // Captions of rows that held the code but whose count stands at the 32-bit maximum and so
    // was left as it is.
    QStringList rowsAtCountLimit;
    // Entries of a code holding a comma that were refused: each would have made a row of its
    // own, and a count from a file can ask for two billion of them.
    qint32 refusedEntries = 0;
};

// The text of the input field without leading and trailing characters up to U+0020.
QString trimmedEntry(QStringView text);

// Whether one of the comma-separated parts of a caption is exactly the code.
bool captionHoldsCode(QStringView caption, QStringView code);

// Counts one entry of an already trimmed, non-empty code: in every row that holds it; else in
// the first row at the code's coordinates (the code joins its caption); else in a new row. Then
// every percentage is rewritten over the new total. Saving and re-sorting are the caller's.
EntryOutcome countCode(TallyTable &table, const QString &code, const LatLonLookup &getlatlon);
