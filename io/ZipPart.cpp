/*
 * Reads single entries of a zip container through minizip and stops a read as soon as the inflated
 * bytes break a limit. ZipArchive::open locates an entry (has makes it minizip's current file),
 * refuses encrypted ones and hands out a ZipPart over that current file. The part checks each
 * inflated chunk for size, run length and cancellation, and keeps the first reason it stopped.
 * ZipArchive::finish closes the part and turns that reason, or the caller's XML error, into
 * SheetError or SheetCancelled. The calls must go open, read, then finish.
 */
#include "io/ZipPart.h"

#include <algorithm>
#include <cstring>

#include <QDir>
#include <QFile>

#include "util/GermanNumbers.h"

namespace {

// Bytes inflated per read: small enough that the progress hears from the reader many times a
// second, large enough that the call costs nothing beside inflating.
constexpr qint64 chunkBytes = 64 * 1024;
constexpr qint64 maxSmallPartBytes = 1 << 20;

} // namespace

// The progress runs against the declared size only when it is positive and below partBytes; a zero
// or oversized figure falls back to partBytes.
ZipPart::ZipPart(unzFile zip, const SheetLimits &limits, const SheetProgress &progress,
                 qint64 declaredSize)
    : m_zip(zip), m_limits(limits), m_progress(progress),
      m_total(declaredSize > 0 && declaredSize < limits.partBytes ? declaredSize : limits.partBytes)
{
}

ZipPart::~ZipPart()
{
    close();
}

qint64 ZipPart::maxRunBytes(const SheetLimits &limits)
{
    // Sixteen bytes per allowed character plus 64 KiB for a tag: with cellChars 1000 the limit is
    // 16 000 + 65 536 = 81 536 bytes.
    return 16 * static_cast<qint64>(limits.cellChars) + 64 * 1024;
}

bool ZipPart::open(OpenMode mode)
{
    // The QIODevice is opened only after minizip has opened the current entry, so a failed entry
    // leaves the part closed.
    return unzOpenCurrentFile(m_zip) == UNZ_OK && QIODevice::open(mode);
}

void ZipPart::close()
{
    if (!isOpen())
        return;
    // The checksum is tested here, once the whole part has been read.
    if (unzCloseCurrentFile(m_zip) != UNZ_OK && m_stop == Stop::None)
        m_stop = Stop::Damaged;
    QIODevice::close();
}

qint64 ZipPart::readData(char *data, qint64 maxSize)
{
    // Once stopped, every later read fails, so the reader cannot go on past a limit.
    if (m_stop != Stop::None)
        return -1;
    const int got =
        unzReadCurrentFile(m_zip, data, static_cast<unsigned>(std::min(maxSize, chunkBytes)));
    // The inflated total is summed before it is compared, so the check is on everything read so
    // far, not on the declared size.
    if (got < 0)
        m_stop = Stop::Damaged;
    else if ((m_done += got) > m_limits.partBytes)
        m_stop = Stop::TooLarge;
    else if (!withinRuns(data, got))
        m_stop = Stop::TextTooLong;
    else if (m_progress && !m_progress(std::min(m_done, m_total), m_total))
        m_stop = Stop::Cancelled;
    // Each stop shows up as a read error; the reason stays in stop() for finish.
    return m_stop == Stop::None ? got : -1;
}

bool ZipPart::withinRuns(const char *data, qint64 size)
{
    const qint64 limit = maxRunBytes(m_limits);
    const char *at = data;
    const char *const end = data + size;
    while (at < end) {
        const auto *open = static_cast<const char *>(std::memchr(at, '<', std::size_t(end - at)));
        // The run carries over between chunks: with a run of 5, the chunk "abc<de" reaches 8 at
        // the '<', starts again and leaves 2 for the next chunk.
        m_run += (open ? open : end) - at;
        if (m_run > limit)
            return false;
        if (!open)
            break;
        m_run = 0;
        at = open + 1;
    }
    return true;
}

ZipArchive::ZipArchive(const QString &path, const SheetLimits &limits, SheetProgress progress)
    : m_zip(unzOpen64(QFile::encodeName(path).constData())),
      m_shownPath(QDir::toNativeSeparators(path)), m_limits(limits), m_progress(std::move(progress))
{
}

ZipArchive::~ZipArchive()
{
    if (m_zip)
        unzClose(m_zip);
}

bool ZipArchive::has(const QString &name) const
{
    // The third argument asks for a case-sensitive match; a hit also makes the entry current for
    // the calls that follow.
    return unzLocateFile(m_zip, name.toUtf8().constData(), 1) == UNZ_OK;
}

std::unique_ptr<ZipPart> ZipArchive::open(const QString &name) const
{
    if (!has(name))
        damaged(QStringLiteral("%1 fehlt").arg(name));
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        damaged(QStringLiteral("%1 nicht lesbar").arg(name));
    // Bit 0 of the zip's general-purpose flag marks an encrypted entry.
    if (info.flag & 1u) // the zip's own encryption: without the password only noise
        encrypted();
    auto part = std::make_unique<ZipPart>(m_zip, m_limits, m_progress,
                                          static_cast<qint64>(info.uncompressed_size));
    if (!part->open(QIODevice::ReadOnly))
        damaged(QStringLiteral("%1 nicht lesbar").arg(name));
    return part;
}

QByteArray ZipArchive::readSmall(const QString &name) const
{
    const auto part = open(name);
    // At most one MiB is read; finish then reports any stop reason before the bytes are returned.
    const QByteArray bytes = part->read(maxSmallPartBytes);
    finish(*part, name, QString());
    return bytes;
}

void ZipArchive::finish(ZipPart &part, const QString &name, const QString &xmlError) const
{
    part.close();
    // Each throwing case ends in a [[noreturn]] call, so no case falls through; xmlError is looked
    // at only when reading ended normally.
    switch (part.stop()) {
    case ZipPart::Stop::Cancelled:
        throw SheetCancelled();
    case ZipPart::Stop::TooLarge:
        // The limit is shown in whole MiB, rounded down.
        refuse(QStringLiteral("„%1“ ist entpackt größer als %2 MB, die Grenze für einen Teil "
                              "einer Arbeitsmappe")
                   .arg(name, germanNumber(m_limits.partBytes / (1024 * 1024))));
    case ZipPart::Stop::TextTooLong:
        refuse(QStringLiteral("„%1“ enthält einen Text oder eine Angabe von mehr als %2 Zeichen, "
                              "die Grenze für eine Zelle")
                   .arg(name, germanNumber(m_limits.cellChars)));
    case ZipPart::Stop::Damaged:
        damaged(QStringLiteral("%1 unvollständig").arg(name));
    case ZipPart::Stop::None:
        break;
    }
    if (!xmlError.isEmpty())
        damaged(QStringLiteral("%1: %2").arg(name, xmlError));
}

void ZipArchive::damaged(const QString &detail) const
{
    throw SheetError(QStringLiteral("Die Arbeitsmappe %1 ist beschädigt und kann nicht gelesen "
                                    "werden (%2).")
                         .arg(m_shownPath, detail));
}

void ZipArchive::refuse(const QString &why) const
{
    throw SheetError(
        QStringLiteral("Die Arbeitsmappe %1 wird nicht eingelesen: %2.").arg(m_shownPath, why));
}

void ZipArchive::encrypted() const
{
    throw SheetError(QStringLiteral("%1 ist mit einem Kennwort verschlüsselt; bitte als .xlsx "
                                    "oder .ods ohne Kennwort speichern.")
                         .arg(m_shownPath));
}
