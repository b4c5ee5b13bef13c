#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>
#include <string_view>

// Text in the 8-bit code pages the system speaks besides UTF-8, through iconv (Qt has no such codecs without ICU).

// Converts all of `input` from one iconv encoding to another. When `replacement` is given, the source is UTF-16LE and
// a character the target cannot hold (one unit, or a surrogate pair) becomes `replacement`; otherwise such a
// character, and any other fault, fails the conversion. A failure answers nothing and leaves errno set.
std::optional<std::string> ConvertCodePage(std::string_view input, const char* to, const char* from,
                                           const char* replacement);

// Wide text to ISO-8859-2 (the Tlen wire); a character the code page cannot hold becomes "?".
QByteArray wtoi2(const QString& text);

// ISO-8859-2 bytes to wide text; every byte has its character.
QString i2tow(const QByteArray& bytes);
