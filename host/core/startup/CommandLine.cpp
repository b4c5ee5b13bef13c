/*
 * Splits a command line into name and value switches in one pass, with three flags: inside quotes,
 * reading a name, reading a value. An unquoted dash closes the pending switch and starts a name, a
 * blank ends the name, and later characters go to the value. Example: `prog -q --install "a b"`
 * gives ("q", "") and ("install", "a b"); "prog" is dropped because no switch has started yet.
 */
#include "CommandLine.h"

void CCommandLine::Parse(const QString& commandLine)
{
    bool quoted = false;
    bool inName = false;
    bool inValue = false;
    QString name;
    QString value;
    for (const QChar c : commandLine) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (c == QLatin1Char(' ')) {
            if (quoted && inValue) {
                value += c;
            } else if (!quoted && inName) {
                inName = false;
                inValue = true;
            }
        } else if (c == QLatin1Char('-')) {
            if (quoted) {
                if (inValue)
                    value += c;
                else if (inName)
                    name += c;
                continue;
            }
            // An empty name is not stored, so each extra leading dash of "--install" only restarts
            // the name.
            if (!name.isEmpty())
                m_switches.push_back({name, value});
            name.clear();
            value.clear();
            inName = true;
            inValue = false;
        } else if (inName) {
            name += c;
        } else if (inValue) {
            value += c;
        }
    }
    // The last switch has no dash after it to close it, so it is stored here.
    if (!name.isEmpty())
        m_switches.push_back({name, value});
}

// Linear search in command-line order, so the first of several equal names wins; comparison is
// case-sensitive.
int CCommandLine::GetSwitch(const QString& name, QString* value) const
{
    for (const Switch& entry : m_switches) {
        if (entry.name != name)
            continue;
        if (value != nullptr)
            *value = entry.value;
        return 1;
    }
    return 0;
}
