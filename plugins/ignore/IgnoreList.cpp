/*
 * Keeps the blocked keys as the children of one XML root element and moves that root to and from a
 * file or a byte array. Load and Parse replace the whole root. Add and Remove change the children
 * in memory only, so the owner must call Save to write them.
 */
#include "IgnoreList.h"

#include "PluginLog.h"
#include "XmlFile.h"
#include "XmlParser.h"
#include "mortar/TextConvert.h"

#include <QFileInfo>

#include <cstring>

namespace {

constexpr char16_t kTag[] = u"IGNR";
const QString kRootName = QStringLiteral("ignoreList");
const QString kItemName = QStringLiteral("item");

} // namespace

void CIgnoreList::MakeEmpty()
{
    m_root = CXmlElement();
    m_root.name = kRootName;
    m_root.valid = 1;
}

void CIgnoreList::Load(const QString& path)
{
    m_path = path;
    // Checked before loading: if the file existed and is gone afterwards, the XML library has
    // moved a damaged file aside.
    const bool existed = QFileInfo::exists(path);
    m_root = LoadXmlFile(path, XmlBackup::None);
    // A valid root keeps whatever name and children the file gave it.
    if (m_root.valid != 0)
        return;
    MakeEmpty();
    if (existed && !QFileInfo::exists(path))
        PluginLog(kTag, QStringLiteral("WARNING: Damaged ignore list (%1) kept aside, the list starts empty").arg(path),
                  0);
}

bool CIgnoreList::Save()
{
    // Until Load sets a path, nothing is written and nothing is logged.
    if (m_path.isEmpty())
        return false;
    if (SaveXmlFile(m_path, m_root, XmlBackup::None))
        return true;
    PluginLog(kTag, QStringLiteral("ERROR: Ignore list (%1) could not be written, the old file stays").arg(m_path), 0);
    return false;
}

bool CIgnoreList::Contains(const QString& key) const
{
    // A linear scan over all children, whatever their element names, with an exact comparison that
    // is case-sensitive.
    for (const CXmlElement& child : m_root.children)
        if (child.text == key)
            return true;
    return false;
}

bool CIgnoreList::Add(const QString& key)
{
    if (Contains(key))
        return false;
    CXmlElement item;
    item.name = kItemName;
    item.text = key;
    item.valid = 1;
    // Appending keeps the list in the order the contacts were blocked.
    m_root.children.push_back(std::move(item));
    return true;
}

bool CIgnoreList::Remove(const QString& key)
{
    for (auto child = m_root.children.begin(); child != m_root.children.end(); ++child)
        if (child->text == key) {
            // Returning right after erase means the invalidated iterator is never used, and only
            // the first match is removed.
            m_root.children.erase(child);
            return true;
        }
    return false;
}

QStringList CIgnoreList::Keys() const
{
    QStringList keys;
    for (const CXmlElement& child : m_root.children)
        keys.append(child.text);
    return keys;
}

QByteArray CIgnoreList::Serialize()
{
    // wtou gives a null-terminated UTF-8 copy, which is why strlen can find its length.
    const std::unique_ptr<char[]> utf8 = wtou(m_root.Serialize(0));
    return QByteArray(utf8.get(), static_cast<qsizetype>(std::strlen(utf8.get())));
}

bool CIgnoreList::Parse(const QByteArray& bytes)
{
    std::vector<CXmlElement> elements = CXmlParser().Parse(bytes.constData());
    // When no element is found, the previous list is replaced by an empty "ignoreList" root; the
    // path stays as it was.
    if (elements.empty()) {
        MakeEmpty();
        return false;
    }
    m_root = std::move(elements.front());
    return true;
}
