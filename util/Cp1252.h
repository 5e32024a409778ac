#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Windows-1252, the 8-bit code page that country files and CSV files use.
namespace cp1252 {

// One byte as a UTF-16 unit. The five bytes that the code page leaves undefined map to the C1
// control of the same number, as Windows does.
char16_t toUnicode(unsigned char byte);

// Decodes into `out`, which has room for bytes.size() units.
void decode(QByteArrayView bytes, char16_t *out);

// Characters the code page cannot hold become '?'.
QByteArray encode(QStringView text);

} // namespace cp1252
