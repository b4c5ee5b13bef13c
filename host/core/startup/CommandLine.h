#pragma once

#include <QString>

#include <vector>

// The switches the program was started with, in command-line order; duplicates stay in the list.
class CCommandLine
{
public:
    struct Switch
    {
        QString name;
        QString value;
    };

    // Appends the switches of a whole command line (the program path first). A switch starts with one or more
    // dashes; its value is the text after the first blank behind its name up to the next unquoted dash. Double quotes
    // are never kept: inside them blanks and dashes belong to the value, outside them blanks are dropped.
    void Parse(const QString& commandLine);

    // 1 when a switch of exactly that name (with case) was given, copying its value (empty when it has none) into
    // `value`; 0 otherwise. With several switches of one name the first counts.
    int GetSwitch(const QString& name, QString* value = nullptr) const;

    const std::vector<Switch>& Switches() const { return m_switches; }

private:
    std::vector<Switch> m_switches;
};
