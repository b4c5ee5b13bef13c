#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>

// `length` bytes as padded standard Base64 text without line breaks.
QString lutBase64Encode(const void* data, size_t length);

// The bytes of a Base64 text; line breaks and blanks inside it are skipped. A text that is not Base64 decodes to
// nothing.
QByteArray lutBase64Decode(const QString& text);
