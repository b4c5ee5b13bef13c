// zaq-fakephone [--script FILE] [--log FILE]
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

int Usage()
{
    std::fprintf(stderr, "usage: zaq-fakephone [--script FILE] [--log FILE]\n");
    return 2;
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

    // A test peer ends with its test.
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
