#pragma once

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

// A home folder of its own for one test: HOME, XDG_DATA_HOME and XDG_CONFIG_HOME point into a temporary folder
// while it lives, and get their old values back after.
class TemporaryHome
{
public:
    TemporaryHome()
    {
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            m_saved.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        EXPECT_TRUE(m_folder.isValid());
        qputenv("HOME", Path().toUtf8());
        qputenv("XDG_DATA_HOME", (Path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (Path() + QStringLiteral("/config")).toUtf8());
    }
    ~TemporaryHome()
    {
        for (const auto& [name, value] : m_saved)
            value ? qputenv(name, *value) : qunsetenv(name);
    }

    QString Path() const { return m_folder.path(); }
    QString DataHome() const { return Path() + QStringLiteral("/data"); }
    QString ConfigHome() const { return Path() + QStringLiteral("/config"); }

private:
    QTemporaryDir m_folder;
    std::vector<std::pair<const char*, std::optional<QByteArray>>> m_saved;
};
