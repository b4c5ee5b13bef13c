#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class CCommandLine;
class CZipArchive;
class CXmlElement;
class QTemporaryFile;

// Installs an add-on package: a zip archive with a description "repo.xml" and files under "libs\", "plugins\" and
// "theme\", copied into the program folder. Runs on the user-interface thread when the program is started with
// "install" PATH ("q" makes it quiet: a file that cannot be written is logged instead of shown) and then ends.
//
// Every file is unpacked beside its place first and takes it only once the whole package unpacked, so a package that
// writes more than kMaxUnpackedSize, or kMaxUnpackedRatio times its own size, stops with the write error and leaves
// the program folder as it was.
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
    // Shows the text as plain text, whatever markup it holds.
    using MessageBoxProc = std::function<bool(const QString& text, const QString& title, BoxIcon icon)>;
    using LogProc = std::function<void(const QString& line)>;

    static constexpr qint64 kMaxDescriptionSize = 1024 * 1024;
    static constexpr int kCopyPiece = 16384;
    static constexpr qint64 kMaxUnpackedSize = qint64(512) * 1024 * 1024;
    static constexpr qint64 kMaxUnpackedRatio = 100;

    // `programFolder` ends with '/'.
    CAddonInstaller(MessageBoxProc messageBox, LogProc log, QString programFolder);
    ~CAddonInstaller();

    // Answers the exit code: 0 when the package was installed whole, the user declined it or no package was named;
    // 1 when something was left uninstalled.
    int Run(const CCommandLine& commandLine);

private:
    // An entry unpacked into a temporary file beside its place.
    struct Unpacked
    {
        std::unique_ptr<QTemporaryFile> file;
        QString target;
    };
    enum class Outcome
    {
        Unpacked,
        Failed,
        TooLarge
    };

    int Install(const QString& packagePath);
    bool ReadDescription(CZipArchive& zip, int index, CXmlElement& description);
    bool AskUser(const CXmlElement& description);
    Outcome UnpackEntries(CZipArchive& zip, bool& unpackedAll);
    Outcome UnpackEntry(CZipArchive& zip, int index, const QString& storedPath);
    bool PutUnpackedInPlace();
    void ReportWriteError(const QString& target);

    MessageBoxProc m_messageBox;
    LogProc m_log;
    QString m_programFolder;
    bool m_quiet = false;
    qint64 m_budget = 0; // what the package may still unpack
    std::vector<Unpacked> m_unpacked;
};
