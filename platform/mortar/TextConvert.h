#pragma once

#include <QString>

#include <memory>

// Wide text to a new zero-terminated UTF-8 byte buffer.
std::unique_ptr<char[]> wtou(const QString& text);

// Zero-terminated 8-bit text in the system's code page (UTF-8 on Linux) to wide text; null gives an empty text.
QString mtow(const char* text);
