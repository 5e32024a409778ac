#pragma once

#include <QByteArrayView>

// Calls `each` with every line of `text`, without its LF or CR LF; a last line without an end
// counts too. Generated data files are read this way, whatever system wrote them.
template <typename Each> void forEachLine(QByteArrayView text, Each each)
{
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        QByteArrayView line = text.sliced(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        each(line);
        start = end + 1;
    }
}
