/*
 * Tests CSerialPortMap in four parts. It checks the fixed name rule in both directions and the
 * parsing of "N=PATH" lists. It checks that the environment comes before the config file, and the
 * config file before the rule. It checks Enumerate's merge of assignments with the devices found.
 * The settings test writes its own config file and sets the environment, then unsets both at the
 * end.
 */
#include "SerialPortMap.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The cases cover each range's first and last unit, one past the end, a leading zero, an unknown
// device name, a subfolder, a name with no digits, and a lowercase name.
TEST(SerialPortMapTest, NumbersDevicesByAFixedRule)
{
    const struct
    {
        const char* path;
        unsigned int number;
    } cases[] = {
        {"/dev/ttyS0", 1},      {"/dev/ttyS63", 64},     {"/dev/ttyS64", 0},     {"/dev/ttyUSB0", 65},
        {"/dev/ttyUSB63", 128}, {"/dev/ttyACM0", 129},   {"/dev/ttyACM63", 192}, {"/dev/rfcomm0", 193},
        {"/dev/rfcomm62", 255}, {"/dev/rfcomm63", 0},    {"/dev/ttyS01", 0},     {"/dev/ttyAMA0", 0},
        {"/dev/pts/3", 0},      {"/tmp/dev/ttyUSB0", 0}, {"/dev/ttyUSB", 0},     {"/dev/ttyusb0", 0},
    };
    for (const auto& c : cases) {
        const QString path = QString::fromLatin1(c.path);
        EXPECT_EQ(CSerialPortMap::RuleNumber(path), c.number) << c.path;
        // Only numbered paths can round-trip, so RulePath is checked just for those.
        if (c.number != 0) {
            EXPECT_EQ(CSerialPortMap::RulePath(c.number), path);
        }
    }
    // Every number maps to a path that maps back to it, so the ranges have no gaps and no
    // overlaps.
    for (unsigned int number = 1; number <= 255; ++number)
        EXPECT_EQ(CSerialPortMap::RuleNumber(CSerialPortMap::RulePath(number)), number);
    EXPECT_EQ(CSerialPortMap::RulePath(0), QString());
    EXPECT_EQ(CSerialPortMap::RulePath(256), QString());
}

TEST(SerialPortMapTest, ReadsAssignmentsAndPassesOverBadOnes)
{
    const QMap<unsigned int, QString> expected = {{1, QStringLiteral("/dev/pts/3")}, {7, QStringLiteral("/dev/x y")}};
    // " 7 = /dev/x y " is trimmed and keeps its inner space. 0 and 256 are out of range, "x" is
    // not a number, "5=" has no path, "=/d" has no number, and "/e" and "9" have no "=", so all of
    // these are dropped. ";;" is an empty entry and is skipped.
    EXPECT_EQ(
        CSerialPortMap::ParseAssignments(QStringLiteral("1=/dev/pts/3; 7 = /dev/x y ;0=/a;256=/b;x=/c;5=;=/d;/e;;9")),
        expected);
}

TEST(SerialPortMapTest, TheEnvironmentComesBeforeTheConfigurationAndBothBeforeTheRule)
{
    QTemporaryDir config;
    ASSERT_TRUE(QDir().mkpath(config.filePath(QStringLiteral("zaq"))));
    QFile file(config.filePath(QStringLiteral("zaq/zaq.conf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[SerialPorts]\n2=/conf/two\n3=/conf/three\n300=/conf/big\n");
    file.close();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    qputenv("ZAQ_SERIAL_PORTS", "3=/env/three;4=/env/four");

    const CSerialPortMap map = CSerialPortMap::FromUserSettings();
    EXPECT_EQ(map.PathOf(2), QStringLiteral("/conf/two"));
    EXPECT_EQ(map.PathOf(3), QStringLiteral("/env/three"));
    EXPECT_EQ(map.PathOf(4), QStringLiteral("/env/four"));
    // No assignment for 65, so the rule gives the first ttyUSB.
    EXPECT_EQ(map.PathOf(65), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(map.PathOf(0), QString());
    qunsetenv("ZAQ_SERIAL_PORTS");
    qunsetenv("XDG_CONFIG_HOME");
}

TEST(SerialPortMapTest, ListsFoundDevicesAndAssignedOnesThatExist)
{
    QTemporaryDir folder;
    const QString phone = folder.filePath(QStringLiteral("phone"));
    QFile(phone).open(QIODevice::WriteOnly);
    // "phone" exists as a plain file but "missing" does not, so assignment 70 is not listed.
    const CSerialPortMap map({{1, phone}, {70, folder.filePath(QStringLiteral("missing"))}});

    const QList<SerialPortEntry> entries = map.Enumerate({{QStringLiteral("/dev/ttyS0"), QStringLiteral("16550A")},
                                                          {QStringLiteral("/dev/ttyACM1"), QStringLiteral("Nokia")},
                                                          {QStringLiteral("/dev/ttyUSB2"), QString()},
                                                          {QStringLiteral("/dev/ttyAMA0"), QString()}});
    // ttyS0 loses its rule number 1 to the assignment, and ttyAMA0 has no rule. That leaves 1, 67
    // (ttyUSB2) and 130 (ttyACM1).
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].number, 1u) << "the assigned port takes the number of ttyS0";
    EXPECT_EQ(entries[0].path, phone);
    EXPECT_EQ(entries[1].number, 67u);
    EXPECT_EQ(entries[1].name, QStringLiteral("ttyUSB2"));
    EXPECT_EQ(entries[2].number, 130u);
    EXPECT_EQ(entries[2].name, QStringLiteral("ttyACM1: Nokia"));

    const CSerialPortMap renamed({{9, QStringLiteral("/dev/ttyS0")}});
    const QList<SerialPortEntry> once = renamed.Enumerate({{QStringLiteral("/dev/ttyS0"), QString()}});
    // An assigned path is listed only if it exists, so the expected count depends on the machine.
    ASSERT_EQ(once.size(), QFile::exists(QStringLiteral("/dev/ttyS0")) ? 1 : 0);
    if (!once.isEmpty()) {
        EXPECT_EQ(once[0].number, 9u) << "a device with a number of the user's is listed under that number only";
    }
}
