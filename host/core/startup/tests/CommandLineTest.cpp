/*
 * Checks the command-line parser and the test command-argument service. Tables of whole lines and
 * of process arguments are compared with the switches they yield, switch lookup is checked for
 * exact names, and the service is checked copying a switch value into a caller's buffer. The
 * fixture parses its CCommandLine before registering the service over it.
 */
#include "CommandArgService.h"
#include "CommandLine.h"

#include "RegistryFixture.h"
#include "sys/CommandLine.h"
#include "zaq/zaqCommandLine.h"
#include "zaq/zaqServiceNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Switches = std::vector<std::pair<QString, QString>>;

Switches SwitchesOf(const CCommandLine& commandLine)
{
    Switches switches;
    for (const CCommandLine::Switch& entry : commandLine.Switches())
        switches.emplace_back(entry.name, entry.value);
    return switches;
}

// Parses a fresh command line for each case, so no case sees another's switches.
Switches Parsed(const QString& text)
{
    CCommandLine commandLine;
    commandLine.Parse(text);
    return SwitchesOf(commandLine);
}

std::string Show(const Switches& switches)
{
    // Renders, for example, "{url=ab} {b=} " for the failure message.
    std::string text;
    for (const auto& [name, value] : switches)
        text += "{" + name.toStdString() + "=" + value.toStdString() + "} ";
    return text;
}

} // namespace

TEST(CommandLine, ParsingTable)
{
    // Each row pairs a whole line with its switches in order. A quoted program path yields
    // nothing, lone dashes yield nothing, and a repeated switch is kept twice.
    const struct
    {
        QString commandLine;
        Switches expected;
    } cases[] = {
        {QStringLiteral(R"("C:\Program Files\zaq\zaq.exe")"), {}},
        {QStringLiteral(R"("/opt/zaq/zaq" -debug)"), {{"debug", ""}}},
        {QStringLiteral(R"(zaq --debug -selectProfile)"), {{"debug", ""}, {"selectProfile", ""}}},
        {QStringLiteral(R"(zaq --install "/home/jan/a b.zaqPackage" -q)"),
         {{"install", "/home/jan/a b.zaqPackage"}, {"q", ""}}},
        {QStringLiteral(R"(zaq -install)"), {{"install", ""}}},
        // A dash inside a value keeps it whole only inside double quotes.
        {QStringLiteral(R"(zaq -url "http://x.pl/a-b" -uritype tlen)"),
         {{"url", "http://x.pl/a-b"}, {"uritype", "tlen"}}},
        {QStringLiteral(R"(zaq -url http://x.pl/a-b)"), {{"url", "http://x.pl/a"}, {"b", ""}}},
        // Unquoted blanks inside a value vanish.
        {QStringLiteral(R"(zaq -url a b)"), {{"url", "ab"}}},
        {QStringLiteral(R"(zaq -url "a b")"), {{"url", "a b"}}},
        // A dash in an unquoted program path starts a switch.
        {QStringLiteral(R"(/opt/my-zaq/zaq -debug)"), {{"zaq/zaq", ""}, {"debug", ""}}},
        {QStringLiteral(R"(zaq -"se-lect" x)"), {{"se-lect", "x"}}},
        {QStringLiteral(R"(zaq -debug -debug on)"), {{"debug", ""}, {"debug", "on"}}},
        {QStringLiteral(R"(zaq - -- -debug)"), {{"debug", ""}}},
    };
    // On a mismatch the message shows the input and, through a second parse, what it gave.
    for (const auto& c : cases)
        EXPECT_EQ(Parsed(c.commandLine), c.expected)
            << c.commandLine.toStdString() << " gave " << Show(Parsed(c.commandLine));
}

// CommandLineFromArguments joins the arguments so that a dash in the program path and blanks in a
// value stay whole. Quotes inside an argument are dropped, and separate words after one switch
// still run together.
TEST(CommandLine, ArgumentsOfTheProcessKeepQuotedMeaning)
{
    // The shell has taken the user's quotes away; values with blanks and dashes stay whole all the same.
    const struct
    {
        QStringList arguments;
        Switches expected;
    } cases[] = {
        {{"/opt/my-zaq/zaq", "-debug"}, {{"debug", ""}}},
        {{"/opt/zaq/zaq", "--install", "/tmp/a-b c.zaqPackage", "-q"},
         {{"install", "/tmp/a-b c.zaqPackage"}, {"q", ""}}},
        {{"zaq", "-url", "say \"hi\"-there"}, {{"url", "say hi-there"}}},
        {{"zaq", "-url", "a", "b"}, {{"url", "ab"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parsed(CommandLineFromArguments(c.arguments)), c.expected) << c.arguments.join(' ').toStdString();
}

TEST(CommandLine, SwitchesMatchWithCaseAndTheFirstOfOneNameCounts)
{
    CCommandLine commandLine;
    commandLine.Parse(QStringLiteral("zaq --debug -url first -url second"));
    QString value = QStringLiteral("unchanged");
    // Names match with case, so "Debug" is not found and the value is left untouched.
    EXPECT_EQ(commandLine.GetSwitch(QStringLiteral("Debug"), &value), 0);
    EXPECT_EQ(value, QStringLiteral("unchanged"));
    EXPECT_EQ(commandLine.GetSwitch(QStringLiteral("debug"), &value), 1);
    // A switch given without a value answers an empty string.
    EXPECT_EQ(value, QString());
    EXPECT_EQ(commandLine.GetSwitch(QStringLiteral("url"), &value), 1);
    // With "url" given twice, the first value is the one answered.
    EXPECT_EQ(value, QStringLiteral("first"));
    EXPECT_EQ(commandLine.GetSwitch(QStringLiteral("url")), 1);
}

class TestCommandArg : public RegistryFixture
{
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        commandLine.Parse(QStringLiteral("zaq -url 0123456789 -debug"));
        RegisterTestCommandArgService(commandLine);
    }

    zaqResult Query(const char16_t* name, char16_t* buffer, int32_t capacity)
    {
        // The record starts with its own size, then the name, the buffer and its capacity counted
        // in char16_t units.
        zaqCommandArgQuery query{sizeof(query), name, buffer, capacity};
        return g_pFunctionManager->CallService(ZAQ_SERVICE_TEST_COMMAND_ARG, reinterpret_cast<zaqWParam>(&query), 0);
    }

    CCommandLine commandLine;
};

TEST_F(TestCommandArg, CopiesTheValueCutToTheBufferAndAlwaysTerminated)
{
    char16_t buffer[8];
    std::memset(buffer, 0x55, sizeof(buffer));
    // A capacity of 4 holds three characters and the terminator, so "0123456789" comes back as
    // "012".
    EXPECT_EQ(Query(u"url", buffer, 4), 1);
    EXPECT_EQ(std::u16string(buffer), u"012");
    EXPECT_EQ(buffer[4], 0x5555) << "nothing is written past the capacity";

    char16_t whole[16];
    EXPECT_EQ(Query(u"url", whole, 16), 1);
    EXPECT_EQ(std::u16string(whole), u"0123456789");

    // Refilled first, so the empty answer can only come from a written terminator.
    std::memset(whole, 0x55, sizeof(whole));
    EXPECT_EQ(Query(u"debug", whole, 16), 1);
    EXPECT_EQ(std::u16string(whole), u"");
}

TEST_F(TestCommandArg, AnswersWhetherTheSwitchWasGiven)
{
    char16_t buffer[4] = {u'x', u'y', 0, 0};
    // A switch that was not given answers 0 and leaves the buffer as it was.
    EXPECT_EQ(Query(u"selectProfile", buffer, 4), 0);
    EXPECT_EQ(std::u16string(buffer), u"xy");
    EXPECT_EQ(Query(u"Debug", nullptr, 0), 0);
    EXPECT_EQ(Query(u"debug", nullptr, 0), 1);
    EXPECT_EQ(Query(u"url", buffer, 0), 1) << "a buffer without room gets nothing";
    EXPECT_EQ(std::u16string(buffer), u"xy");
    // A null record answers 0.
    EXPECT_EQ(g_pFunctionManager->CallService(ZAQ_SERVICE_TEST_COMMAND_ARG, 0, 0), 0);
}
