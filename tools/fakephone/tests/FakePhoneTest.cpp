#include "FakePhone.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// What arrives on `fd` until `wanted` is in it, or 5 s have passed.
std::string ReadUntil(int fd, const std::string& wanted)
{
    std::string received;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (received.find(wanted) == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd readable = {fd, POLLIN, 0};
        if (poll(&readable, 1, 100) <= 0)
            continue;
        char buffer[256];
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count > 0)
            received.append(buffer, static_cast<size_t>(count));
    }
    return received;
}

TEST(FakePhoneTest, AnswersOnTheSlaveSideOfItsTerminal)
{
    FakePhoneScript script;
    std::mutex lock;
    std::vector<std::string> log;
    CFakePhone phone(script, [&](const std::string& line) {
        std::lock_guard guard(lock);
        log.push_back(line);
    });
    std::string error;
    ASSERT_TRUE(phone.Open(error)) << error;
    EXPECT_EQ(phone.SlavePath().rfind("/dev/pts/", 0), 0u);
    phone.Start();

    const int port = open(phone.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(port, 0);
    ASSERT_EQ(write(port, "AT\r\n", 4), 4);
    EXPECT_EQ(ReadUntil(port, "OK\r\n"), "AT\r\n\r\nOK\r\n");
    close(port);
    phone.Stop();
    std::lock_guard guard(lock);
    EXPECT_EQ(log, std::vector<std::string>{"command AT"});
}

} // namespace
