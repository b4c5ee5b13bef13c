#pragma once

#include <cstdint>

// Our crash dump file. Little-endian. A header, then streams until the end of the file:
//   header  "ZAQDUMP1" (8 bytes), u32 format version (1), u32 dump kind (MiniDump.h)
//   stream  u32 type, u32 reserved (0), u64 length of the data, the data
// Stream types and their data:
//   kCrashInfo    DumpCrashInfo
//   kRegisters    DumpRegisters, `count` u64 registers in the kernel's signal-frame order, `floatStateSize` bytes
//                 of the floating-point state (FXSAVE layout on x86-64)
//   kMemoryMap    the text of /proc/<pid>/maps
//   kBacktrace    UTF-8 text: a line naming the method ("# frame pointers" or "# stack scan"), then one line a
//                 frame, the crashed instruction first: "#<n> 0x<address> <module path or [anonymous]>+0x<offset>"
//   kThreadStack  u64 address, then the crashed thread's stack from below its stack pointer up
//   kMemory       u64 address, then a run of the process's memory (full dumps)
namespace dumpformat {

inline constexpr char kMagic[8] = {'Z', 'A', 'Q', 'D', 'U', 'M', 'P', '1'};
inline constexpr uint32_t kVersion = 1;

enum StreamType : uint32_t
{
    kCrashInfo = 1,
    kRegisters = 2,
    kMemoryMap = 3,
    kBacktrace = 4,
    kThreadStack = 5,
    kMemory = 6,
};

struct Header
{
    char magic[8];
    uint32_t version;
    uint32_t dumpType;
};
static_assert(sizeof(Header) == 16);

struct StreamHeader
{
    uint32_t type;
    uint32_t reserved;
    uint64_t length;
};
static_assert(sizeof(StreamHeader) == 16);

struct DumpCrashInfo
{
    uint32_t pid;
    uint32_t tid;
    int32_t signal;
    int32_t code;
    uint64_t faultAddress;
    int64_t time;
    char version[32];
};
static_assert(sizeof(DumpCrashInfo) == 64);

struct DumpRegisters
{
    uint32_t machine; // ELF machine number: 62 for x86-64
    uint32_t count;
    uint64_t pc;
    uint64_t sp;
    uint64_t fp;
    uint32_t floatStateSize;
    uint32_t reserved;
};
static_assert(sizeof(DumpRegisters) == 40);

} // namespace dumpformat
