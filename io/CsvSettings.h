#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

// The CSV dialect that import and export share, as the CSV format dialog edits it. Import and
// export read these values when they start; the dialog keeps them current as the user types.
struct CsvSettings
{
    QString separator = QStringLiteral(";");  // "Trennzeichen"
    QString delimiter = QStringLiteral("\""); // "Textbegrenzer"
    bool exportColumns = true;                // the export writes a header line first
    bool skipFirstLine = true;                // the import skips the file's first line
    bool utf8 = false;                        // the import decodes each line as UTF-8

    // The separator's one character; anything else (empty, longer) gives ";".
    QChar effectiveSeparator() const;
    // The delimiter's one character; anything else gives the double quote.
    QChar effectiveDelimiter() const;

    friend bool operator==(const CsvSettings &, const CsvSettings &) = default;
};

// A field as the export writes it inside its delimiters: CR becomes \r, LF \n, and the
// delimiter is doubled; everything else, backslashes included, stays.
QString encodeenters(QStringView text, QChar quote);

// A field as the import cut it from a line, made its value: one delimiter taken from each end,
// runs of delimiters shrunk to one, \r and \n made CR and LF, a run of backslashes counted as one.
QString decodeenters(QStringView text, QChar quote);
