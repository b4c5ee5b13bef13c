#pragma once

#include <QString>

#include <functional>

class CCommandLine;
class CZipArchive;
class CXmlElement;

// Installs an add-on package: a zip archive with a description "repo.xml" and files under "libs\", "plugins\" and
// "theme\", copied into the program folder. Runs on the user-interface thread when the program is started with
// "install" PATH ("q" makes it quiet) and then ends.
class CAddonInstaller
{
public:
    enum class BoxIcon
    {
        Information,
        Question,
        Warning,
        Error
    };
    // Shows a message box; a Question box has the buttons Yes and No and answers true for Yes, the others have OK.
    using MessageBoxProc = std::function<bool(const QString& text, const QString& title, BoxIcon icon)>;

    static constexpr qint64 kMaxDescriptionSize = 1024 * 1024;
    static constexpr int kCopyPiece = 16384;

    // `programFolder` ends with '/'.
    CAddonInstaller(MessageBoxProc messageBox, QString programFolder);

    // Answers the exit code: 0 when the package was installed whole, the user declined it or no package was named;
    // 1 when something was left uninstalled.
    int Run(const CCommandLine& commandLine);

private:
    int Install(const QString& packagePath, bool quiet);
    bool ReadDescription(CZipArchive& zip, int index, CXmlElement& description);
    bool AskUser(const CXmlElement& description);
    bool InstallEntries(CZipArchive& zip);
    bool InstallEntry(CZipArchive& zip, int index, const QString& storedPath);

    MessageBoxProc m_messageBox;
    QString m_programFolder;
};
