#pragma once

#include <cstddef>
#include <cstdint>

// The CRC-32 of zip files (polynomial 0xEDB88320, initial and final value 0xFFFFFFFF).
class CRC_32
{
public:
    uint32_t CalcCRC(const void* data, size_t length) const;
};
