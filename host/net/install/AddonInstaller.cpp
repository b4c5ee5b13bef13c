#include "AddonInstaller.h"

#include "CommandLine.h"
#include "XmlElement.h"
#include "XmlParser.h"
#include "mortar/ZipArchive.h"

#include <QSaveFile>

#include <exception>

namespace {

const QString kDescriptionName = QStringLiteral("repo.xml");
const QString kInstalledFolders[] = {QStringLiteral("libs\\"), QStringLiteral("plugins\\"), QStringLiteral("theme\\")};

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
    for (const QString& part : storedPath.split(u'\\'))
        if (part.isEmpty() || part == u"." || part == u"..")
            return false;
    return true;
}

QString ChildText(const CXmlElement& element, const QString& name)
{
    return element.GetChild(name).text;
}

} // namespace

CAddonInstaller::CAddonInstaller(MessageBoxProc messageBox, QString programFolder)
    : m_messageBox(std::move(messageBox)), m_programFolder(std::move(programFolder))
{
}

int CAddonInstaller::Run(const CCommandLine& commandLine)
{
    QString packagePath;
    commandLine.GetSwitch(QStringLiteral("install"), &packagePath);
    packagePath = TrimBlanksAndTabs(packagePath);
    if (packagePath.isEmpty())
        return 0;
    const bool quiet = commandLine.GetSwitch(QStringLiteral("q")) != 0;
    try {
        return Install(packagePath, quiet);
    } catch (const std::exception&) {
        return 1;
    }
}

int CAddonInstaller::Install(const QString& packagePath, bool quiet)
{
    CZipArchive zip;
    zip.Open(packagePath);
    zip.EnableFindFast(true);
    const int descriptionIndex = zip.FindFile(kDescriptionName, false);
    if (descriptionIndex < 0)
        return 1;

    CXmlElement description;
    if (!ReadDescription(zip, descriptionIndex, description)) {
        m_messageBox(QStringLiteral("Format archiwum nie jest poprawny, instalacja nie może być kontynuowana!"),
                     QStringLiteral("Błąd instalacji"), BoxIcon::Warning);
        return 1;
    }
    if (!quiet && !AskUser(description))
        return 0;

    const bool installedAll = InstallEntries(zip);
    if (!quiet)
        m_messageBox(QStringLiteral("Instalacja zakończona."), QStringLiteral("Koniec"), BoxIcon::Information);
    zip.Close();
    return installedAll ? 0 : 1;
}

// The description must be one well-formed document with one root element, read whole with a good checksum.
bool CAddonInstaller::ReadDescription(CZipArchive& zip, int index, CXmlElement& description)
{
    CZipFileHeader header;
    if (!zip.GetFileInfo(header, index) || header.GetUncomprSize() > uint64_t(kMaxDescriptionSize))
        return false;
    QByteArray text(kMaxDescriptionSize + 1, '\0');
    qsizetype size = 0;
    zip.OpenFile(index);
    for (int read; size < text.size() && (read = zip.ReadFile(text.data() + size, unsigned(text.size() - size))) > 0;)
        size += read;
    if (size > kMaxDescriptionSize || zip.CloseFile() != 1)
        return false;
    text.truncate(size);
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
    const QString question =
        QStringLiteral("Nazwa: \t%1\r\nWersja: \t%2\r\n\r\n%3\r\n\r\nAutor: \t%4")
            .arg(ChildText(description, QStringLiteral("name")), ChildText(description, QStringLiteral("version")),
                 ChildText(description, QStringLiteral("description")),
                 ChildText(description, QStringLiteral("author")));
    return m_messageBox(question, QStringLiteral("Zainstalować?"), BoxIcon::Question);
}

// Every entry under the installed folders, in archive order; false when any of them was not installed.
bool CAddonInstaller::InstallEntries(CZipArchive& zip)
{
    bool installedAll = true;
    for (int index = 0; index < zip.GetNoEntries(); ++index) {
        CZipFileHeader header;
        if (!zip.GetFileInfo(header, index) || zip.IsFileDirectory(index) || !IsInstalledFolder(header.GetFileName()))
            continue;
        if (!InstallEntry(zip, index, header.GetFileName()))
            installedAll = false;
    }
    return installedAll;
}

// The file is written beside its place and takes it only once the entry was read whole with a good checksum, so a
// plug-in that a running copy has loaded is never rewritten in place and a damaged entry leaves the old file.
bool CAddonInstaller::InstallEntry(CZipArchive& zip, int index, const QString& storedPath)
{
    const QString target = m_programFolder + QString(storedPath).replace(u'\\', u'/');
    QSaveFile file(target);
    if (!StaysInside(storedPath) || !file.open(QIODevice::WriteOnly)) {
        m_messageBox(QStringLiteral("Błąd podczas proby otwarcia pliku do zapisu.\r\n\r\n") + target,
                     QStringLiteral("Błąd zapisu!"), BoxIcon::Error);
        return false;
    }
    QByteArray piece(kCopyPiece, '\0');
    zip.OpenFile(index);
    bool written = true;
    for (int read; written && (read = zip.ReadFile(piece.data(), unsigned(piece.size()))) > 0;)
        written = file.write(piece.constData(), read) == read;
    if (zip.CloseFile() != 1 || !written) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
