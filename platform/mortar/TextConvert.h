#pragma once

#include <QString>

#include <memory>

// Wide text to a new zero-terminated UTF-8 byte buffer.
std::unique_ptr<char[]> wtou(const QString& text);

// Zero-terminated 8-bit text in the system's code page (UTF-8 on Linux) to wide text; null gives an empty text.
QString mtow(const char* text);

// The text of a zero-terminated UTF-16 string of the plug-in interface; null gives an empty (null) text. A leading
// byte-order mark is read and dropped, as the UTF-16 decoder does.
QString FromUtf16(const char16_t* text);

// Wide text in a buffer of `capacity` characters: up to its terminator or the buffer's end, whichever comes first;
// null gives an empty text.
QString BoundedText(const char16_t* text, qsizetype capacity);
