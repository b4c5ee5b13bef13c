/*
 * Loads the built tallow module and drives it through its exported functions against a fake phone.
 * The environment assigns number 7 to the phone's slave path and number 8 to a symlink pointing at
 * it. The tests check a conversation and a reopen, then the exclusive open, then losing the link
 * when the phone unplugs, then numbers with no device, then enumeration. XDG_CONFIG_HOME points at
 * the temporary folder, which holds no config file, so only the environment's assignments apply.
 */
#include "BuildPaths.h"
#include "CategoryMessages.h"
#include "FakePhone.h"

#include "ports/PortModule.h"
#include "sys/Library.h"

#include "WaitForExit.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int32_t kPhonePort = 7;
// The symlink's own path differs from the phone's, and libPortOpen resolves both to the same
// device.
constexpr int32_t kPhoneAlias = 8;

class TallowModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(phone.Open(error)) << error;
        phone.Start();
        // The alias is created before the environment names it, so number 8 resolves when opened.
        ASSERT_TRUE(QFile::link(QString::fromStdString(phone.SlavePath()), folder.filePath(QStringLiteral("alias"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.path()));
        // The environment ends up like "7=<slave path>;8=<folder>/alias".
        qputenv("ZAQ_SERIAL_PORTS", QStringLiteral("%1=%2;%3=%4")
                                        .arg(kPhonePort)
                                        .arg(QString::fromStdString(phone.SlavePath()))
                                        .arg(kPhoneAlias)
                                        .arg(folder.filePath(QStringLiteral("alias")))
                                        .toLocal8Bit());

        QString loadError;
        module = CLibrary::Load(QString::fromUtf8(ZAQ_TALLOW_MODULE), &loadError);
        ASSERT_NE(module, nullptr) << qPrintable(loadError);
        enumPorts = module->GetProc<LibEnumPortsFunc>("libEnumPorts");
        open = module->GetProc<LibPortOpenFunc>("libPortOpen");
        close = module->GetProc<LibPortCloseFunc>("libPortClose");
        write = module->GetProc<LibPortWriteFunc>("libPortWrite");
        read = module->GetProc<LibPortReadFunc>("libPortRead");
        // libPortSetLog is not resolved because these tests do not use it.
        ASSERT_TRUE(enumPorts && open && close && write && read);
    }

    void TearDown() override
    {
        // Later tests and processes must not inherit this test's port numbers.
        qunsetenv("ZAQ_SERIAL_PORTS");
        qunsetenv("XDG_CONFIG_HOME");
    }

    // What the port reads until `wanted` is among it, or 5 s have passed; every read asks for at most 255 bytes.
    std::string ReadUntil(intptr_t port, const std::string& wanted)
    {
        std::string received;
        QElapsedTimer waited;
        waited.start();
        // The read returns at once, with 0 when nothing has arrived, so empty reads sleep 10 ms to
        // avoid spinning.
        while (received.find(wanted) == std::string::npos && waited.elapsed() < 5000) {
            char buffer[255];
            const int32_t count = read(port, buffer, sizeof buffer, 0);
            if (count > 0)
                received.append(buffer, static_cast<size_t>(count));
            else
                QThread::msleep(10);
        }
        return received;
    }

    std::string Ask(intptr_t port, const std::string& command)
    {
        // The write must report the whole command as taken. The answer includes the phone's echo
        // of the command.
        EXPECT_EQ(write(port, command.data(), static_cast<int32_t>(command.size()), 0),
                  static_cast<int32_t>(command.size()));
        return ReadUntil(port, "OK\r\n");
    }

    QTemporaryDir folder;
    CFakePhone phone{FakePhoneScript{}, [](const std::string&) {}};
    std::unique_ptr<CLibrary> module;
    LibEnumPortsFunc enumPorts = nullptr;
    LibPortOpenFunc open = nullptr;
    LibPortCloseFunc close = nullptr;
    LibPortWriteFunc write = nullptr;
    LibPortReadFunc read = nullptr;
};

TEST_F(TallowModuleTest, TalksToThePhoneByItsNumber)
{
    const intptr_t port = open(kPhonePort);
    ASSERT_NE(port, 0);
    char nothing[16];
    // Reading before any answer has arrived must return 0 right away.
    EXPECT_EQ(read(port, nothing, sizeof nothing, 0), 0) << "nothing has arrived, and the read does not wait for it";
    EXPECT_EQ(Ask(port, "AT\r\n"), "AT\r\n\r\nOK\r\n");
    EXPECT_EQ(Ask(port, "AT+CPMS=\"SM\"\r"), "AT+CPMS=\"SM\"\r\r\n+CPMS: 0,30,0,30,0,30\r\n\r\nOK\r\n");
    // Closing must give the port back, which the reopen just below relies on.
    EXPECT_EQ(close(port), 1);

    const intptr_t again = open(kPhonePort);
    ASSERT_NE(again, 0) << "closing gave the port back";
    EXPECT_EQ(Ask(again, "AT\r"), "AT\r\r\nOK\r\n");
    close(again);
}

TEST_F(TallowModuleTest, APortOpensForOneUserOnly)
{
    const intptr_t port = open(kPhonePort);
    ASSERT_NE(port, 0);
    // As root the terminal's exclusive mode keeps nobody out; the lock file does.
    EXPECT_EQ(open(kPhonePort), 0);
    // Fails because libPortOpen locks the canonical device, not the symlink's name.
    EXPECT_EQ(open(kPhoneAlias), 0) << "another name of the same device takes the same lock";

    // A plain open by another user meets the terminal's exclusive mode.
    const std::string slave = phone.SlavePath();
    const bool root = geteuid() == 0;
    if (root) {
        // After the child drops to another user, it must still pass the permission check, so that
        // EBUSY can only come from the exclusive mode. Without root, the child stays the same user
        // and the exclusive mode still refuses it.
        ASSERT_EQ(chmod(slave.c_str(), 0666), 0);
    }
    const pid_t child = fork();
    if (child == 0) {
        // The exit codes are 0 when the open was refused with EBUSY, 1 for any other result, and 2
        // when setuid failed.
        if (root && setuid(65534) != 0)
            _exit(2);
        // O_NOCTTY keeps the child from taking the terminal as its controlling terminal.
        const int fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
        _exit(fd < 0 && errno == EBUSY ? 0 : 1);
    }
    int status = 0;
    ASSERT_TRUE(WaitForExit(child, status, 30000)) << "the child opening the terminal did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the plain open was not refused with EBUSY";

    close(port);
    // After close, the symlink name opens, so both the lock and the exclusive mode were given up.
    const intptr_t alias = open(kPhoneAlias);
    EXPECT_NE(alias, 0);
    close(alias);
}

TEST_F(TallowModuleTest, AnUnpluggedPhoneEndsTheLinkWithOneWarningAndRefusesWrites)
{
    FakePhoneScript script;
    // The fake phone unplugs 100 ms after it receives "AT", which comes after it answers the first
    // command.
    script.unplugCommand = "AT";
    script.unplugDelayMs = 100;
    CFakePhone unplugged(script, [](const std::string&) {});
    std::string error;
    ASSERT_TRUE(unplugged.Open(error)) << error;
    unplugged.Start();
    // Replaces SetUp's assignments, so number 9 names only the phone that unplugs.
    qputenv("ZAQ_SERIAL_PORTS",
            QStringLiteral("9=%1").arg(QString::fromStdString(unplugged.SlavePath())).toLocal8Bit());
    // Collects what is logged under the module's category from here on.
    const CCategoryMessages warnings("zaq.tallow");

    const intptr_t port = open(9);
    ASSERT_NE(port, 0);
    EXPECT_EQ(Ask(port, "AT\r\n"), "AT\r\n\r\nOK\r\n");
    QElapsedTimer waited;
    waited.start();
    int32_t answer = 0;
    char buffer[255];
    // Polls for up to 5 s until a read reports kPortLost.
    while (answer != kPortLost && waited.elapsed() < 5000) {
        answer = read(port, buffer, sizeof buffer, 0);
        QThread::msleep(10);
    }
    ASSERT_EQ(answer, kPortLost) << "the read did not tell of the lost link within 5 s";
    // Time for a port that goes on failing to show it.
    QThread::msleep(300);
    // The loss must still be reported after the port has had time to raise more errors.
    EXPECT_EQ(read(port, buffer, sizeof buffer, 0), kPortLost);
    EXPECT_EQ(write(port, "AT\r", 3, 0), 0) << "nothing is queued for a lost link";
    EXPECT_EQ(close(port), 1);
    const std::vector<QString> caught = warnings.Messages();
    // Exactly one warning shows that later errors on the failed port were not logged again.
    ASSERT_EQ(caught.size(), 1u) << (caught.empty() ? "" : qPrintable(caught.front()));
    EXPECT_TRUE(caught.front().endsWith(QStringLiteral("the port is closed"))) << qPrintable(caught.front());
}

TEST_F(TallowModuleTest, NumbersWithoutADeviceDoNotOpen)
{
    // 0 and -1 are not positive. 256 is beyond every rule. 200 and 254 follow the rule to rfcomm
    // devices, which the test expects to be absent.
    for (const int32_t number : {0, -1, 256, 200, 254})
        EXPECT_EQ(open(number), 0) << number;
}

TEST_F(TallowModuleTest, ListsTheAssignedPhone)
{
    CUIntArray numbers;
    CStringArray names;
    const int32_t count = enumPorts(&numbers, &names);
    // The arrays start empty, so the count equals what was appended.
    EXPECT_EQ(count, numbers.size());
    ASSERT_EQ(numbers.size(), names.size());
    const qsizetype phoneAt = numbers.indexOf(kPhonePort);
    ASSERT_GE(phoneAt, 0);
    // mid(5) drops "/dev/", as the display name does, and this assumes the slave path lies under
    // /dev/ and has no description.
    EXPECT_EQ(names[phoneAt], QString::fromStdString(phone.SlavePath()).mid(5));
}

} // namespace
