/*
 * Runs MiniDumpWriteDump directly against the test process itself. A crash record, read from
 * stored test data or built in place, gets this process's pid and tid so the writer reads live
 * maps and memory. The dump lands in an anonymous memory file, which DumpReader then parses. The
 * one test feeds records whose frame, stack or saved frame pointer sits at the top of the address
 * space, and checks that a dump is still written, the registers are copied and the backtrace
 * starts with the crashing pc.
 */
#include "BuildPaths.h"
#include "DumpReader.h"

#include "dump/MiniDump.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// Clears only the low three bits: 0xFFFFFFFFFFFFFFF8, which is -8 as a two's-complement 64-bit
// value.
constexpr uint64_t kMinusEight = ~uint64_t{7};

std::string ReadData(const std::string& name)
{
    std::ifstream file(std::string(ZAQ_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A record as the crashed process sends it, naming this process so that its maps and memory can be read.
CrashRecord RecordOfThisProcess(const std::string& bytes)
{
    CrashRecord record = {};
    EXPECT_EQ(bytes.size(), sizeof(record));
    // Copying at most sizeof(record) keeps a wrong-sized data file from overrunning the record;
    // the size mismatch is still reported above.
    std::memcpy(&record, bytes.data(), std::min(bytes.size(), sizeof(record)));
    // size, pid and tid are overwritten after the copy, so stored values never point the writer at
    // another process.
    record.size = sizeof(record);
    record.pid = getpid();
    record.tid = getpid();
    return record;
}

CrashRecord RecordOfThisProcess()
{
    CrashRecord record = {};
    record.magic = CrashRecord::kMagic;
    // Goes through the byte overload so that both paths set size, pid and tid the same way.
    return RecordOfThisProcess(std::string(reinterpret_cast<const char*>(&record), sizeof(record)));
}

std::string DumpOf(const CrashRecord& record, bool& written)
{
    const int file = memfd_create("zaq-dump-test", MFD_CLOEXEC);
    EXPECT_GE(file, 0);
    written = MiniDumpWriteDump(record, file);
    // The end offset is the file's size; pread then reads from offset 0 without depending on the
    // moved file offset.
    std::string dump(static_cast<size_t>(lseek(file, 0, SEEK_END)), '\0');
    EXPECT_EQ(pread(file, dump.data(), dump.size(), 0), static_cast<ssize_t>(dump.size()));
    close(file);
    return dump;
}

std::string FrameText(int index, uint64_t address)
{
    char text[64];
    // For example, index 1 and address 0x401000 give "#1 0x0000000000401000 ".
    std::snprintf(text, sizeof(text), "#%d 0x%016llx ", index, static_cast<unsigned long long>(address));
    return text;
}

void SomeCode() {}

// A stack frame outside the real stack whose saved frame pointer is -8: the next step of the frame-pointer walk.
uint64_t g_frameWithSavedPointerMinusEight[2];

} // namespace

TEST(MiniDump, PointersAtTheTopOfTheAddressSpaceEndTheBacktraceNotTheReporter)
{
    const uint64_t code = reinterpret_cast<uint64_t>(&SomeCode);
    // The frame is laid out as [saved frame pointer, return address]: the walk reads -8 as the
    // next frame and SomeCode's address as the caller.
    g_frameWithSavedPointerMinusEight[0] = kMinusEight;
    g_frameWithSavedPointerMinusEight[1] = code;
    CrashRecord savedFramePointer = RecordOfThisProcess();
    savedFramePointer.pc = code;
    savedFramePointer.fp = reinterpret_cast<uint64_t>(g_frameWithSavedPointerMinusEight);
    savedFramePointer.sp = savedFramePointer.fp;

    const struct
    {
        const char* what;
        CrashRecord record;
        uint64_t firstCaller; // 0: none is expected
    } cases[] = {
        {"frame pointer -8", RecordOfThisProcess(ReadData("crash-record-fp-minus8.bin")), 0},
        {"stack pointer -8", RecordOfThisProcess(ReadData("crash-record-sp-minus8.bin")), 0},
        {"saved frame pointer -8 on the stack", savedFramePointer, code},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool written = false;
        const DumpReader dump(DumpOf(c.record, written));
        EXPECT_TRUE(written);
        ASSERT_TRUE(dump.valid);
        const auto registers = dump.Get<dumpformat::DumpRegisters>(dumpformat::kRegisters);
        EXPECT_EQ(registers.sp, c.record.sp);
        EXPECT_EQ(registers.fp, c.record.fp);
        const std::string backtrace = dump.Text(dumpformat::kBacktrace);
        EXPECT_NE(backtrace.find(FrameText(0, c.record.pc)), std::string::npos) << backtrace;
        // Only the in-memory frame has a readable caller, so for the data-file cases only frame 0
        // is checked.
        if (c.firstCaller != 0) {
            EXPECT_NE(backtrace.find(FrameText(1, c.firstCaller)), std::string::npos) << backtrace;
        }
    }
}
