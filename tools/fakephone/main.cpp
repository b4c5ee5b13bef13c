// zaq-fakephone [--script FILE] [--log FILE] [--help]
//
// A GSM phone on a pseudo-terminal for the tests and for trying the SMS plug-in by hand. It prints the path of the
// terminal's slave side (the "serial port" to open, e.g. through ZAQ_SERIAL_PORTS="1=/dev/pts/5") on the first line
// of its output and answers AT commands and PDUs there as the script says (FakePhoneScript.h lists its settings)
// until SIGTERM or SIGINT, or until the process that started it ends. Every command and PDU it receives is logged,
// one line each, to the log file or to the standard error.

#include "FakePhone.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>

#include <signal.h>
#include <sys/prctl.h>

namespace {

constexpr char kUsage[] = "usage: zaq-fakephone [--script FILE] [--log FILE] [--help]\n";

constexpr char kHelp[] =
    "A GSM phone on a pseudo-terminal for the tests and for trying the SMS plug-in by hand. It prints the path of the\n"
    "terminal (e.g. /dev/pts/5, which zaq takes as a serial port through ZAQ_SERIAL_PORTS=\"1=/dev/pts/5\") and\n"
    "answers AT commands and PDUs there as its script says.\n"
    "\n"
    "Options:\n"
    "  --script FILE   the phone's settings, one a line (tools/fakephone/FakePhoneScript.h lists them)\n"
    "  --log FILE      where every command and PDU it receives is logged, one line each (appended; without it the\n"
    "                  standard error)\n"
    "  --help          this text\n"
    "\n"
    "It runs until SIGTERM or Ctrl+C, and ends with the process that started it, so that a test's phone never "
    "outlives\n"
    "its test: started with \"&\" from a script that then exits, it ends with the script, without a word. Start it\n"
    "from a terminal of its own, or let the script wait for it.\n";

int Usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

int Help()
{
    std::fputs(kUsage, stdout);
    std::fputs(kHelp, stdout);
    return 0;
}

bool ReadFile(const char* path, std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream contents;
    contents << file.rdbuf();
    text = contents.str();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const char* scriptPath = nullptr;
    const char* logPath = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--script") == 0 && i + 1 < argc)
            scriptPath = argv[++i];
        else if (std::strcmp(argv[i], "--log") == 0 && i + 1 < argc)
            logPath = argv[++i];
        else if (std::strcmp(argv[i], "--help") == 0)
            return Help();
        else
            return Usage();
    }

    FakePhoneScript script;
    if (scriptPath != nullptr) {
        std::string text, error;
        if (!ReadFile(scriptPath, text)) {
            std::fprintf(stderr, "zaq-fakephone: cannot read %s\n", scriptPath);
            return 1;
        }
        if (!ParseFakePhoneScript(text, script, error)) {
            std::fprintf(stderr, "zaq-fakephone: %s: %s\n", scriptPath, error.c_str());
            return 1;
        }
    }
    std::ofstream logFile;
    if (logPath != nullptr) {
        logFile.open(logPath, std::ios::app);
        if (!logFile) {
            std::fprintf(stderr, "zaq-fakephone: cannot write %s\n", logPath);
            return 1;
        }
    }
    std::ostream& log = logPath != nullptr ? static_cast<std::ostream&>(logFile) : std::cerr;

    // A test peer ends with its test: the kernel sends SIGTERM when the process that started it ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    sigset_t endSignals;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGTERM);
    sigaddset(&endSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);

    CFakePhone phone(script, [&log](const std::string& line) { log << line << std::endl; });
    std::string error;
    if (!phone.Open(error)) {
        std::fprintf(stderr, "zaq-fakephone: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", phone.SlavePath().c_str());
    std::fflush(stdout);
    phone.Start();
    int received = 0;
    sigwait(&endSignals, &received);
    phone.Stop();
    return 0;
}
