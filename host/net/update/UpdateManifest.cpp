/*
 * Parses an update manifest: under the document's first root, the first updateInfo element with
 * arch "x64" supplies the version, file base and packages. An optional changelog element supplies
 * the change log. Every package name is checked so that no cabinet, base or update path can leave
 * its folder, and one bad package rejects the whole manifest. Each failure maps to a log line and
 * a level.
 */
#include "UpdateManifest.h"

#include "XmlElement.h"
#include "XmlParser.h"

namespace {

constexpr int kMinimumVersionLength = 7;
constexpr int kVersionParts = 4;

bool IsSeparator(QChar c)
{
    return c == u'/' || c == u'\\';
}

bool IsRealName(const QString& part)
{
    return !part.isEmpty() && part != u"." && part != u"..";
}

// A relative path whose every part is a real name; one trailing separator is allowed, as in "plugins\".
bool IsRelativePath(QString path)
{
    // Absolute paths are refused. Separators are unified before splitting, so "a\..\b" fails on
    // its ".." part and "a//b" on its empty one; path is a copy, so the caller's string stays
    // unchanged.
    if (path.isEmpty() || IsSeparator(path.front()))
        return false;
    if (IsSeparator(path.back()))
        path.chop(1);
    for (const QString& part : path.replace(u'\\', u'/').split(u'/'))
        if (!IsRealName(part))
            return false;
    return true;
}

// One real name without separators, e.g. "core.cab"; ".." and "x/core.cab" are refused.
bool IsPlainName(const QString& name)
{
    return IsRealName(name) && !name.contains(u'/') && !name.contains(u'\\');
}

bool HasSafeNames(const UpdatePackage& package)
{
    if (!IsPlainName(package.cabFile))
        return false;
    // base and updateSource may be empty; updateTarget, when given, must be a single plain name.
    if (!package.base.isEmpty() && !IsRelativePath(package.base))
        return false;
    if (!package.updateSource.isEmpty() && !IsRelativePath(package.updateSource))
        return false;
    return package.updateTarget.isEmpty() || IsPlainName(package.updateTarget);
}

const CXmlElement* FindX64UpdateInfo(const CXmlElement& root)
{
    for (const CXmlElement& child : root.children)
        if (child.name == u"updateInfo" && child.GetAttribute(QStringLiteral("arch"), QString()) == u"x64")
            return &child;
    return nullptr;
}

// When the changelog element is not valid, hasChangelog stays false. The heading is its name
// attribute, followed by " - " and the group's name when the group has one. Each child of the
// group gives one line of text.
void ReadChangelog(const CXmlElement& root, UpdateManifest& manifest)
{
    const CXmlElement changelog = root.GetChild(QStringLiteral("changelog"));
    if (changelog.valid == 0)
        return;
    manifest.hasChangelog = true;
    manifest.changelogHeading = changelog.GetAttribute(QStringLiteral("name"), QString());
    const CXmlElement group = changelog.GetChild(QStringLiteral("group"));
    const QString groupName = group.GetAttribute(QStringLiteral("name"), QString());
    if (!groupName.isEmpty())
        manifest.changelogHeading += QStringLiteral(" - ") + groupName;
    for (const CXmlElement& line : group.children)
        manifest.changelogLines << line.text;
}

} // namespace

uint64_t ParseUpdateVersion(const QString& text)
{
    const QStringList parts = text.split(u'.');
    if (text.size() < kMinimumVersionLength || parts.size() < kVersionParts)
        return 0;
    uint64_t version = 0;
    for (int i = 0; i < kVersionParts; ++i) {
        bool ok = false;
        const ushort part = parts[i].toUShort(&ok);
        if (!ok)
            return 0;
        version = (version << 16) | part;
    }
    return version;
}

UpdateManifest::Error UpdateManifest::Read(const QByteArray& text, UpdateManifest& manifest)
{
    // Reset first so nothing from an earlier read remains.
    manifest = UpdateManifest();
    const std::vector<CXmlElement> roots = CXmlParser().Parse(text.constData());
    if (roots.empty())
        return Error::NotXml;
    const CXmlElement* info = FindX64UpdateInfo(roots.front());
    if (info == nullptr)
        return Error::NoArch;
    manifest.version = ParseUpdateVersion(info->GetAttribute(QStringLiteral("version"), QString()));
    if (manifest.version == 0)
        return Error::BadVersion;
    manifest.fileBase = info->GetAttribute(QStringLiteral("fileBase"), QString());
    for (const CXmlElement& child : info->children) {
        UpdatePackage package;
        package.cabFile = child.GetAttribute(QStringLiteral("cabFile"), QString());
        // Children without a cabFile attribute are skipped, not refused.
        if (package.cabFile.isEmpty())
            continue;
        package.base = child.GetAttribute(QStringLiteral("base"), QString());
        package.updateSource = child.GetAttribute(QStringLiteral("updateSource"), QString());
        package.updateTarget = child.GetAttribute(QStringLiteral("updateTarget"), QString());
        if (!HasSafeNames(package))
            return Error::BadNames;
        manifest.packages.push_back(package);
    }
    ReadChangelog(roots.front(), manifest);
    return Error::None;
}

QString UpdateManifest::ErrorLine(Error error)
{
    switch (error) {
    case Error::NotXml:
        return QStringLiteral("\tERROR, XML is not valid!");
    case Error::NoArch:
        return QStringLiteral("\tERROR, XML has no valid arch set or it's structure is currupted!");
    case Error::BadVersion:
        return QStringLiteral("\tERROR, Invalid version info!");
    case Error::BadNames:
        return QStringLiteral("\tERROR, Invalid package names!");
    case Error::None:
        break;
    }
    return {};
}

int UpdateManifest::ErrorLevel(Error error)
{
    // Invalid XML logs at level 6 and every other error at level 5.
    return error == Error::NotXml ? 6 : 5;
}
