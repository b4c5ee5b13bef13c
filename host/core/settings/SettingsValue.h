#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// One named value of a settings store, with its data as the SDB file holds it.
struct CSettingsValue
{
    enum Type : int32_t
    {
        Int = 1,
        String = 2,
        Int64 = 4
    };
    enum Flags : uint32_t
    {
        Encrypted = 0x1,
        CrcPresent = 0x2
    };

    QString name;       // compared exactly, with case
    int32_t type = 0;   // a Type; other codes are kept as read
    uint32_t flags = 0; // other bits are kept as read
    QByteArray data;    // 4 bytes (Int, little-endian), 8 bytes (Int64) or the string data
};
