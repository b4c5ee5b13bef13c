// The command line, which anyone starting the program (a desktop entry, a browser handing over a link) writes. The
// input is the argument list, arguments separated by NUL bytes. The program rebuilds one line from its arguments and
// parses its switches from that line; plug-ins then ask for them by name into buffers of their own size.
//
// Checks: every switch parsed is found by its name, and its value reaches a plug-in's buffer cut to fit and
// terminated. Where the arguments are plain switches ("-name", "--name") each followed by at most one value, the
// parse gives exactly those switches and values, blanks and dashes in values included.
#include "FuzzFail.h"
#include "CommandArgService.h"
#include "CommandLine.h"

#include "sys/CommandLine.h"
#include "zaq/zaqCommandLine.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Buffer sizes a plug-in might ask with, in characters.
constexpr int kCapacities[] = {1, 2, 8, 256};

QStringList Arguments(const uint8_t* data, size_t size)
{
    QStringList arguments;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QByteArray& argument : bytes.split('\0'))
        arguments << QString::fromUtf8(argument);
    return arguments;
}

// An argument as the rebuilt line holds it: double quotes cannot be written there.
QString Unquoted(const QString& argument)
{
    return QString(argument).remove(QLatin1Char('"'));
}

// "-name" or "--name" with a name of no blanks, dashes or quotes.
bool IsPlainSwitch(const QString& argument, QString& name)
{
    qsizetype dashes = 0;
    while (dashes < argument.size() && argument[dashes] == QLatin1Char('-'))
        ++dashes;
    name = argument.mid(dashes);
    if (dashes == 0 || name.isEmpty())
        return false;
    return !name.contains(QLatin1Char(' ')) && !name.contains(QLatin1Char('-')) && !name.contains(QLatin1Char('"'));
}

// The switches a plain argument list names, or false when the list is not plain.
bool PlainSwitches(const QStringList& arguments, std::vector<CCommandLine::Switch>& switches)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString name;
        if (!IsPlainSwitch(arguments[i], name))
            return false;
        QString value;
        if (i + 1 < arguments.size() && !Unquoted(arguments[i + 1]).startsWith(QLatin1Char('-')))
            value = Unquoted(arguments[++i]);
        switches.push_back({name, value});
    }
    return true;
}

void CheckPluginQuery(const CCommandLine& commandLine, const QString& name, const QString& value)
{
    const std::u16string queried = name.toStdU16String();
    for (const int capacity : kCapacities) {
        std::vector<char16_t> buffer(static_cast<size_t>(capacity) + 1, u'#');
        zaqCommandArgQuery query = {};
        query.name = queried.c_str();
        query.buffer = buffer.data();
        query.capacity = capacity;
        if (TestCommandArgService(reinterpret_cast<zaqWParam>(&query), 0, const_cast<CCommandLine*>(&commandLine)) != 1)
            Fail("a parsed switch was not found by a plug-in");
        if (buffer[static_cast<size_t>(capacity)] != u'#')
            Fail("the value ran past the plug-in's buffer");
        const QString copied = QString::fromUtf16(buffer.data());
        if (copied != value.left(capacity - 1))
            Fail("a plug-in got another value");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList arguments = Arguments(data, size);
    CCommandLine commandLine;
    commandLine.Parse(CommandLineFromArguments(arguments));

    for (const CCommandLine::Switch& entry : commandLine.Switches()) {
        QString first;
        if (commandLine.GetSwitch(entry.name, &first) != 1)
            Fail("a parsed switch was not found");
        CheckPluginQuery(commandLine, entry.name, first);
    }

    std::vector<CCommandLine::Switch> expected;
    if (!PlainSwitches(arguments, expected))
        return 0;
    const std::vector<CCommandLine::Switch>& parsed = commandLine.Switches();
    if (parsed.size() != expected.size())
        Fail("plain switches were parsed into another number of switches");
    for (size_t i = 0; i < parsed.size(); ++i) {
        if (parsed[i].name != expected[i].name || parsed[i].value != expected[i].value)
            Fail("a plain switch was parsed with another name or value");
    }
    return 0;
}
