#pragma once

#include <cstdint>
#include <type_traits>

// What the fatal-signal handler records about a crash and hands to the reporter process, which reads the rest of
// what it needs from the crashed process while that one waits.
struct CrashRecord
{
    static constexpr uint32_t kMagic = 0x5A435231; // "ZCR1"
    static constexpr int kMaxRegisters = 32;
    static constexpr int kFloatStateBytes = 512;

    uint32_t magic;
    uint32_t size;
    int32_t pid;
    int32_t tid; // the crashed thread
    int32_t signal;
    int32_t code; // the signal's code (si_code)
    uint64_t faultAddress;
    int64_t time;      // seconds since 1970
    uint32_t dumpType; // the dump kind (MiniDump.h)
    uint32_t registerCount;
    uint64_t pc;
    uint64_t sp;
    uint64_t fp;
    uint64_t registers[kMaxRegisters]; // the general registers in the order of the kernel's signal frame
    uint32_t floatStateSize;
    uint8_t floatState[kFloatStateBytes];
    char version[32];  // the program's version text
    char clientId[64]; // who sends the report
};
static_assert(std::is_trivially_copyable_v<CrashRecord>);
