// The crash record the reporter reads from the crashed program's socket. Whatever the crashed program left in it
// (its registers, counts and texts come from a process in an unknown state), the reporter must write a well-formed
// dump and name its report without harm.
//
// The input's bytes go over a socket pair as the record; a record that is not whole or not from this process is
// refused. The record is then marked as this process's, so that the dump reads this very process with the
// registers, counts and texts of the input. A stack or frame pointer below kNearStack counts from this thread's
// stack pointer, so that the dump walks a real stack as well as made-up ones. The full-memory kind is left out: it
// would copy the fuzzer's whole memory at every run and adds no reading of the record.
#include "FuzzFail.h"
#include "CrashDumpJob.h"
#include "DumpReader.h"

#include "dump/CrashChannel.h"
#include "dump/CrashRecord.h"
#include "dump/DumpFormat.h"
#include "dump/MiniDump.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr uint64_t kNearStack = 1 << 16;

// The most a backtrace holds: the crashed instruction and the frames found above it.
constexpr size_t kMaxBacktraceLines = 1 + 1 + 64;

// Sends the bytes as a crashed program would and closes its end; true when the reporter took them as a record.
bool SendAndReceive(const void* bytes, size_t length, CrashRecord& record)
{
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        Fail("no socket pair");
    if (length > 0 && send(ends[1], bytes, length, MSG_NOSIGNAL) != static_cast<ssize_t>(length))
        Fail("the record could not be sent");
    close(ends[1]);
    CCrashChannel channel(ends[0]);
    return channel.Receive(record);
}

uint64_t NearStack(uint64_t address)
{
    const auto here = reinterpret_cast<uint64_t>(__builtin_frame_address(0));
    return address < kNearStack ? here + address : address;
}

std::string DumpOf(const CrashRecord& record)
{
    static const int file = memfd_create("dump", MFD_CLOEXEC);
    if (file < 0 || ftruncate(file, 0) != 0 || lseek(file, 0, SEEK_SET) != 0)
        Fail("no dump file");
    if (!MiniDumpWriteDump(record, file))
        Fail("the dump of a living process failed");
    std::string bytes(static_cast<size_t>(lseek(file, 0, SEEK_END)), '\0');
    if (pread(file, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
        Fail("the dump could not be read back");
    return bytes;
}

void CheckDump(const CrashRecord& record, const std::string& bytes)
{
    const DumpReader dump(bytes);
    if (!dump.valid || dump.dumpType != record.dumpType)
        Fail("the dump's streams do not fill the file");
    const uint32_t order[] = {dumpformat::kCrashInfo, dumpformat::kRegisters, dumpformat::kMemoryMap,
                              dumpformat::kBacktrace, dumpformat::kThreadStack};
    if (dump.streams.size() != std::size(order))
        Fail("the dump has other streams");
    for (size_t i = 0; i < std::size(order); ++i) {
        if (dump.streams[i].type != order[i])
            Fail("the dump's streams are out of order");
    }

    const auto registers = dump.Get<dumpformat::DumpRegisters>(dumpformat::kRegisters);
    const size_t registerBytes =
        sizeof(registers) + size_t{registers.count} * sizeof(uint64_t) + registers.floatStateSize;
    if (registers.count > CrashRecord::kMaxRegisters || registers.floatStateSize > CrashRecord::kFloatStateBytes ||
        dump.Text(dumpformat::kRegisters).size() != registerBytes)
        Fail("the register stream does not hold what its header says");

    const auto info = dump.Get<dumpformat::DumpCrashInfo>(dumpformat::kCrashInfo);
    if (std::memchr(info.version, '\0', sizeof(info.version)) == nullptr)
        Fail("the dump's version text is not terminated");

    const std::string backtrace = dump.Text(dumpformat::kBacktrace);
    if (backtrace.rfind("# frame pointers\n", 0) != 0 && backtrace.rfind("# stack scan\n", 0) != 0)
        Fail("the backtrace does not name its method");
    if (static_cast<size_t>(std::count(backtrace.begin(), backtrace.end(), '\n')) > kMaxBacktraceLines)
        Fail("the backtrace is longer than its limit");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CrashRecord record = {};
    const size_t sent = std::min(size, 2 * sizeof(CrashRecord));
    if (SendAndReceive(data, sent, record) && record.pid != getpid())
        Fail("a record naming another process was accepted");

    std::memcpy(&record, data, std::min(size, sizeof(record)));
    record.magic = CrashRecord::kMagic;
    record.size = sizeof(CrashRecord);
    record.pid = getpid();
    record.dumpType &= ~uint32_t{MiniDumpWithFullMemory};
    record.sp = NearStack(record.sp);
    record.fp = NearStack(record.fp);
    CrashRecord received = {};
    if (!SendAndReceive(&record, sizeof(record), received) || std::memcmp(&received, &record, sizeof(record)) != 0)
        Fail("a whole record from this process was refused");

    CheckDump(received, DumpOf(received));
    if (CCrashDumpJob::EntryName(received).size() > qsizetype{sizeof("zaq--dump.dmp") - 1 + sizeof(record.version)})
        Fail("the report's name ran past the version text");
    return 0;
}
