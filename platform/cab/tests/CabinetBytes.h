#pragma once

#include <QByteArray>
#include <QDate>
#include <QTime>

#include <cstdint>
#include <vector>

// Cabinets written byte by byte, for what the tools cannot make: sets spread over several files, other signatures,
// attributes, UTF-8 and Latin-1 names, names that lead elsewhere. One folder, stored without compression.
namespace CabinetBytes {

constexpr uint16_t kContinuedFromPrevious = 0xFFFD;
constexpr uint16_t kContinuedToNext = 0xFFFE;

struct Entry
{
    QByteArray name;
    uint32_t size = 0;
    uint32_t offset = 0; // in the folder's data
    uint16_t folder = 0; // or one of the continuation marks
    uint16_t attributes = 0x20;
    QDate date = QDate(2021, 6, 15);
    QTime time = QTime(14, 30, 20);
};

// A data block; an uncompressed size of 0 marks a block that goes on in the next cabinet.
struct Block
{
    QByteArray data;
    uint16_t uncompressed = 0;
};

struct CabFile
{
    QByteArray signature = "MSCF";
    QByteArray previousName; // the cabinet this one continues, or empty
    QByteArray nextName;     // the cabinet that continues this one, or empty
    uint16_t index = 0;      // in the set
    std::vector<Entry> entries;
    std::vector<Block> blocks;
};

inline void Put16(QByteArray& bytes, uint16_t value)
{
    bytes.append(char(value & 0xFF)).append(char(value >> 8));
}

inline void Put32(QByteArray& bytes, uint32_t value)
{
    Put16(bytes, uint16_t(value & 0xFFFF));
    Put16(bytes, uint16_t(value >> 16));
}

inline void PutName(QByteArray& bytes, const QByteArray& name)
{
    bytes.append(name).append('\0');
}

inline uint16_t DosDate(const QDate& date)
{
    return uint16_t(((date.year() - 1980) << 9) | (date.month() << 5) | date.day());
}

inline uint16_t DosTime(const QTime& time)
{
    return uint16_t((time.hour() << 11) | (time.minute() << 5) | (time.second() / 2));
}

inline QByteArray Build(const CabFile& cabinet)
{
    constexpr int kHeaderSize = 36;
    constexpr int kFolderSize = 8;
    constexpr uint16_t kHasPrevious = 1;
    constexpr uint16_t kHasNext = 2;

    QByteArray names;
    uint16_t flags = 0;
    if (!cabinet.previousName.isEmpty()) {
        flags |= kHasPrevious;
        PutName(names, cabinet.previousName);
        PutName(names, "disk");
    }
    if (!cabinet.nextName.isEmpty()) {
        flags |= kHasNext;
        PutName(names, cabinet.nextName);
        PutName(names, "disk");
    }
    QByteArray files;
    for (const Entry& entry : cabinet.entries) {
        Put32(files, entry.size);
        Put32(files, entry.offset);
        Put16(files, entry.folder);
        Put16(files, DosDate(entry.date));
        Put16(files, DosTime(entry.time));
        Put16(files, entry.attributes);
        PutName(files, entry.name);
    }
    QByteArray data;
    for (const Block& block : cabinet.blocks) {
        Put32(data, 0); // no checksum
        Put16(data, uint16_t(block.data.size()));
        Put16(data, block.uncompressed);
        data.append(block.data);
    }

    const uint32_t filesOffset = uint32_t(kHeaderSize + names.size() + kFolderSize);
    const uint32_t dataOffset = filesOffset + uint32_t(files.size());
    QByteArray bytes = cabinet.signature.left(4);
    Put32(bytes, 0);
    Put32(bytes, dataOffset + uint32_t(data.size()));
    Put32(bytes, 0);
    Put32(bytes, filesOffset);
    Put32(bytes, 0);
    bytes.append(char(3)).append(char(1));
    Put16(bytes, 1);
    Put16(bytes, uint16_t(cabinet.entries.size()));
    Put16(bytes, flags);
    Put16(bytes, 0x1234);
    Put16(bytes, cabinet.index);
    bytes.append(names);
    Put32(bytes, dataOffset);
    Put16(bytes, uint16_t(cabinet.blocks.size()));
    Put16(bytes, 0); // stored
    return bytes + files + data;
}

// A cabinet of whole files, laid one after the other in one block.
inline CabFile WholeFiles(const std::vector<std::pair<QByteArray, QByteArray>>& namesAndContents)
{
    CabFile cabinet;
    Block block;
    for (const auto& [name, content] : namesAndContents) {
        Entry entry;
        entry.name = name;
        entry.size = uint32_t(content.size());
        entry.offset = uint32_t(block.data.size());
        cabinet.entries.push_back(entry);
        block.data += content;
    }
    block.uncompressed = uint16_t(block.data.size());
    cabinet.blocks.push_back(block);
    return cabinet;
}

} // namespace CabinetBytes
