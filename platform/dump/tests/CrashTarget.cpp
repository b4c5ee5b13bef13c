// Crashes on purpose for the tests: zaq-test-crash-target <reporter> <segv|abort|thread> [full]
#include "dump/CrashHandler.h"
#include "dump/MiniDump.h"

#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// Built at run time, so only the process's writable memory holds it.
char g_marker[32];

void MakeMarker()
{
    const char reversed[] = "REKRAM-PMUD-QAZ";
    const size_t length = std::strlen(reversed);
    for (size_t i = 0; i < length; ++i)
        g_marker[i] = reversed[length - 1 - i];
}

int* volatile g_unmappedPage = reinterpret_cast<int*>(0x10);

[[gnu::noinline]] void WriteToAnUnmappedPage()
{
    *g_unmappedPage = 1;
}

[[gnu::noinline]] void Crash(const char* kind)
{
    if (std::strcmp(kind, "abort") == 0)
        std::abort();
    if (std::strcmp(kind, "thread") == 0) {
        std::thread(WriteToAnUnmappedPage).join();
        return;
    }
    WriteToAnUnmappedPage();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    InstallCrashHandler(argv[1]);
    SetCrashVersion("9.8.7.6");
    SetCrashClientId("test-client");
    SetCrashDumpType(argc > 3 && std::strcmp(argv[3], "full") == 0 ? uint32_t{MiniDumpWithFullMemory} : 0x409);
    MakeMarker();
    Crash(argv[2]);
    return g_marker[0];
}
