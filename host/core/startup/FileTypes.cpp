/*
 * Registers the program's package file types through the XDG file-type helper and then optionally
 * tells the user. RegisterFileTypes makes three registrations, each going through
 * RegisterFileType, which bundles its arguments into one record for RegisterXdgFileType. The
 * executable path is built by appending the program's name straight onto programFolder, so that
 * folder must end with a separator. The "q" switch suppresses only the message, never the
 * registrations.
 */
#include "FileTypes.h"

#include "CommandLine.h"

#include "sys/XdgFileType.h"

void RegisterFileTypes(const CCommandLine& commandLine, const MessageBoxProc& showInformation,
                       const QString& programFolder)
{
    const QString package = QStringLiteral("ZAQ Compressed Software Package");
    // Both package verbs share one class name; only Install is marked as the default, so Info is
    // offered as a secondary action.
    RegisterFileType(QStringLiteral("zaqPackage"), QStringLiteral("zaq.softwareInstallClass"),
                     QStringLiteral("--install \"%1\""), QStringLiteral("Install"), true, package, programFolder);
    RegisterFileType(QStringLiteral("zaqPackage"), QStringLiteral("zaq.softwareInstallClass"),
                     QStringLiteral("--info \"%1\""), QStringLiteral("Info"), false, package, programFolder);
    RegisterFileType(QStringLiteral("zaqTheme"), QStringLiteral("zaq.themeInstallClass"),
                     QStringLiteral("--import \"%1\""), QStringLiteral("Import"), true,
                     QStringLiteral("ZAQ Compressed Theme Package"), programFolder);
    // Only the presence of "q" is checked; its value is ignored.
    if (commandLine.GetSwitch(QStringLiteral("q")) == 0)
        showInformation(QStringLiteral("ZAQ został zarejestrowany jako instalator modułów *.zaqPackage i *.zaqTheme."),
                        QStringLiteral("Gotowe"));
}

void RegisterFileType(const QString& extension, const QString& className, const QString& commandArguments,
                      const QString& verb, bool makeDefault, const QString& description, const QString& programFolder)
{
    // The field order of the record must match the XDG helper's structure.
    RegisterXdgFileType({extension, className, commandArguments, verb, makeDefault, description,
                         programFolder + QStringLiteral("zaq")});
}
