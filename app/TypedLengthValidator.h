#pragma once

#include <algorithm>

#include <QLineEdit>
#include <QValidator>

#include "geo/CountryPrefix.h"

// Limits what is typed or pasted into the code field to a number of characters of code: leading
// blanks are not taken, and a country prefix ("D-", "CH ") does not count. The line edit undoes
// a rejected edit of the user's but takes text set by the program whole, and a longer text can
// still be shortened.
class TypedLengthValidator : public QValidator
{
public:
    TypedLengthValidator(QLineEdit *edit, qsizetype limit) : QValidator(edit), m_limit(limit)
    {
        // Runs after each accepted change, so validate() compares with the text before the edit.
        connect(edit, &QLineEdit::textChanged, this,
                [this](const QString &text) { m_lengthBefore = text.size(); });
    }
    State validate(QString &input, int &position) const override
    {
        qsizetype blanks = 0;
        while (blanks < input.size() && input[blanks].unicode() <= u' ')
            ++blanks;
        // Blanks alone are never typed in; only shortened (the program may have put them there).
        if (blanks > 0 && blanks == input.size())
            return input.size() < m_lengthBefore ? Acceptable : Invalid;
        if (blanks > 0) {
            input.remove(0, blanks);
            position = std::max(0, position - static_cast<int>(blanks));
        }
        const qsizetype codeLength = input.size() - splitCountryPrefix(input).codeStart;
        const bool fits = codeLength <= m_limit || input.size() <= m_lengthBefore;
        return fits ? Acceptable : Invalid;
    }

private:
    qsizetype m_limit;
    qsizetype m_lengthBefore = 0;
};
