/*
 * Builds the dump file of a crashed process from outside that process. MiniDumpWriteDump parses
 * /proc/<pid>/maps into Mappings, copies the crashed thread's stack through ProcessMemory and
 * derives a backtrace from that copy. It then writes the header and the streams through
 * DumpWriter, which drops every write after the first failed one and reports the failure through
 * Ok. Full dumps add the touched pages of writable mappings, found through /proc/<pid>/pagemap.
 * Stack words are checked against the copy's bounds and the mappings before they are followed.
 */
#include "dump/MiniDump.h"

#include "dump/DumpFormat.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <elf.h>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// The x86-64 ABI lets a leaf function use 128 bytes below the stack pointer, so those bytes are
// copied too.
constexpr size_t kRedZoneBytes = 128;
constexpr size_t kMaxFrames = 64;
constexpr size_t kMemoryChunkBytes = 1 << 20;
// Bits 63 and 62 of a pagemap entry mark a page that is present in RAM or in swap.
constexpr uint64_t kPagePresent = uint64_t{1} << 63;
constexpr uint64_t kPageSwapped = uint64_t{1} << 62;

struct Mapping
{
    uint64_t start = 0;
    uint64_t end = 0;
    uint64_t offset = 0;
    std::string permissions;
    std::string path;

    bool Contains(uint64_t address) const { return address >= start && address < end; }
    // permissions holds the maps column, such as "rw-p"; each check is guarded by the column's
    // length.
    bool Readable() const { return !permissions.empty() && permissions[0] == 'r'; }
    bool Writable() const { return permissions.size() > 1 && permissions[1] == 'w'; }
    bool Executable() const { return permissions.size() > 2 && permissions[2] == 'x'; }
};

class FileDescriptor
{
public:
    explicit FileDescriptor(int descriptor) : m_descriptor(descriptor) {}
    ~FileDescriptor()
    {
        if (m_descriptor >= 0)
            close(m_descriptor);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_descriptor; }

private:
    int m_descriptor;
};

std::string ProcPath(int32_t pid, const char* name)
{
    return "/proc/" + std::to_string(pid) + "/" + name;
}

bool ReadWholeFile(const std::string& path, std::string& text)
{
    const FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0)
        return false;
    char buffer[65536];
    // A /proc file reports no size, so it is read until read returns 0.
    for (;;) {
        const ssize_t got = read(file.Get(), buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        text.append(buffer, static_cast<size_t>(got));
    }
}

std::vector<Mapping> ParseMaps(const std::string& text)
{
    std::vector<Mapping> mappings;
    size_t lineStart = 0;
    while (lineStart < text.size()) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = text.size();
        const std::string line = text.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;

        Mapping mapping;
        char permissions[8] = {};
        int pathStart = 0;
        // The dev and inode columns are skipped. %n records where the path begins and is not
        // counted in the result, so 4 conversions mean a usable line. A line without a path leaves
        // pathStart at 0 or at the line's end, and the path empty.
        if (std::sscanf(line.c_str(), "%" SCNx64 "-%" SCNx64 " %7s %" SCNx64 " %*s %*s %n", &mapping.start,
                        &mapping.end, permissions, &mapping.offset, &pathStart) < 4)
            continue;
        mapping.permissions = permissions;
        if (pathStart > 0 && static_cast<size_t>(pathStart) < line.size())
            mapping.path = line.substr(static_cast<size_t>(pathStart));
        mappings.push_back(std::move(mapping));
    }
    return mappings;
}

const Mapping* MappingOf(const std::vector<Mapping>& mappings, uint64_t address)
{
    for (const Mapping& mapping : mappings)
        if (mapping.Contains(address))
            return &mapping;
    return nullptr;
}

// The crashed process's memory, read through /proc/<pid>/mem or, where that is closed, process_vm_readv.
class ProcessMemory
{
public:
    explicit ProcessMemory(int32_t pid) : m_pid(pid), m_file(open(ProcPath(pid, "mem").c_str(), O_RDONLY | O_CLOEXEC))
    {
    }

    // The bytes read from `address` on, fewer than `length` where the memory ends or cannot be read.
    size_t Read(uint64_t address, void* buffer, size_t length) const
    {
        // A pread that fails or returns nothing falls through to process_vm_readv, which may still
        // read the same range.
        if (m_file.Get() >= 0) {
            const ssize_t got = pread(m_file.Get(), buffer, length, static_cast<off_t>(address));
            if (got > 0)
                return static_cast<size_t>(got);
        }
        iovec local = {buffer, length};
        iovec remote = {reinterpret_cast<void*>(address), length};
        const ssize_t got = process_vm_readv(m_pid, &local, 1, &remote, 1, 0);
        return got > 0 ? static_cast<size_t>(got) : 0;
    }

private:
    int32_t m_pid;
    FileDescriptor m_file;
};

class DumpWriter
{
public:
    explicit DumpWriter(int file) : m_file(file) {}

    void Header(uint32_t dumpType)
    {
        dumpformat::Header header = {};
        std::memcpy(header.magic, dumpformat::kMagic, sizeof(header.magic));
        header.version = dumpformat::kVersion;
        header.dumpType = dumpType;
        Write(&header, sizeof(header));
    }

    void Stream(uint32_t type, const void* first, size_t firstLength, const void* second = nullptr,
                size_t secondLength = 0)
    {
        // The stream length covers both parts, so an address prefix and its run of bytes form one
        // stream.
        const dumpformat::StreamHeader header = {type, 0, firstLength + secondLength};
        Write(&header, sizeof(header));
        Write(first, firstLength);
        Write(second, secondLength);
    }

    bool Ok() const { return m_ok; }

private:
    void Write(const void* data, size_t length)
    {
        const auto* bytes = static_cast<const char*>(data);
        // After the first failure every later write is dropped, so a dump that breaks off ends
        // there and Ok reports false.
        while (m_ok && length > 0) {
            const ssize_t written = write(m_file, bytes, length);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                m_ok = false;
                return;
            }
            bytes += written;
            length -= static_cast<size_t>(written);
        }
    }

    int m_file;
    bool m_ok = true;
};

// The crashed thread's stack from just below its stack pointer (the red zone a leaf function may use) up to the end
// of the stack's mapping.
struct StackCopy
{
    uint64_t address = 0;
    std::vector<uint8_t> bytes;

    // The word at `at`, when all of it was copied. The addresses come from the crashed process and may be anything,
    // so the check is made on offsets, which cannot wrap around.
    bool Word(uint64_t at, uint64_t& value) const
    {
        // For example, with address 0x1000 and 16 bytes, at 0x1008 gives offset 8 with 8 bytes
        // left and succeeds, while 0x1009 leaves 7 and fails. An at below address fails before any
        // subtraction.
        if (at < address || at - address > bytes.size() || bytes.size() - (at - address) < sizeof(value))
            return false;
        std::memcpy(&value, bytes.data() + (at - address), sizeof(value));
        return true;
    }
};

StackCopy CopyStack(const ProcessMemory& memory, const std::vector<Mapping>& mappings, uint64_t sp)
{
    StackCopy stack;
    const Mapping* mapping = MappingOf(mappings, sp);
    if (mapping == nullptr)
        return stack;
    // The copy starts at most kRedZoneBytes below sp, but never below the mapping and without
    // wrapping when sp is under 128. Example: sp 0x7000 in a mapping ending at 0x9000 copies
    // 0x6f80 to 0x9000, which is 0x2080 bytes.
    stack.address = std::max(mapping->start, sp > kRedZoneBytes ? sp - kRedZoneBytes : 0);
    const uint64_t end = sp + std::min(mapping->end - sp, kMaxDumpedStackBytes);
    stack.bytes.resize(end - stack.address);
    // Shrinks the copy to the bytes actually read, so Word never returns zeros that were not read.
    stack.bytes.resize(memory.Read(stack.address, stack.bytes.data(), stack.bytes.size()));
    return stack;
}

bool IsCode(const std::vector<Mapping>& mappings, uint64_t address)
{
    const Mapping* mapping = MappingOf(mappings, address);
    return mapping != nullptr && mapping->Executable();
}

// Return addresses found by following the frame-pointer chain.
std::vector<uint64_t> FramePointerChain(const StackCopy& stack, const std::vector<Mapping>& mappings, uint64_t fp)
{
    std::vector<uint64_t> frames;
    while (frames.size() < kMaxFrames) {
        // A frame holds the caller's frame pointer at fp and the return address at fp + 8.
        uint64_t next = 0;
        uint64_t returnAddress = 0;
        if (fp % sizeof(uint64_t) != 0 || !stack.Word(fp, next) || !stack.Word(fp + 8, returnAddress) ||
            !IsCode(mappings, returnAddress))
            break;
        frames.push_back(returnAddress);
        // The stack grows down, so each caller's frame lies higher. A pointer that does not climb
        // ends the walk and keeps a corrupt chain from looping.
        if (next <= fp)
            break;
        fp = next;
    }
    return frames;
}

// Every word on the stack above the stack pointer that points into code: the return addresses among them.
std::vector<uint64_t> StackScan(const StackCopy& stack, const std::vector<Mapping>& mappings, uint64_t sp)
{
    std::vector<uint64_t> frames;
    uint64_t value = 0;
    // Every word at sp, sp + 8 and so on is tried, so stale code addresses left on the stack show
    // up as well. The scan stops at kMaxFrames hits or at the end of the copy.
    for (uint64_t at = sp; frames.size() < kMaxFrames && stack.Word(at, value); at += 8)
        if (IsCode(mappings, value))
            frames.push_back(value);
    return frames;
}

std::string FrameLine(size_t index, uint64_t address, const std::vector<Mapping>& mappings)
{
    const Mapping* mapping = MappingOf(mappings, address);
    std::string module = "[unknown]";
    uint64_t offset = address;
    if (mapping != nullptr) {
        module = mapping->path.empty() ? "[anonymous]" : mapping->path;
        // The offset is into the mapped file: a mapping at 0x400000 with file offset 0x1000 turns
        // 0x401234 into +0x2234. Outside any mapping the module is [unknown] and the offset is the
        // address itself.
        offset = address - mapping->start + mapping->offset;
    }
    char line[64];
    std::snprintf(line, sizeof(line), "#%zu 0x%016" PRIx64 " ", index, address);
    char tail[32];
    std::snprintf(tail, sizeof(tail), "+0x%" PRIx64 "\n", offset);
    return line + module + tail;
}

std::string Backtrace(const CrashRecord& record, const StackCopy& stack, const std::vector<Mapping>& mappings)
{
    std::vector<uint64_t> callers = FramePointerChain(stack, mappings, record.fp);
    std::string text = "# frame pointers\n";
    // A chain shorter than two frames is replaced by the stack scan, and the first line of the
    // text names the method that produced the frames.
    if (callers.size() < 2) {
        callers = StackScan(stack, mappings, record.sp);
        text = "# stack scan\n";
    }
    text += FrameLine(0, record.pc, mappings);
    for (size_t i = 0; i < callers.size(); ++i)
        text += FrameLine(i + 1, callers[i], mappings);
    return text;
}

void WriteCrashInfo(DumpWriter& writer, const CrashRecord& record)
{
    dumpformat::DumpCrashInfo info = {};
    info.pid = static_cast<uint32_t>(record.pid);
    info.tid = static_cast<uint32_t>(record.tid);
    info.signal = record.signal;
    info.code = record.code;
    info.faultAddress = record.faultAddress;
    info.time = record.time;
    std::memcpy(info.version, record.version, sizeof(info.version));
    // The record came over a socket, so the version is terminated here whatever it held.
    info.version[sizeof(info.version) - 1] = '\0';
    writer.Stream(dumpformat::kCrashInfo, &info, sizeof(info));
}

void WriteRegisters(DumpWriter& writer, const CrashRecord& record)
{
    dumpformat::DumpRegisters header = {};
    header.machine = EM_X86_64;
    // The counts are clamped to the record's array sizes, so the copies below stay inside those
    // arrays. With 23 registers the stream is 40 + 23 × 8 + 512 = 736 bytes.
    header.count = std::min<uint32_t>(record.registerCount, CrashRecord::kMaxRegisters);
    header.pc = record.pc;
    header.sp = record.sp;
    header.fp = record.fp;
    header.floatStateSize = std::min<uint32_t>(record.floatStateSize, CrashRecord::kFloatStateBytes);
    std::vector<uint8_t> data(sizeof(header) + header.count * sizeof(uint64_t) + header.floatStateSize);
    std::memcpy(data.data(), &header, sizeof(header));
    std::memcpy(data.data() + sizeof(header), record.registers, header.count * sizeof(uint64_t));
    std::memcpy(data.data() + sizeof(header) + header.count * sizeof(uint64_t), record.floatState,
                header.floatStateSize);
    writer.Stream(dumpformat::kRegisters, data.data(), data.size());
}

void WriteMemoryRun(DumpWriter& writer, const ProcessMemory& memory, uint64_t start, uint64_t end)
{
    std::vector<uint8_t> buffer;
    // Each chunk of at most 1 MiB becomes its own kMemory stream with its start address. The
    // position always moves on by a whole chunk, so a chunk read only in part is cut short and an
    // unreadable chunk is left out.
    for (uint64_t at = start; at < end && writer.Ok(); at += buffer.size()) {
        buffer.resize(std::min<uint64_t>(kMemoryChunkBytes, end - at));
        const size_t got = memory.Read(at, buffer.data(), buffer.size());
        if (got > 0)
            writer.Stream(dumpformat::kMemory, &at, sizeof(at), buffer.data(), got);
    }
}

// Writes the pages of a mapping that the process has touched (present or swapped out); pages never touched read as
// zeros and are left out. Without the page map every page is written.
void WriteMapping(DumpWriter& writer, const ProcessMemory& memory, int pageMap, const Mapping& mapping)
{
    const uint64_t pageSize = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    const uint64_t pages = (mapping.end - mapping.start) / pageSize;
    std::vector<uint64_t> entries(pages);
    const ssize_t got = pageMap < 0 ? -1
                                    : pread(pageMap, entries.data(), pages * sizeof(uint64_t),
                                            static_cast<off_t>(mapping.start / pageSize * sizeof(uint64_t)));
    // A missing or short page map falls back to writing the whole mapping.
    if (got != static_cast<ssize_t>(pages * sizeof(uint64_t))) {
        WriteMemoryRun(writer, memory, mapping.start, mapping.end);
        return;
    }
    uint64_t page = 0;
    while (page < pages) {
        // Untouched pages are skipped, and each run of consecutive touched pages is written as one
        // memory run. Example: entries present, present, none, swapped give runs of pages 0–1 and
        // 3.
        if ((entries[page] & (kPagePresent | kPageSwapped)) == 0) {
            ++page;
            continue;
        }
        const uint64_t first = page;
        while (page < pages && (entries[page] & (kPagePresent | kPageSwapped)) != 0)
            ++page;
        WriteMemoryRun(writer, memory, mapping.start + first * pageSize, mapping.start + page * pageSize);
    }
}

void WriteFullMemory(DumpWriter& writer, const ProcessMemory& memory, int32_t pid, const std::vector<Mapping>& mappings)
{
    const FileDescriptor pageMap(open(ProcPath(pid, "pagemap").c_str(), O_RDONLY | O_CLOEXEC));
    for (const Mapping& mapping : mappings) {
        // Only mappings that are both readable and writable are kept; [vvar] is left out by name,
        // and so is anything larger than kMaxDumpedMappingBytes.
        if (!mapping.Readable() || !mapping.Writable() || mapping.path == "[vvar]" ||
            mapping.end - mapping.start > kMaxDumpedMappingBytes)
            continue;
        WriteMapping(writer, memory, pageMap.Get(), mapping);
    }
}

} // namespace

bool MiniDumpWriteDump(const CrashRecord& record, int file)
{
    std::string mapsText;
    // Without the maps file nothing is written and false is returned.
    if (!ReadWholeFile(ProcPath(record.pid, "maps"), mapsText))
        return false;
    const std::vector<Mapping> mappings = ParseMaps(mapsText);
    const ProcessMemory memory(record.pid);
    // The stack is copied once, and both the backtrace and the kThreadStack stream use that copy.
    // A stack pointer in no mapping gives an empty stream with address 0.
    const StackCopy stack = CopyStack(memory, mappings, record.sp);
    const std::string backtrace = Backtrace(record, stack, mappings);

    DumpWriter writer(file);
    writer.Header(record.dumpType);
    WriteCrashInfo(writer, record);
    WriteRegisters(writer, record);
    writer.Stream(dumpformat::kMemoryMap, mapsText.data(), mapsText.size());
    writer.Stream(dumpformat::kBacktrace, backtrace.data(), backtrace.size());
    writer.Stream(dumpformat::kThreadStack, &stack.address, sizeof(stack.address), stack.bytes.data(),
                  stack.bytes.size());
    if ((record.dumpType & MiniDumpWithFullMemory) != 0)
        WriteFullMemory(writer, memory, record.pid, mappings);
    return writer.Ok();
}
