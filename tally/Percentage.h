#pragma once

#include <optional>

#include <QString>
#include <QStringView>

// The share numerator / divisor (numerator = count x 100) as text with exactly two decimals and
// the given decimal separator, when it differs from `current`. The exact quotient is first
// rounded to 18 significant digits, then cut after the second decimal, halves going away from
// zero (3.125 -> "3,13"). Nothing (and nothing allocated) when `current` holds the text already
// or the divisor is 0.
std::optional<QString> changedPercentageText(QStringView current, qint64 numerator, qint64 divisor,
                                             QStringView decimalSeparator);

// The same text from every digit of the exact quotient, with no shortcut: what the rare values
// the one-division path cannot settle go through, and the plain twin the tests hold it to.
// The divisor must not be 0.
QString exactPercentageText(qint64 numerator, qint64 divisor, QStringView decimalSeparator);
