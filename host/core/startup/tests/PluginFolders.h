#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

// The built test plug-ins ("behave_<variant>.plug") and what the tests do with them.
namespace PluginFolders {

inline QString BuiltPlugin(const QString& variant)
{
    return qEnvironmentVariable("ZAQ_PLUGIN_TEST_DIR") + QStringLiteral("/behave_") + variant + QStringLiteral(".plug");
}

// Copies a built plug-in into `folder` under `fileName` (default: its own name).
inline void Install(const QString& variant, const QString& folder, QString fileName = {})
{
    if (fileName.isEmpty())
        fileName = QStringLiteral("behave_") + variant + QStringLiteral(".plug");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(BuiltPlugin(variant), QDir(folder).filePath(fileName)))
        << BuiltPlugin(variant).toStdString();
}

// Writes "plugsett.xml" into the profile folder with one "plug" element per (file, auto value).
inline void WritePlugSettings(const QString& profileDir, const std::vector<std::pair<QString, QString>>& plugs)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plugsett>");
    for (const auto& [file, autoStart] : plugs)
        xml += QStringLiteral("<plug file=\"%1\" auto=\"%2\"/>").arg(file, autoStart);
    xml += QStringLiteral("</plugsett>");
    QFile out(QDir(profileDir).filePath(QStringLiteral("plugsett.xml")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(xml.toUtf8());
}

// The lines the test plug-ins appended to the journal file.
inline QStringList ReadJournal(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace PluginFolders
