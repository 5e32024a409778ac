#pragma once

#include <string>

#include <QStringView>

// How a page takes the line breaks (and backslashes) of a table text.
enum class LineBreaks {
    // As character references: for text and attributes of a page.
    AsReferences,
    // As a script string's escapes, backslash included: for a double-quoted script string whose
    // content the page shows as HTML.
    AsScriptEscapes,
};

// Appends a table text as UTF-8 such that it stays text wherever a page puts it, in an element
// or a quoted attribute: & < > " ' as character references, line breaks as `breaks` says.
// Runs of ASCII are written byte by byte, everything else through Qt's encoder: both pages of a
// long day's table have to be written at once.
void appendHtmlText(std::string &page, QStringView text, LineBreaks breaks);

// Appends a text as UTF-8 as it is.
void appendUtf8(std::string &page, QStringView text);
