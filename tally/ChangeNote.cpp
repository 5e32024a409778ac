/*
 * Builds the German texts of the status line and of a few questions. Most notes join the place or
 * caption, what the change did and the new total with a spaced dash. entryCount, rowCount and
 * total take both noun forms and leave the choice between them to counted(). Only notCounted,
 * unknownCode and entryInCountry (when asked) return a warning.
 */
#include "tally/ChangeNote.h"

#include "util/GermanNumbers.h"

namespace notes {

namespace {

const QString dash = QStringLiteral(" – ");
const QString undoHint = QStringLiteral("Strg+Z nimmt zurück");

QString entryCount(qint64 entries)
{
    return counted(entries, u"Eintrag", u"Einträge");
}

QString rowCount(int rows)
{
    return counted(rows, u"Zeile", u"Zeilen");
}

} // namespace

QString total(qint64 entries)
{
    return QStringLiteral("gesamt ") + entryCount(entries);
}

ChangeNote entry(const QString &code, const QString &placeName, const QString &count,
                 qint64 entries)
{
    // Without a place name, the code stands alone in the note.
    const QString place = placeName.isEmpty() ? code : code + u' ' + placeName;
    return {place + dash + QStringLiteral("jetzt ") + germanCountText(count) + dash +
            total(entries)};
}

ChangeNote entryInCountry(const QString &code, const QString &placeName, const QString &country,
                          const QString &count, qint64 entries, const QString &listCountry,
                          bool isWarning)
{
    const QString place = placeName.isEmpty() ? code : code + u' ' + placeName;
    // The list's country is appended only when one is given. Whether the note is a warning is left
    // to the caller.
    QString text = place + QStringLiteral(" (") + country + QStringLiteral(")") + dash +
                   QStringLiteral("jetzt ") + germanCountText(count) + dash + total(entries);
    if (!listCountry.isEmpty())
        text += dash + QStringLiteral("Land ist ") + listCountry;
    return {text, isWarning};
}

ChangeNote notCounted(const QString &code)
{
    return {code + dash + QStringLiteral("nicht gezählt"), true};
}

ChangeNote unknownCode(const QString &code, const QString &inCountry)
{
    // An empty inCountry means no country was chosen, and the text says so instead of naming one.
    const QString where = inCountry.isEmpty() ? QStringLiteral("ohne gewähltes Land unbekannt")
                                              : inCountry + QStringLiteral(" unbekannt");
    return {code + dash + where + QStringLiteral(", ohne Koordinaten gezählt") + dash + undoHint,
            true};
}

ChangeNote countTaken(const QString &caption, qint64 left, qint64 entries)
{
    // A `left` of 0 or less means the row went, so the note says the row was removed instead of
    // giving a number.
    const QString what = left > 0 ? QStringLiteral("1 abgezogen, jetzt ") + germanNumber(left)
                                  : QStringLiteral("1 abgezogen, Zeile entfernt");
    return {caption + dash + what + dash + total(entries)};
}

ChangeNote rowRemoved(const QString &caption, const QString &count, qint64 entries)
{
    return {caption + QStringLiteral(" komplett entfernt (Anzahl ") + germanCountText(count) +
            u')' + dash + total(entries)};
}

ChangeNote nothingRemoved()
{
    return {QStringLiteral("Nichts entfernt.")};
}

ChangeNote cleared(qint64 entriesBefore)
{
    return {QStringLiteral("Liste geleert (") + entryCount(entriesBefore) + u')' + dash + undoHint};
}

ChangeNote entriesCounted(const QString &what, qint64 counted, qint64 entries)
{
    return {what + QStringLiteral(": ") + entryCount(counted) + QStringLiteral(" gezählt") + dash +
            total(entries)};
}

ChangeNote opened(const QString &fileName, int rows, qint64 entries)
{
    // The undo hint is written out here with its own dash, not taken from undoHint.
    return {QStringLiteral("Geöffnet: ") + fileName + dash + rowCount(rows) + QStringLiteral(", ") +
            total(entries) + QStringLiteral(" – gesichert, Strg+Z macht es rückgängig")};
}

ChangeNote written(const QString &done, const QString &fileName, int rows, qint64 entries)
{
    // Unlike most notes, the entries are given without "gesamt".
    return {done + QStringLiteral(": ") + fileName + dash + rowCount(rows) + QStringLiteral(", ") +
            entryCount(entries)};
}

ChangeNote restored(int rows, qint64 entries)
{
    // With no rows restored, the note is empty: no text and no warning.
    if (rows == 0)
        return {};
    return {QStringLiteral("Stand der letzten Sitzung: ") + rowCount(rows) + QStringLiteral(", ") +
            total(entries)};
}

ChangeNote undone(const QString &what, qint64 entries)
{
    return {QStringLiteral("Zurückgenommen: ") + what + dash + total(entries) +
            QStringLiteral(" (Strg+Y wiederholt)")};
}

ChangeNote redone(const QString &what, qint64 entries)
{
    return {QStringLiteral("Wiederholt: ") + what + dash + total(entries)};
}

ChangeNote nothingToUndo()
{
    return {QStringLiteral("Nichts zurückzunehmen.")};
}

ChangeNote nothingToRedo()
{
    return {QStringLiteral("Nichts zu wiederholen.")};
}

QString markedRow(const QString &caption, const QString &count)
{
    return QStringLiteral("Markiert: ") + caption + QStringLiteral(", Anzahl ") +
           germanCountText(count);
}

QString noRowMarked()
{
    return QStringLiteral("Keine Zeile markiert.");
}

QString readableRows(int rows)
{
    // Zero or fewer rows, exactly one row, and more rows each get their own sentence.
    if (rows <= 0)
        return QStringLiteral("Keine Zeile ist lesbar");
    if (rows == 1)
        return QStringLiteral("Lesbar ist nur die erste Zeile");
    return QStringLiteral("Lesbar sind die ersten ") + counted(rows, u"Zeile", u"Zeilen");
}

QString unsavedTallyQuestion(qint64 entries)
{
    // The dative plural "Einträgen" fits "mit", unlike entryCount's "Einträge".
    return QStringLiteral("Die Liste mit ") + counted(entries, u"Eintrag", u"Einträgen") +
           QStringLiteral(" ist in keiner PLZ-Datei gespeichert. Vor dem Öffnen speichern?");
}

} // namespace notes
