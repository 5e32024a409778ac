#pragma once

#include <QLineEdit>
#include <QValidator>

// Limits what is typed or pasted into a line edit to a number of characters. The line edit
// undoes a rejected edit of the user's but takes text set by the program whole, and a longer
// text can still be shortened.
class TypedLengthValidator : public QValidator
{
public:
    TypedLengthValidator(QLineEdit *edit, qsizetype limit) : QValidator(edit), m_limit(limit)
    {
        // Runs after each accepted change, so validate() compares with the text before the edit.
        connect(edit, &QLineEdit::textChanged, this,
                [this](const QString &text) { m_lengthBefore = text.size(); });
    }
    State validate(QString &input, int &) const override
    {
        const bool fits = input.size() <= m_limit || input.size() <= m_lengthBefore;
        return fits ? Acceptable : Invalid;
    }

private:
    qsizetype m_limit;
    qsizetype m_lengthBefore = 0;
};
