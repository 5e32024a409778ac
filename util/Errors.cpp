/*
 * Builds two user-facing texts: the invalid-count message and the standard error box's text.
 */
#include "util/Errors.h"

ConversionError::ConversionError(const QString &countText)
    : BrivolaError(QStringLiteral("''%1'' is not a valid integer value").arg(countText))
{
}

QString standardErrorText(const QString &text)
{
    if (text.isEmpty() || text.back().unicode() <= u'.')
        return text;
    return text + u'.';
}
