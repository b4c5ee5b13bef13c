// A reporter for the tests: writes the dump of the crashed process to $ZAQ_TEST_DUMP_PATH, then lets it end.
#include "dump/CrashChannel.h"
#include "dump/MiniDump.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 3 || std::strcmp(argv[1], "--crash-fd") != 0)
        return 2;
    CCrashChannel channel(std::atoi(argv[2]));
    CrashRecord record = {};
    if (!channel.Receive(record))
        return 3;
    const char* path = std::getenv("ZAQ_TEST_DUMP_PATH");
    const int file = path == nullptr ? -1 : open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (file < 0)
        return 4;
    const bool written = MiniDumpWriteDump(record, file);
    close(file);
    return written ? 0 : 5;
}
