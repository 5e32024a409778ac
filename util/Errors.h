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
    using BrivolaError::BrivolaError;
};

// A file could not even be created; nothing was written.
class NotCreatedError : public FileError
{
public:
    using FileError::FileError;
};

// The automatic save file could not be read to its end at start. It was copied, unchanged,
// to keptCopy() before anything could replace it (empty when even that failed).
class DamagedFileError : public FileError
{
public:
    DamagedFileError(const QString &text, const QString &keptCopy)
        : FileError(text), m_keptCopy(keptCopy)
    {
    }
    const QString &keptCopy() const { return m_keptCopy; }

private:
    QString m_keptCopy;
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
