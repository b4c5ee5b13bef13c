/*
 * Checks the file-type registration run by "-register" under a temporary home. It writes
 * shared-mime-info packages for the two file kinds, one desktop entry per action, and the defaults
 * in mimeapps.list. It reports success through the message callback unless "-q" is given. The
 * callback is captured so that its text and title can be checked.
 */
#include "CommandLine.h"
#include "FileTypes.h"

#include "TemporaryHome.h"

#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

QString ReadText(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened fails the check but still yields empty text, so the later
    // checks go on.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

QString ValueOf(const QString& desktopEntry, const QString& key)
{
    // Answers the rest of the first line starting with "key=". For key "Exec" and the line
    // "Exec=/opt/zaq/zaq --install %f" that is "/opt/zaq/zaq --install %f"; it is empty when no
    // line matches.
    for (const QString& line : desktopEntry.split(QLatin1Char('\n')))
        if (line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1);
    return {};
}

// One call of the message callback.
struct Message
{
    QString text;
    QString title;
};

} // namespace

TEST(FileTypes, PackagesAndThemesBecomeMimeTypesWithDesktopEntriesAndDefaults)
{
    TemporaryHome home;
    const QString mimeapps = home.ConfigHome() + QStringLiteral("/mimeapps.list");
    ASSERT_TRUE(QDir().mkpath(home.ConfigHome()));
    {
        // Written before registration with another type's default, an old default for the theme
        // type and a second section, so the check can show what is replaced and what stays.
        QFile existing(mimeapps);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write(
            "[Default Applications]\ntext/plain=editor.desktop;\n"
            "application/x-zaq.themeinstallclass=old.desktop;\n\n[Added Associations]\nimage/png=viewer.desktop;\n");
    }
    // The blank in this folder makes the desktop entries quote the program path.
    const QString programFolder = home.Path() + QStringLiteral("/my zaq/");
    std::vector<Message> messages;
    CCommandLine commandLine;
    commandLine.Parse(QStringLiteral("zaq -register"));

    RegisterFileTypes(
        commandLine,
        [&](const QString& text, const QString& title) {
            messages.push_back({text, title});
        },
        programFolder);

    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, QStringLiteral("Gotowe"));
    EXPECT_EQ(messages[0].text,
              QStringLiteral("ZAQ został zarejestrowany jako instalator modułów *.zaqPackage i *.zaqTheme."));

    const QString mime = home.DataHome() + QStringLiteral("/mime/packages/");
    const QString package = ReadText(mime + QStringLiteral("zaq.softwareInstallClass.xml"));
    EXPECT_TRUE(package.contains(QStringLiteral(R"(<mime-type type="application/x-zaq.softwareinstallclass">)")));
    EXPECT_TRUE(package.contains(QStringLiteral(R"(<glob pattern="*.zaqPackage"/>)")));
    EXPECT_TRUE(package.contains(QStringLiteral("<comment>ZAQ Compressed Software Package</comment>")));
    EXPECT_TRUE(package.contains(QStringLiteral(R"(<sub-class-of type="application/octet-stream"/>)")));
    const QString theme = ReadText(mime + QStringLiteral("zaq.themeInstallClass.xml"));
    EXPECT_TRUE(theme.contains(QStringLiteral(R"(<glob pattern="*.zaqTheme"/>)")));
    EXPECT_TRUE(theme.contains(QStringLiteral("<comment>ZAQ Compressed Theme Package</comment>")));

    const QString applications = home.DataHome() + QStringLiteral("/applications/");
    // The Exec lines must start with the program path in double quotes, for example "<home>/my
    // zaq/zaq".
    const QString program = QStringLiteral("\"") + programFolder + QStringLiteral("zaq\"");
    const struct
    {
        const char* file;
        QString exec;
        QString mimeType;
    } entries[] = {
        {"zaq.softwareInstallClass.Install.desktop", program + QStringLiteral(" --install %f"),
         QStringLiteral("application/x-zaq.softwareinstallclass;")},
        {"zaq.softwareInstallClass.Info.desktop", program + QStringLiteral(" --info %f"),
         QStringLiteral("application/x-zaq.softwareinstallclass;")},
        {"zaq.themeInstallClass.Import.desktop", program + QStringLiteral(" --import %f"),
         QStringLiteral("application/x-zaq.themeinstallclass;")},
    };
    // Each action has its own desktop entry, checked for its header, its type, its command and the
    // one mime type it serves.
    for (const auto& entry : entries) {
        const QString text = ReadText(applications + QLatin1String(entry.file));
        EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n"))) << entry.file;
        EXPECT_EQ(ValueOf(text, QStringLiteral("Type")), QStringLiteral("Application")) << entry.file;
        EXPECT_EQ(ValueOf(text, QStringLiteral("Exec")), entry.exec) << entry.file;
        EXPECT_EQ(ValueOf(text, QStringLiteral("MimeType")), entry.mimeType) << entry.file;
    }

    // Install and Import are what opening the files does; Info only stands beside Install. Other lines stay.
    EXPECT_EQ(ReadText(mimeapps),
              QStringLiteral("[Default Applications]\ntext/plain=editor.desktop;\n"
                             "application/x-zaq.themeinstallclass=zaq.themeInstallClass.Import.desktop;\n"
                             "application/x-zaq.softwareinstallclass=zaq.softwareInstallClass.Install.desktop;\n\n"
                             "[Added Associations]\nimage/png=viewer.desktop;\n"));

    // The globs2 file is checked only when update-mime-database is on the path. The match ignores
    // case, so either spelling of the pattern passes.
    if (!QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty()) {
        const QString globs = ReadText(home.DataHome() + QStringLiteral("/mime/globs2"));
        EXPECT_TRUE(
            globs.contains(QStringLiteral("application/x-zaq.softwareinstallclass:*.zaqpackage"), Qt::CaseInsensitive))
            << globs.toStdString();
    }
}

TEST(FileTypes, QuietSwitchShowsNoMessageAndMimeappsListIsMadeWhenMissing)
{
    TemporaryHome home;
    CCommandLine commandLine;
    // "-q" silences the success message.
    commandLine.Parse(QStringLiteral("zaq -register -q"));
    int messages = 0;
    RegisterFileTypes(
        commandLine, [&](const QString&, const QString&) { ++messages; }, QStringLiteral("/opt/zaq/"));
    EXPECT_EQ(messages, 0);
    // When there was no file before, one is made holding only the defaults section, with the
    // package line before the theme line.
    EXPECT_EQ(ReadText(home.ConfigHome() + QStringLiteral("/mimeapps.list")),
              QStringLiteral("[Default Applications]\n"
                             "application/x-zaq.softwareinstallclass=zaq.softwareInstallClass.Install.desktop;\n"
                             "application/x-zaq.themeinstallclass=zaq.themeInstallClass.Import.desktop;\n"));
    // A folder without blanks leaves the program path in Exec unquoted.
    EXPECT_EQ(
        ValueOf(ReadText(home.DataHome() + QStringLiteral("/applications/zaq.softwareInstallClass.Install.desktop")),
                QStringLiteral("Exec")),
        QStringLiteral("/opt/zaq/zaq --install %f"));
}
