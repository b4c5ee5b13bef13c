/*
 * CRC-32 via zlib, fed in pieces because crc32 takes a uInt length that a size_t may exceed;
 * crc32(0, Z_NULL, 0) gives the starting value.
 */
#include "mortar/CRC_32.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

uint32_t CRC_32::CalcCRC(const void* data, size_t length) const
{
    const auto* bytes = static_cast<const Bytef*>(data);
    uLong crc = crc32(0L, Z_NULL, 0);
    while (length > 0) {
        const auto chunk = static_cast<uInt>(std::min<size_t>(length, std::numeric_limits<uInt>::max()));
        crc = crc32(crc, bytes, chunk);
        bytes += chunk;
        length -= chunk;
    }
    return static_cast<uint32_t>(crc);
}
