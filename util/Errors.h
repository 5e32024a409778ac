#pragma once

#include <stdexcept>

#include <QString>

// Errors that the user must see. They travel from core to the window's handlers, which show
// them in the standard error box; they never cross a Qt signal or event.
class BrivolaError : public std::runtime_error
{
public:
    explicit BrivolaError(const QString &text)
        : std::runtime_error(text.toStdString()), m_text(text)
    {
    }
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

// A file could not be read or written.
class FileError : public BrivolaError
{
public:
    explicit FileError(const QString &text, int systemError = 0)
        : BrivolaError(text), m_systemError(systemError)
    {
    }
    // The system's error number (errno), or 0 when none is known.
    int systemError() const { return m_systemError; }

private:
    int m_systemError;
};

// A file could not even be created; nothing was written.
class NotCreatedError : public FileError
{
public:
    using FileError::FileError;
};

// A count text that is no whole number where nothing else catches it.
class ConversionError : public BrivolaError
{
public:
    explicit ConversionError(const QString &countText);
};

// The text the standard error box shows: a full stop is appended unless the text is empty or
// already ends in a character at or below '.'.
QString standardErrorText(const QString &text);
