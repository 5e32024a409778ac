#pragma once

#include <QString>

// The line under the window's controls: what the last change of the tally did, in the words
// the operator reads at the counter. A warning is shown in a colour of its own.
struct ChangeNote
{
    QString text;
    bool isWarning = false;

    friend bool operator==(const ChangeNote &, const ChangeNote &) = default;
};

namespace notes {

// "gesamt 61 Einträge", "gesamt 1 Eintrag".
QString total(qint64 entries);
// After an entry: "60311 Frankfurt am Main – jetzt 6 – gesamt 61 Einträge" (no name: none).
ChangeNote entry(const QString &code, const QString &placeName, const QString &count,
                 qint64 entries);
// After an entry counted at another country's place than the list's: "8010 Graz (Österreich) –
// jetzt 4 – gesamt 61 Einträge – Land ist Deutschland". A warning when the code was not looked
// for there (the list's country lacked it); an entry whose prefix chose the country is none.
ChangeNote entryInCountry(const QString &code, const QString &placeName, const QString &country,
                          const QString &count, qint64 entries, const QString &listCountry,
                          bool isWarning);
// After an entry that counted nothing because the user chose neither of two places.
ChangeNote notCounted(const QString &code);
// After an entry of a code that the chosen country's file does not hold, counted in a row
// without coordinates; `inCountry` as "in Deutschland" (empty: no country chosen).
ChangeNote unknownCode(const QString &code, const QString &inCountry);
// After taking one count: the row's code and what is left of it (0: the row went).
ChangeNote countTaken(const QString &caption, qint64 left, qint64 entries);
ChangeNote rowRemoved(const QString &caption, const QString &count, qint64 entries);
ChangeNote nothingRemoved();
ChangeNote cleared(qint64 entriesBefore);
// After a whole run of entries (an import): how many were counted.
ChangeNote entriesCounted(const QString &what, qint64 counted, qint64 entries);
// After an open, which is saved as every change is.
ChangeNote opened(const QString &fileName, int rows, qint64 entries);
ChangeNote restored(int rows, qint64 entries);
// After the table was written to a file of the user's: "Gespeichert: tally.plz – 22 Zeilen,
// 68 Einträge", with `done` as "Gespeichert" or "Exportiert".
ChangeNote written(const QString &done, const QString &fileName, int rows, qint64 entries);
ChangeNote undone(const QString &what, qint64 entries);
ChangeNote redone(const QString &what, qint64 entries);
ChangeNote nothingToUndo();
ChangeNote nothingToRedo();

// The informative text of the removal questions: the marked row's code and count.
QString markedRow(const QString &caption, const QString &count);
QString noRowMarked();

// What could be read of a damaged tally file: "Lesbar sind die ersten 3 Zeilen",
// "Lesbar ist nur die erste Zeile", "Keine Zeile ist lesbar".
QString readableRows(int rows);

// The question before a file replaces a tally that no file holds.
QString unsavedTallyQuestion(qint64 entries);

} // namespace notes
