#pragma once

// The offline map's own writers of numbers and texts into a page, shared by its parts.

#include <string>
#include <string_view>

#include <QStringView>
#include <QtGlobal>

void append(std::string &page, std::string_view text);
// A number with a fixed count of decimals (1 or 2), rounded half away from zero.
void appendFixed(std::string &page, double value, int decimals);
// The same written at `out`, which has room for maxFixedBytes; returns the end.
constexpr std::size_t maxFixedBytes = 32;
char *putFixed(char *out, double value, int decimals);
// `text` written at `out`; returns the end.
char *put(char *out, std::string_view text);
// A number with one decimal: the page's coordinates and sizes.
void appendNumber(std::string &page, double value);
void appendInteger(std::string &page, qint64 value);
// A whole number as the page's German texts write it: thousands apart by "." (10.000).
void appendGermanInteger(std::string &page, qint64 value);
// Text from the table or the user, as HTML and SVG text or inside a double-quoted attribute:
// nothing in it can end the attribute or start markup.
void appendEscaped(std::string &page, QStringView text);
