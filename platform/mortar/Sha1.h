#pragma once

#include <QString>

#include <cstddef>

// The SHA-1 digest of `length` bytes as 40 lower-case hexadecimal digits.
QString lutSHA1(const void* data, size_t length);
