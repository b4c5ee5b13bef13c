/*
 * Rebuilds the process's command line from the NUL-separated arguments in /proc/self/cmdline; an
 * unreadable file gives an empty line.
 */
#include "sys/CommandLine.h"

#include <QFile>

namespace {

QStringList ProcessArguments()
{
    QFile file(QStringLiteral("/proc/self/cmdline"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray all = file.readAll();
    // The list ends with a NUL, and chopping it avoids an empty last argument.
    if (all.endsWith('\0'))
        all.chop(1);
    QStringList arguments;
    for (const QByteArray& argument : all.split('\0'))
        arguments << QString::fromLocal8Bit(argument);
    return arguments;
}

QString Quoted(const QString& argument)
{
    return QLatin1Char('"') + argument + QLatin1Char('"');
}

} // namespace

QString GetCommandLineW()
{
    return CommandLineFromArguments(ProcessArguments());
}

QString CommandLineFromArguments(const QStringList& arguments)
{
    QStringList parts;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString argument = QString(arguments[i]).remove(QLatin1Char('"'));
        // Index 0 is always quoted, even if it starts with a dash: prog, -v and "a b" give "prog"
        // -v "a b".
        const bool isSwitch = i > 0 && argument.startsWith(QLatin1Char('-'));
        parts << (isSwitch ? argument : Quoted(argument));
    }
    return parts.join(QLatin1Char(' '));
}
