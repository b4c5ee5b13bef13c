/*
 * Converts the SMS profile list to and from an XML element tree. Loading reads the file, parses
 * it, and moves an unreadable or unparsable file aside before returning no profiles. Saving
 * serialises the profiles and writes them atomically, logging any failure under the "XMLF" tag.
 */
#include "SmsProfilesFile.h"

#include "LogSink.h"
#include "SafeFile.h"
#include "XmlElement.h"
#include "XmlFile.h"
#include "XmlParser.h"

#include <QFile>

namespace {

const QString kTag = QStringLiteral("XMLF");

CXmlElement ProfileElement(const CSmsProfile& profile)
{
    CXmlElement config;
    config.name = QStringLiteral("config");
    config.text = profile.config;
    config.valid = 1;
    CXmlElement element;
    element.name = QStringLiteral("profile");
    element.SetAttribute(QStringLiteral("name"), profile.name);
    // The transport id is stored as the "guid" attribute.
    element.SetAttribute(QStringLiteral("guid"), profile.transportId);
    element.children.push_back(std::move(config));
    element.valid = 1;
    return element;
}

// Only the first "config" child counts; later ones are ignored.
const CXmlElement* FirstConfig(const CXmlElement& profile)
{
    for (const CXmlElement& child : profile.children)
        if (child.name == u"config")
            return &child;
    return nullptr;
}

} // namespace

std::vector<CSmsProfile> SmsProfilesFromXml(const CXmlElement& root)
{
    std::vector<CSmsProfile> profiles;
    for (const CXmlElement& element : root.children) {
        CSmsProfile profile;
        profile.transportId = element.GetAttribute(QStringLiteral("guid"), QString());
        profile.name = element.GetAttribute(QStringLiteral("name"), QString());
        const CXmlElement* config = FirstConfig(element);
        // A child missing its guid, name or config element is skipped. An empty config text is
        // still kept.
        if (config == nullptr || profile.transportId.isEmpty() || profile.name.isEmpty())
            continue;
        profile.config = config->text;
        profiles.push_back(std::move(profile));
    }
    return profiles;
}

QByteArray SmsProfilesToXml(const std::vector<CSmsProfile>& profiles)
{
    CXmlElement root;
    root.name = QStringLiteral("profiles");
    root.valid = 1;
    for (const CSmsProfile& profile : profiles)
        root.children.push_back(ProfileElement(profile));
    // Below the top level no declaration is written.
    return root.Serialize(1).toUtf8();
}

std::vector<CSmsProfile> LoadSmsProfiles(const QString& path)
{
    QFile file(path);
    // A missing file gives no profiles without renaming anything.
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        KeepDamagedXmlFileAside(path);
        return {};
    }
    const QByteArray content = file.readAll();
    file.close();
    std::vector<CXmlElement> elements = CXmlParser().Parse(content.constData());
    if (elements.empty()) {
        // An empty or whitespace-only file is not set aside; content that fails to parse is.
        if (!content.trimmed().isEmpty())
            KeepDamagedXmlFileAside(path);
        return {};
    }
    // The first top-level element is taken as the root.
    return SmsProfilesFromXml(elements.front());
}

bool SaveSmsProfiles(const QString& path, const std::vector<CSmsProfile>& profiles)
{
    QString error;
    if (WriteFileAtomically(path, SmsProfilesToXml(profiles), &error))
        return true;
    // The error text from WriteFileAtomically is included in the log line.
    CLogSink::WriteLog(kTag, QStringLiteral("ERROR: XML file (%1) could not be written: %2").arg(path, error), 0);
    return false;
}
