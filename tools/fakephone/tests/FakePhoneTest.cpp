/*
 * Tests a fake phone both as a class run inside the test process and as the zaq-fakephone program.
 * The in-process tests open a CFakePhone and start it, then talk to it through the slave side of
 * its pseudo-terminal. ReadUntil collects the answers, and the log lines the phone hands to its
 * callback are checked. The program tests spawn the binary through Program and read its first
 * output line, which is the terminal path or an error. They then check its exit status and the log
 * file it writes into a per-process temporary folder. Logs are checked only after the phone is
 * stopped or the program has ended.
 */
#include "BuildPaths.h"
#include "FakePhone.h"

#include "WaitForExit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What arrives on `fd` until `wanted` is in it, or 5 s have passed.
std::string ReadUntil(int fd, const std::string& wanted)
{
    std::string received;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The whole buffer is searched each round, so `wanted` split across two reads is still found;
    // the result may hold bytes past it from the same read, or fall short when the 5 s pass.
    while (received.find(wanted) == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd readable = {fd, POLLIN, 0};
        // A 100 ms timeout or a poll error just loops back to the deadline check, so a silent line
        // cannot block past 5 s.
        if (poll(&readable, 1, 100) <= 0)
            continue;
        char buffer[256];
        const ssize_t count = read(fd, buffer, sizeof buffer);
        // Zero or an error from read adds nothing, and the loop goes on until the deadline.
        if (count > 0)
            received.append(buffer, static_cast<size_t>(count));
    }
    return received;
}

// Opens and starts `phone`, then opens the computer's side of its line: the line, or -1 when a step failed.
int ConnectTo(CFakePhone& phone)
{
    std::string error;
    if (!phone.Open(error)) {
        ADD_FAILURE() << error;
        return -1;
    }
    // Start and SlavePath are reached only after Open succeeded; a failed Open is recorded as a
    // test failure and gives -1.
    phone.Start();
    // O_NOCTTY keeps the terminal from becoming the test process's controlling terminal; the
    // caller owns and closes the descriptor.
    return open(phone.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
}

// A fake phone that keeps every line of its log, opened and answering.
class LoggingPhone
{
public:
    // The callback and Log both take m_lock, so a line appended by the phone and a copy taken by
    // the test never overlap.
    explicit LoggingPhone(const FakePhoneScript& script)
        : m_phone(script, [this](const std::string& line) {
              std::lock_guard guard(m_lock);
              m_log.push_back(line);
          })
    {
    }

    CFakePhone& Phone() { return m_phone; }

    std::vector<std::string> Log()
    {
        std::lock_guard guard(m_lock);
        return m_log;
    }

private:
    // Declared before m_phone, so the mutex and vector are built before the phone that gets a
    // callback using them, and are destroyed after it.
    std::mutex m_lock;
    std::vector<std::string> m_log;
    CFakePhone m_phone;
};

TEST(FakePhoneTest, AnswersOnTheSlaveSideOfItsTerminal)
{
    LoggingPhone logging{FakePhoneScript()};
    CFakePhone& phone = logging.Phone();
    const int port = ConnectTo(phone);
    ASSERT_GE(port, 0);
    // rfind at position 0 only matches a prefix, so this checks that the path starts with
    // /dev/pts/.
    EXPECT_EQ(phone.SlavePath().rfind("/dev/pts/", 0), 0u);
    ASSERT_EQ(write(port, "AT\r\n", 4), 4);
    // The default script echoes the command before answering, so the reply is the echoed AT\r\n
    // followed by \r\nOK\r\n.
    EXPECT_EQ(ReadUntil(port, "OK\r\n"), "AT\r\n\r\nOK\r\n");
    close(port);
    phone.Stop();
    // Exactly one line, for the one command.
    EXPECT_EQ(logging.Log(), std::vector<std::string>{"command AT"});
}

TEST(FakePhoneTest, EndlessLinesGoOnPastTheirFirstBatchUntilTheComputerWrites)
{
    FakePhoneScript script;
    // Without echo, the only bytes back are the endless lines, so the 1000 repeated lines can be
    // matched as one run.
    script.echo = FakeEcho::None;
    script.endlessCommand = "AT+CMGL=4";
    CFakePhone phone(script, [](const std::string&) {});
    const int port = ConnectTo(phone);
    ASSERT_GE(port, 0);
    ASSERT_EQ(write(port, "AT+CMGL=4\r", 10), 10);

    // 1000 lines of 6 bytes, 6000 bytes in all, show that the output went on past its first batch.
    std::string manyLines;
    for (int line = 0; line < 1000; ++line)
        manyLines += "RING\r\n";
    EXPECT_NE(ReadUntil(port, manyLines).find(manyLines), std::string::npos);

    // Writing a command ends the endless output, and that command is still answered with OK.
    ASSERT_EQ(write(port, "AT\r", 3), 3);
    EXPECT_NE(ReadUntil(port, "OK\r\n").find("OK\r\n"), std::string::npos);
    close(port);
    phone.Stop();
}

TEST(FakePhoneTest, AnUnpluggedPhoneHangsUpItsLine)
{
    FakePhoneScript script;
    script.unplugCommand = "AT+CNMI=2,0,0,1,0";
    // The line drops 50 ms after the unplug command is answered.
    script.unplugDelayMs = 50;
    LoggingPhone logging(script);
    CFakePhone& phone = logging.Phone();
    const int port = ConnectTo(phone);
    ASSERT_GE(port, 0);
    ASSERT_EQ(write(port, "AT+CNMI=2,0,0,1,0\r", 18), 18);
    EXPECT_EQ(ReadUntil(port, "OK\r\n"), "AT+CNMI=2,0,0,1,0\r\r\nOK\r\n") << "the command is answered first";
    pollfd hungUp = {port, POLLIN, 0};
    // poll reports a hang-up in revents even though only POLLIN was asked for.
    ASSERT_EQ(poll(&hungUp, 1, 5000), 1) << "the line did not drop within 5 s";
    EXPECT_NE(hungUp.revents & POLLHUP, 0);
    char byte = 0;
    EXPECT_EQ(read(port, &byte, 1), 0) << "a hung-up terminal reads as its end";
    close(port);
    phone.Stop();
    const std::vector<std::string> log = logging.Log();
    ASSERT_FALSE(log.empty());
    // The drop must be the last logged line.
    EXPECT_EQ(log.back(), "line dropped");
}

// zaq-fakephone started with `arguments`, its standard output and error read through a pipe.
class Program
{
public:
    explicit Program(std::vector<std::string> arguments)
    {
        // The program path is both argv[0] and the path handed to posix_spawn.
        arguments.insert(arguments.begin(), ZAQ_FAKEPHONE_PROGRAM);
        std::vector<char*> argv;
        // The pointers point into `arguments`, which lives until the constructor ends, long enough
        // for posix_spawn.
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        int output[2];
        // O_CLOEXEC keeps both pipe ends out of the child; the dup2 copies on descriptors 1 and 2
        // do not carry the flag, so only they reach it.
        EXPECT_EQ(pipe2(output, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        posix_spawn_file_actions_adddup2(&actions, output[1], 2);
        EXPECT_EQ(posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // With the parent's write end closed, the read end sees end of file once the child's
        // copies close.
        close(output[1]);
        m_output = output[0];
    }

    ~Program()
    {
        // m_pid is -1 once End has reaped the child, so only a program still running is killed and
        // reaped here.
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        close(m_output);
    }

    // The next line of output, without its line feed; empty after 5 s without one.
    std::string Line()
    {
        std::string line;
        char c = 0;
        // Reads one byte at a time, so nothing past the line feed is taken from the pipe; stops at
        // the line feed, at end of file, or after 5 s without a byte.
        while (Readable() && read(m_output, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }

    // Asks the program to end and answers its exit status, -1 when it did not exit (within 30 s, or at all).
    int End(int signal)
    {
        // Signal 0 sends nothing and just waits for the program to end by itself.
        if (signal != 0)
            kill(m_pid, signal);
        int status = 0;
        const bool ended = WaitForExit(m_pid, status, 30000);
        EXPECT_TRUE(ended) << "zaq-fakephone did not end";
        m_pid = -1;
        // A program ended by a signal also gives -1.
        return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    bool Readable()
    {
        pollfd readable = {m_output, POLLIN, 0};
        return poll(&readable, 1, 5000) == 1;
    }

    pid_t m_pid = -1;
    int m_output = -1;
};

std::string Contents(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

class FakePhoneProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time in separate folders.
        folder = std::filesystem::temp_directory_path() / ("zaq-fakephone-test-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
    }

    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string Script(const std::string& text)
    {
        const std::filesystem::path path = folder / "phone.script";
        // The temporary stream is flushed and closed at the end of this statement, before the path
        // is returned.
        std::ofstream(path) << text;
        return path;
    }

    std::filesystem::path folder;
};

TEST_F(FakePhoneProgramTest, PrintsItsTerminalAnswersThereAndLogsEveryCommandAndPdu)
{
    const std::string log = folder / "phone.log";
    // The script turns echo off and refuses memory MT.
    Program phone({"--script", Script("echo none\nrefuse-memory MT\n"), "--log", log});
    const std::string terminal = phone.Line();
    ASSERT_EQ(terminal.rfind("/dev/pts/", 0), 0u) << terminal;

    const int port = open(terminal.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(port, 0);
    // Two commands, the second followed by its PDU and ended with byte 0x1A.
    const std::string said = "AT+CPMS=\"MT\"\rAT+CMGS=18\r0011010B918406103254F60000AA05E8329BFD06\x1A";
    ASSERT_EQ(write(port, said.data(), said.size()), static_cast<ssize_t>(said.size()));
    // The refused memory gets +CMS ERROR: 302; the send gets the > prompt, then +CMS ERROR: 304.
    EXPECT_EQ(ReadUntil(port, "304\r\n"), "\r\n+CMS ERROR: 302\r\n\r\n> \r\n+CMS ERROR: 304\r\n");
    close(port);

    // SIGTERM ends the program with status 0, after which the log file is read.
    EXPECT_EQ(phone.End(SIGTERM), 0);
    const std::string logged = Contents(log);
    for (const char* line : {"command AT+CPMS=\"MT\"\n", "memory MT refused\n", "command AT+CMGS=18\n",
                             "pdu 0011010B918406103254F60000AA05E8329BFD06\n"})
        EXPECT_NE(logged.find(line), std::string::npos) << line << " is not in:\n" << logged;
}

TEST_F(FakePhoneProgramTest, RefusesAScriptItCannotReadNamingTheLine)
{
    Program phone({"--script", Script("echo whole\nreport soon\n")});
    const std::string message = phone.Line();
    EXPECT_NE(message.find("phone.script: line 2: report takes"), std::string::npos) << message;
    EXPECT_EQ(phone.End(0), 1);

    // An unknown option prints the usage line and exits with 2; --help prints the same line and
    // exits with 0.
    Program usage({"--scrip"});
    EXPECT_EQ(usage.Line(), "usage: zaq-fakephone [--script FILE] [--log FILE] [--help]");
    EXPECT_EQ(usage.End(0), 2);
    Program help({"--help"});
    EXPECT_EQ(help.Line(), "usage: zaq-fakephone [--script FILE] [--log FILE] [--help]");
    EXPECT_EQ(help.End(0), 0);
}

} // namespace
