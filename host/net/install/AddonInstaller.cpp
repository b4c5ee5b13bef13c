/*
 * Installs an add-on package in stages that share the installer's state. Run trims the path and
 * notes quiet mode. Install checks the description, asks the user and sets m_budget. UnpackEntry
 * writes each wanted entry into a temporary file beside its target and appends it to m_unpacked.
 * PutUnpackedInPlace then renames those files over their targets, but only if no entry exceeded
 * the budget. Clearing m_unpacked destroys the temporary files, and that is how every abandoned
 * path leaves the program folder untouched.
 */
#include "AddonInstaller.h"

#include "CommandLine.h"
#include "XmlElement.h"
#include "XmlParser.h"
#include "mortar/ZipArchive.h"

#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>
#include <exception>

#include <sys/stat.h>

namespace {

const QString kDescriptionName = QStringLiteral("repo.xml");
const QString kInstalledFolders[] = {QStringLiteral("libs\\"), QStringLiteral("plugins\\"), QStringLiteral("theme\\")};

// Cuts only spaces and tabs from both ends: " \ta b\t " gives "a b".
QString TrimBlanksAndTabs(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t'))
        ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(begin, end - begin);
}

// The prefixes include the backslash and are case-sensitive, so "pluginsextra\x" and "Plugins\x"
// are not installed.
bool IsInstalledFolder(const QString& storedPath)
{
    for (const QString& folder : kInstalledFolders)
        if (storedPath.startsWith(folder))
            return true;
    return false;
}

// A path that stays inside the program folder: relative, and every part a real name.
bool StaysInside(const QString& storedPath)
{
    // An empty part catches a leading, doubled or trailing separator. "." and ".." are refused
    // anywhere, even where the path would stay inside.
    for (const QString& part : storedPath.split(u'\\'))
        if (part.isEmpty() || part == u"." || part == u"..")
            return false;
    return true;
}

QString ChildText(const CXmlElement& element, const QString& name)
{
    return element.GetChild(name).text;
}

// What a file written in place of `target` gets: the mode of the file it replaces, else that of a new file under the
// process's umask.
mode_t ModeFor(const QString& target)
{
    struct stat status = {};
    if (stat(QFile::encodeName(target).constData(), &status) == 0)
        return status.st_mode & 07777;
    // umask can only be read by setting it, so it is set to 0 and restored at once. With a mask of
    // 022, a new file gets 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

CAddonInstaller::CAddonInstaller(MessageBoxProc messageBox, LogProc log, QString programFolder)
    : m_messageBox(std::move(messageBox)), m_log(std::move(log)), m_programFolder(std::move(programFolder))
{
}

CAddonInstaller::~CAddonInstaller() = default;

int CAddonInstaller::Run(const CCommandLine& commandLine)
{
    QString packagePath;
    commandLine.GetSwitch(QStringLiteral("install"), &packagePath);
    packagePath = TrimBlanksAndTabs(packagePath);
    // With no switch, or a blank value, nothing is opened and the answer is 0.
    if (packagePath.isEmpty())
        return 0;
    m_quiet = commandLine.GetSwitch(QStringLiteral("q")) != 0;
    try {
        return Install(packagePath);
    } catch (const std::exception&) {
        m_unpacked.clear();
        return 1;
    }
}

int CAddonInstaller::Install(const QString& packagePath)
{
    CZipArchive zip;
    zip.Open(packagePath);
    zip.EnableFindFast(true);
    const int descriptionIndex = zip.FindFile(kDescriptionName, false);
    if (descriptionIndex < 0)
        return 1;

    CXmlElement description;
    if (!ReadDescription(zip, descriptionIndex, description)) {
        // This box is shown even in quiet mode.
        m_messageBox(QStringLiteral("Format archiwum nie jest poprawny, instalacja nie może być kontynuowana!"),
                     QStringLiteral("Błąd instalacji"), BoxIcon::Warning);
        return 1;
    }
    if (!m_quiet && !AskUser(description))
        return 0;

    // The budget is 100 times the package's size on disk, capped at 512 MiB. A 10,000-byte package
    // may unpack at most 1,000,000 bytes in total.
    m_budget = std::min(kMaxUnpackedSize, kMaxUnpackedRatio * QFileInfo(packagePath).size());
    bool installedAll = true;
    const Outcome outcome = UnpackEntries(zip, installedAll);
    zip.Close();
    // Over budget, nothing is renamed and the temporary files are dropped.
    if (outcome == Outcome::TooLarge) {
        m_unpacked.clear();
        return 1;
    }
    // Renaming goes ahead after some entries failed, so every entry that unpacked is still
    // installed.
    if (!PutUnpackedInPlace())
        installedAll = false;
    if (!m_quiet)
        m_messageBox(QStringLiteral("Instalacja zakończona."), QStringLiteral("Koniec"), BoxIcon::Information);
    return installedAll ? 0 : 1;
}

// The description must be one well-formed document with one root element, read whole with a good checksum.
bool CAddonInstaller::ReadDescription(CZipArchive& zip, int index, CXmlElement& description)
{
    CZipFileHeader header;
    if (!zip.GetFileInfo(header, index) || header.GetUncomprSize() > uint64_t(kMaxDescriptionSize))
        return false;
    // The buffer is one byte over the limit, so an entry that yields more data than its header
    // states is still caught.
    QByteArray text(kMaxDescriptionSize + 1, '\0');
    qsizetype size = 0;
    zip.OpenFile(index);
    for (int read; size < text.size() && (read = zip.ReadFile(text.data() + size, unsigned(text.size() - size))) > 0;)
        size += read;
    if (size > kMaxDescriptionSize || zip.CloseFile() != 1)
        return false;
    text.truncate(size);
    // The parser takes a C string, which would stop at a NUL byte and hide the rest.
    if (text.contains('\0'))
        return false;

    CXmlParser parser;
    std::vector<CXmlElement> roots = parser.Parse(text.constData());
    if (!parser.Completed() || roots.size() != 1)
        return false;
    description = std::move(roots.front());
    return true;
}

bool CAddonInstaller::AskUser(const CXmlElement& description)
{
    // The multi-argument arg() fills %1 to %4 in one pass, so a "%2" inside the name stays as
    // text. A missing child gives an empty field.
    const QString question =
        QStringLiteral("Nazwa: \t%1\r\nWersja: \t%2\r\n\r\n%3\r\n\r\nAutor: \t%4")
            .arg(ChildText(description, QStringLiteral("name")), ChildText(description, QStringLiteral("version")),
                 ChildText(description, QStringLiteral("description")),
                 ChildText(description, QStringLiteral("author")));
    return m_messageBox(question, QStringLiteral("Zainstalować?"), BoxIcon::Question);
}

// Every entry under the installed folders, in archive order, into its temporary file; `unpackedAll` turns false when
// one of them failed. Stops at the entry that would unpack more than the package may.
CAddonInstaller::Outcome CAddonInstaller::UnpackEntries(CZipArchive& zip, bool& unpackedAll)
{
    for (int index = 0; index < zip.GetNoEntries(); ++index) {
        CZipFileHeader header;
        // Unreadable headers, directories and entries outside the three folders are skipped
        // without a message.
        if (!zip.GetFileInfo(header, index) || zip.IsFileDirectory(index) || !IsInstalledFolder(header.GetFileName()))
            continue;
        const Outcome outcome = UnpackEntry(zip, index, header.GetFileName());
        if (outcome == Outcome::TooLarge)
            return outcome;
        if (outcome == Outcome::Failed)
            unpackedAll = false;
    }
    return Outcome::Unpacked;
}

// A damaged entry (read short, or with a bad checksum) is dropped without a message, and the installed file stays.
CAddonInstaller::Outcome CAddonInstaller::UnpackEntry(CZipArchive& zip, int index, const QString& storedPath)
{
    const QString target = m_programFolder + QString(storedPath).replace(u'\\', u'/');
    // The temporary file sits in the target's own folder, so the later rename stays within one
    // file system. If that folder is missing, open fails and the entry gets the write error.
    auto file = std::make_unique<QTemporaryFile>(QFileInfo(target).path() + QStringLiteral("/.zaq-install-XXXXXX"));
    // StaysInside is checked first, so a refused name never creates a file. The mode is set now so
    // the renamed file carries it.
    if (!StaysInside(storedPath) || !file->open() || fchmod(file->handle(), ModeFor(target)) != 0) {
        ReportWriteError(target);
        return Outcome::Failed;
    }
    QByteArray piece(kCopyPiece, '\0');
    zip.OpenFile(index);
    bool written = true;
    for (int read; written && (read = zip.ReadFile(piece.data(), unsigned(piece.size()))) > 0;) {
        // A piece larger than the remaining budget stops the whole package: with 1,000 bytes left,
        // a 16,384-byte piece returns TooLarge.
        if (read > m_budget) {
            zip.CloseFile();
            ReportWriteError(target);
            return Outcome::TooLarge;
        }
        m_budget -= read;
        written = file->write(piece.constData(), read) == read;
    }
    // A failure here reports nothing, and the unique_ptr removes the temporary file.
    if (zip.CloseFile() != 1 || !written || !file->flush())
        return Outcome::Failed;
    file->close();
    m_unpacked.push_back({std::move(file), target});
    return Outcome::Unpacked;
}

// Each unpacked file is renamed over its place, so a plug-in that a running copy has loaded is never rewritten in
// place.
bool CAddonInstaller::PutUnpackedInPlace()
{
    bool all = true;
    for (Unpacked& unpacked : m_unpacked) {
        if (std::rename(QFile::encodeName(unpacked.file->fileName()).constData(),
                        QFile::encodeName(unpacked.target).constData()) == 0) {
            // After std::rename the temporary name no longer exists, and turning auto-remove off
            // keeps the destructor from acting on it.
            unpacked.file->setAutoRemove(false);
            continue;
        }
        // A file that fails to rename is removed by the clear below.
        ReportWriteError(unpacked.target);
        all = false;
    }
    m_unpacked.clear();
    return all;
}

void CAddonInstaller::ReportWriteError(const QString& target)
{
    if (m_quiet) {
        if (m_log)
            m_log(QStringLiteral("Add-on file not installed, it cannot be written: ") + target);
        return;
    }
    m_messageBox(QStringLiteral("Błąd podczas proby otwarcia pliku do zapisu.\r\n\r\n") + target,
                 QStringLiteral("Błąd zapisu!"), BoxIcon::Error);
}
