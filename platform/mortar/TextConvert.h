#pragma once

#include <QString>

#include <memory>

// Wide text to a new zero-terminated UTF-8 byte buffer.
std::unique_ptr<char[]> wtou(const QString& text);

// Zero-terminated 8-bit text in the system's code page (UTF-8 on Linux) to wide text; null gives an empty text.
QString mtow(const char* text);

// Wide text in a buffer of `capacity` characters: up to its terminator or the buffer's end, whichever comes first;
// null gives an empty text.
QString BoundedText(const char16_t* text, qsizetype capacity);
