#pragma once

#include <QString>

#include <cstddef>

// The MD5 digest of `length` bytes as 32 lower-case hexadecimal digits.
QString lutMD5(const void* data, size_t length);
