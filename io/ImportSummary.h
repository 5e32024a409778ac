#pragma once

#include <optional>

#include <QChar>
#include <QString>
#include <QStringView>

// An imported code longer than this is no postal code (a damaged line, a whole text in one
// field): it is not counted, and later entries and saves stay fast.
constexpr qsizetype maxImportedCodeLength = 20;

// What an import did, the CSV import's and the sheet import's alike: lines or rows read (empty
// ones are not there), those counted with coordinates and without, those skipped (no code, a
// count of 0 or less, a code too long, a whole line of another dialect, entries the session
// refused or could not count at the 32-bit limit); whether "Abbrechen" ended it early, and after
// which line of the file.
struct ImportSummary
{
    qsizetype rows = 0;
    qsizetype counted = 0;
    qsizetype withoutCoordinates = 0;
    qsizetype skipped = 0;
    bool cancelled = false;
    // Of the skipped: codes longer than maxImportedCodeLength.
    qsizetype tooLong = 0;
    // German codes that a spreadsheet stored without their leading zero, entered with it.
    qsizetype zerosRestored = 0;
    // Of the skipped: codes that look like a whole line of another CSV dialect
    // ("10115,Berlin,DE,2"), and the first of them as the file holds it.
    qsizetype wholeLines = 0;
    QString firstWholeLine;
    // Rows entered at the import's time because their date cell was empty or unreadable.
    qsizetype withoutDate = 0;
    qsizetype stoppedAfterLine = 0;
    // The entries the counted lines made: a line "10115;3" is one line and three entries.
    qint64 entries = 0;
    // The file's first line when the settings left it out as a header, and whether it rather
    // looks like data (its first field holds a digit).
    std::optional<QString> firstLineLeftOut;
    bool firstLineLooksLikeData = false;
};

// "1.400 Zeilen, 1.499 Einträge: 1.386 mit Koordinaten, 14 ohne, 0 übersprungen" (the lines),
// followed by what the skipped were, the zeros restored, the rows without a readable date and the
// first line left out, where there were any.
QString summaryText(const ImportSummary &summary);

// Whether most lines that held a code look like whole lines: the file's separator is likely
// another.
bool looksLikeOtherDialect(const ImportSummary &summary);

// What the user should look at after the import, for a box; empty when all went as expected.
QString attentionText(const ImportSummary &summary);

// Whether a code holds `otherSeparator` in a way no merged caption does: a merged caption
// ("12345,12346") joins codes of one length and digits only.
bool looksLikeWholeLine(QStringView code, QChar otherSeparator);
