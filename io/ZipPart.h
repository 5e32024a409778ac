#pragma once

#include <unzip.h>

#include <QIODevice>

// One part of the zip container, inflated as it is read.
class ZipPart : public QIODevice
{
public:
    explicit ZipPart(unzFile zip) : m_zip(zip) {}
    ~ZipPart() override { close(); }

    bool open(OpenMode mode) override
    {
        return unzOpenCurrentFile(m_zip) == UNZ_OK && QIODevice::open(mode);
    }
    void close() override
    {
        if (!isOpen())
            return;
        // The checksum is tested here, once the whole part has been read.
        if (unzCloseCurrentFile(m_zip) != UNZ_OK)
            m_failed = true;
        QIODevice::close();
    }
    bool isSequential() const override { return true; }
    // Whether inflating failed or the part's checksum was wrong.
    bool failed() const { return m_failed; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const int got = unzReadCurrentFile(
            m_zip, data, static_cast<unsigned>(std::min<qint64>(maxSize, 1 << 20)));
        if (got < 0) {
            m_failed = true;
            return -1;
        }
        return got;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    unzFile m_zip;
    bool m_failed = false;
};
