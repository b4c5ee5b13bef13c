#pragma once

#include <QByteArray>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

// A home folder of its own for one test: HOME, XDG_DATA_HOME and XDG_CONFIG_HOME point into a temporary folder
// while it lives, and get their old values back after. Qt's user-scope settings (those of its file dialog, say)
// follow: Qt reads their folder only once a process, so without this they would be written into the first test's
// home, and make it again after it was removed.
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
        SetUserSettingsFolder(ConfigHome());
    }
    ~TemporaryHome()
    {
        for (const auto& [name, value] : m_saved)
            value ? qputenv(name, *value) : qunsetenv(name);
        SetUserSettingsFolder(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }

    QString Path() const { return m_folder.path(); }
    QString DataHome() const { return Path() + QStringLiteral("/data"); }
    QString ConfigHome() const { return Path() + QStringLiteral("/config"); }

private:
    static void SetUserSettingsFolder(const QString& folder)
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
    }

    QTemporaryDir m_folder;
    std::vector<std::pair<const char*, std::optional<QByteArray>>> m_saved;
};
