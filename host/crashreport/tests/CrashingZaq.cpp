// Installs the crash reporter as zaq does and crashes on purpose:
//   zaq-test-crashing-zaq <program folder> <machine identifier> [fullDump]
#include "CrashReporter.h"

#include <QString>

#include <cstring>

namespace {

int* volatile g_unmappedPage = reinterpret_cast<int*>(0x10);

[[gnu::noinline]] void Crash()
{
    *g_unmappedPage = 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    if (!InstallCrashReporter(QString::fromLocal8Bit(argv[1])))
        return 3;
    SetCrashReporterMachineId(QString::fromLatin1(argv[2]));
    SetCrashReporterFullDump(argc > 3 && std::strcmp(argv[3], "fullDump") == 0);
    Crash();
    return 0;
}
