/*
 * Parses a dump held in memory: the fixed header must match the format's magic and version, then
 * the remaining bytes are cut into streams, each a stream header followed by its body, kept in
 * file order. valid turns true only when the header matched and every stream header and body
 * fitted inside the bytes. On a truncated stream, the streams read so far are kept but valid stays
 * false. First, Get and Text look up the earliest stream of a type. AddressOf and MemoryHolds
 * treat a memory stream's first eight bytes as its start address and the rest as its contents.
 */
#pragma once

#include "dump/DumpFormat.h"

#include <cstring>
#include <string>
#include <vector>

// Reads a dump file for the tests: its header and its streams in order.
struct DumpReader
{
    struct Stream
    {
        uint32_t type = 0;
        std::string data;
    };

    bool valid = false;
    uint32_t dumpType = 0;
    std::vector<Stream> streams;

    explicit DumpReader(const std::string& bytes)
    {
        dumpformat::Header header = {};
        if (bytes.size() < sizeof(header))
            return;
        std::memcpy(&header, bytes.data(), sizeof(header));
        if (std::memcmp(header.magic, dumpformat::kMagic, sizeof(header.magic)) != 0 ||
            header.version != dumpformat::kVersion)
            return;
        dumpType = header.dumpType;
        size_t at = sizeof(header);
        // at always points at a stream header here and never passes bytes.size(), so the
        // remaining-bytes subtractions below cannot wrap.
        while (at < bytes.size()) {
            dumpformat::StreamHeader stream = {};
            if (bytes.size() - at < sizeof(stream))
                return;
            std::memcpy(&stream, bytes.data() + at, sizeof(stream));
            at += sizeof(stream);
            if (bytes.size() - at < stream.length)
                return;
            streams.push_back({stream.type, bytes.substr(at, stream.length)});
            at += stream.length;
        }
        valid = true;
    }

    const Stream* First(uint32_t type) const
    {
        for (const Stream& stream : streams)
            if (stream.type == type)
                return &stream;
        return nullptr;
    }

    template <typename Record> Record Get(uint32_t type) const
    {
        // A missing or too-short stream yields a value-initialized record, so tests see zeros
        // rather than reading past the data.
        Record record = {};
        const Stream* stream = First(type);
        if (stream != nullptr && stream->data.size() >= sizeof(record))
            std::memcpy(&record, stream->data.data(), sizeof(record));
        return record;
    }

    std::string Text(uint32_t type) const
    {
        const Stream* stream = First(type);
        return stream == nullptr ? std::string() : stream->data;
    }

    // The address a memory stream starts at.
    static uint64_t AddressOf(const Stream& stream)
    {
        uint64_t address = 0;
        if (stream.data.size() >= sizeof(address))
            std::memcpy(&address, stream.data.data(), sizeof(address));
        return address;
    }

    // True when some thread-stack or memory stream holds `text`.
    bool MemoryHolds(uint32_t type, const std::string& text) const
    {
        for (const Stream& stream : streams)
            if (stream.type == type && stream.data.find(text, sizeof(uint64_t)) != std::string::npos)
                return true;
        return false;
    }
};
