#pragma once

#include <vector>

#include <QString>

#include "io/SheetReader.h"

class ZipArchive;

// Counts what a sheet has produced and refuses it at the limits, before the rows are made: a row
// repeated ten million times is refused at once, not after its copies.
class SheetBudget
{
public:
    // `rowLimit`: the rows asked for (negative: all); the characters of text a sheet may hold.
    SheetBudget(const ZipArchive &zip, const QString &sheetName, qsizetype rowLimit,
                qint64 maxChars);
    // The characters a sheet's rows may still hold: repeated rows share their texts, so a row
    // counts once however often it repeats.
    qint64 charsLeft() const { return m_maxChars - m_chars; }
    // Takes a finished row `repeats` times (any count: clamped before it is added); false once
    // the rows asked for are there.
    bool take(std::vector<SheetRow> &rows, SheetRow row, qsizetype repeats = 1);
    [[noreturn]] void tooMuchText() const;

private:
    bool full(const std::vector<SheetRow> &rows) const;

    const ZipArchive &m_zip;
    QString m_sheetName;
    qsizetype m_rowLimit;
    qint64 m_maxChars;
    qint64 m_chars = 0;
    qsizetype m_rows = 0;
    qsizetype m_cells = 0;
};
