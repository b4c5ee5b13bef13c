/*
 * Loads and saves a host data file as a single XML root, tying together the parser, the atomic
 * writer, the optional backup and the log. Loading restores from the backup first when asked, then
 * parses the whole file, and renames a non-blank file that yields no element aside. Saving takes
 * the backup before the new content is written.
 */
#include "XmlFile.h"

#include "Backup.h"
#include "SafeFile.h"
#include "XmlLog.h"
#include "XmlParser.h"
#include "mortar/TextConvert.h"

#include <QFile>

#include <cstring>

namespace {

const QString kTag = QStringLiteral("XMLF");

} // namespace

void KeepDamagedXmlFileAside(const QString& path)
{
    const QString aside = KeptAsidePath(path);
    // If the rename fails, the file stays under its name and only the error is logged.
    if (QFile::rename(path, aside))
        XmlLog(kTag, QStringLiteral("WARNING: Damaged XML file (%1) kept aside as (%2)").arg(path, aside), 0);
    else
        XmlLog(kTag, QStringLiteral("ERROR: Damaged XML file (%1) could not be kept aside").arg(path), 0);
}

CXmlElement LoadXmlFile(const QString& path, XmlBackup backup)
{
    if (backup == XmlBackup::Keep)
        restoreFromBackup(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray content = file.readAll();
    file.close();
    // The parser reads up to the first zero byte, so any content after one is ignored.
    std::vector<CXmlElement> elements = CXmlParser().Parse(content.constData());
    if (!elements.empty())
        return std::move(elements.front());
    // Blank content, empty or whitespace only, is not treated as damage: nothing is kept aside and
    // an empty element is returned.
    if (!content.trimmed().isEmpty())
        KeepDamagedXmlFileAside(path);
    return {};
}

bool SaveXmlFile(const QString& path, CXmlElement& root, XmlBackup backup)
{
    if (backup == XmlBackup::Keep)
        backupFile(path);
    const std::unique_ptr<char[]> utf8 = wtou(root.Serialize(0));
    QString error;
    // strlen takes the length of the zero-terminated UTF-8 buffer that wtou returns.
    if (WriteFileAtomically(path, QByteArray(utf8.get(), static_cast<qsizetype>(std::strlen(utf8.get()))), &error))
        return true;
    XmlLog(kTag, QStringLiteral("ERROR: XML file (%1) could not be written: %2").arg(path, error), 0);
    return false;
}
