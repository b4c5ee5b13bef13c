#pragma once

#include "dump/CrashRecord.h"

#include <cstdint>

// Dump kinds. Every dump holds the crash, the crashed thread's registers, a backtrace, the memory map and the crashed
// thread's stack; MiniDumpWithFullMemory adds every writable mapping that can be read. The other bits are kept in
// the dump's header and change nothing else.
enum : uint32_t
{
    MiniDumpNormal = 0x0,
    MiniDumpWithDataSegs = 0x1,
    MiniDumpWithFullMemory = 0x2,
    MiniDumpFilterMemory = 0x8,
    MiniDumpWithoutOptionalData = 0x400,
};

// Writes the dump (DumpFormat.h) of the crashed process that `record` describes to the open file `file`, reading
// the process's memory while its fatal-signal handler waits. False when the process cannot be read or the file
// cannot be written.
bool MiniDumpWriteDump(const CrashRecord& record, int file);

// Mappings larger than this are left out of full dumps: they are address-space reservations (sanitizer shadows,
// allocator arenas), not data the program wrote.
inline constexpr uint64_t kMaxDumpedMappingBytes = uint64_t{1} << 30;
// The most of the crashed thread's stack a dump holds, from its stack pointer up.
inline constexpr uint64_t kMaxDumpedStackBytes = 1 << 20;
