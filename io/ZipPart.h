#pragma once

#include <memory>
#include <unzip.h>

#include <QIODevice>
#include <QString>

#include "io/SheetReader.h"

// One part of the zip container, inflated as it is read. The limits are checked on the bytes as
// they come out of inflating, so that a zip bomb stops within a limit's worth of work: the part's
// whole size, and the longest stretch without a '<' (one text or one tag), which bounds what the
// XML reader must hold at once.
class ZipPart : public QIODevice
{
public:
    enum class Stop { None, Damaged, TooLarge, TextTooLong, Cancelled };

    // `declaredSize`: the size the zip's directory gives, for the progress only.
    ZipPart(unzFile zip, const SheetLimits &limits, const SheetProgress &progress,
            qint64 declaredSize);
    ~ZipPart() override;

    bool open(OpenMode mode) override;
    void close() override;
    bool isSequential() const override { return true; }
    // Why reading stopped before the end, if it did; Damaged also for a wrong checksum.
    Stop stop() const { return m_stop; }

    // The longest stretch of bytes without a '<' that a part may hold: a cell's limit in the
    // widest spelling a character can take (a numeric character reference), and room for a tag.
    static qint64 maxRunBytes(const SheetLimits &limits);

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    bool withinRuns(const char *data, qint64 size);

    unzFile m_zip;
    const SheetLimits &m_limits;
    const SheetProgress &m_progress;
    qint64 m_total;
    qint64 m_done = 0;
    qint64 m_run = 0;
    Stop m_stop = Stop::None;
};

// The workbook's zip container, through minizip: the zip library libxlsxwriter itself uses, so
// that one process holds one set of its functions. Its errors name the file.
class ZipArchive
{
public:
    ZipArchive(const QString &path, const SheetLimits &limits, SheetProgress progress);
    ~ZipArchive();
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    bool isOpen() const { return m_zip != nullptr; }
    bool has(const QString &name) const;
    // Opens a part for streaming. Throws SheetError when it is missing, encrypted or unreadable.
    std::unique_ptr<ZipPart> open(const QString &name) const;
    // A part of at most a megabyte (a mimetype, a manifest, relations), whole.
    QByteArray readSmall(const QString &name) const;
    // Closes a part whose reading has ended; throws SheetError (or SheetCancelled) when the part
    // stopped early, its checksum was wrong, or its XML (`xmlError`, empty when none) was bad.
    void finish(ZipPart &part, const QString &name, const QString &xmlError) const;

    [[noreturn]] void damaged(const QString &detail) const;
    // "… wird nicht eingelesen: <why>, die Grenze für …"
    [[noreturn]] void refuse(const QString &why) const;
    [[noreturn]] void encrypted() const;
    const QString &shownPath() const { return m_shownPath; }
    const SheetLimits &limits() const { return m_limits; }

private:
    unzFile m_zip;
    QString m_shownPath;
    SheetLimits m_limits;
    SheetProgress m_progress;
};
