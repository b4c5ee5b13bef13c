/*
 * Keeps the status map as one XML tree in memory: a "map" root whose "entry" children each carry
 * the attributes net, src and dst. The constructor starts from an empty root and keeps a loaded
 * file only when it reads as valid. Translate, SetMapping and RemoveMapping all locate entries
 * through FindEntry, which compares attribute text, so src is always matched as decimal text. Save
 * writes the whole tree back, and the destructor calls it.
 */
#include "StatesMapper.h"

#include "ListCtrl.h"
#include "PrivateFiles.h"
#include "XmlFile.h"

#include <QFileInfo>

#include <algorithm>

CStatesMapper* g_pStatesMapper = nullptr;

namespace {

// These are the element and attribute names as they appear in the file; FindEntry and FillMapList
// match against them, so entries written under other names are never found.
const QString kRoot = QStringLiteral("map");
const QString kEntry = QStringLiteral("entry");
const QString kNet = QStringLiteral("net");
const QString kSrc = QStringLiteral("src");
const QString kDst = QStringLiteral("dst");

// This is the map used when no valid file loads: a valid root with no entries, so Translate leaves
// every status unchanged.
CXmlElement EmptyMap()
{
    CXmlElement root;
    root.name = kRoot;
    root.valid = 1;
    return root;
}

// Compares as text: the net attribute must equal the uuid and the src attribute must equal the
// given decimal text, and a missing attribute reads as empty.
bool IsEntryOf(const CXmlElement& child, const QString& uuid, const QString& src)
{
    return child.GetAttribute(kNet, QString()) == uuid && child.GetAttribute(kSrc, QString()) == src;
}

} // namespace

QString statusText(int32_t status)
{
    switch (status) {
    case 1:
        return QStringLiteral("Dostępny");
    case 2:
        return QStringLiteral("Porozmawiajmy");
    case 3:
        return QStringLiteral("Jestem zajęty");
    case 4:
        return QStringLiteral("Zaraz wracam");
    case 5:
        return QStringLiteral("Wrócę później");
    case 6:
        return QStringLiteral("Niewidoczny");
    case 9:
        return QStringLiteral("Zablokowany");
    default:
        return QStringLiteral("Niedostępny");
    }
}

// m_root starts as the empty map, so a failed load (valid 0) still leaves a usable root.
CStatesMapper::CStatesMapper(const QString& path) : m_strPath(path), m_root(EmptyMap())
{
    CXmlElement loaded = LoadXmlFile(m_strPath, XmlBackup::Keep);
    if (loaded.valid != 0)
        m_root = std::move(loaded);
}

CStatesMapper::~CStatesMapper()
{
    Save();
}

ptrdiff_t CStatesMapper::FindEntry(const QString& uuid, int32_t src) const
{
    // The status is rendered once, e.g. 4 becomes "4", so an entry whose src was written as "04"
    // never matches.
    const QString source = QString::number(src);
    const auto& children = m_root.children;
    const auto found = std::find_if(children.begin(), children.end(),
                                    [&](const CXmlElement& child) { return IsEntryOf(child, uuid, source); });
    return found != children.end() ? found - children.begin() : -1;
}

int32_t CStatesMapper::Translate(const QString& uuid, int32_t status) const
{
    const ptrdiff_t entry = FindEntry(uuid, status);
    if (entry < 0)
        return status;
    // A dst that fails to parse or parses to 0 falls back to the input: with status 3, a dst of
    // "abc" or "0" gives 3, and a dst of "5" gives 5.
    bool ok = false;
    const int32_t destination =
        m_root.children[static_cast<size_t>(entry)].GetAttribute(kDst, QString()).toInt(&ok, 10);
    return ok && destination != 0 ? destination : status;
}

void CStatesMapper::SetMapping(const QString& uuid, int32_t src, int32_t dst)
{
    // Only the first matching entry is updated; any later duplicates stay as they are.
    if (const ptrdiff_t entry = FindEntry(uuid, src); entry >= 0) {
        m_root.children[static_cast<size_t>(entry)].SetAttributeInt(kDst, dst);
        return;
    }
    // A new entry goes at the end; FindEntry has just found no match, so it is the first of its
    // (uuid, src) from now on.
    CXmlElement entry;
    entry.name = kEntry;
    entry.valid = 1;
    entry.SetAttribute(kNet, uuid);
    entry.SetAttributeInt(kSrc, src);
    entry.SetAttributeInt(kDst, dst);
    m_root.children.push_back(std::move(entry));
}

void CStatesMapper::RemoveMapping(const QString& uuid, int32_t src)
{
    // A pair with no entry leaves the map untouched.
    if (const ptrdiff_t entry = FindEntry(uuid, src); entry >= 0)
        m_root.children.erase(m_root.children.begin() + entry);
}

void CStatesMapper::FillMapList(CListCtrl* list, const QString& uuid) const
{
    if (list == nullptr)
        return;
    list->DeleteAllItems();
    for (const CXmlElement& child : m_root.children) {
        if (child.GetAttribute(kNet, QString()) != uuid)
            continue;
        // An unparsable or missing attribute reads as 0, which statusText shows with its default
        // text.
        const int32_t src = child.GetAttribute(kSrc, QString()).toInt();
        const int32_t dst = child.GetAttribute(kDst, QString()).toInt();
        const int row = list->InsertItem(list->GetItemCount(), statusText(src));
        list->SetItemText(row, 1, statusText(dst));
        // For example, src 2 and dst 5 give (2 << 16) | 5 = 131077.
        list->SetItemData(row, static_cast<DWORD_PTR>(MapRowData(src, dst)));
    }
}

bool CStatesMapper::Save()
{
    // A profile made before its ".db" folder existed gets the folder now rather than losing the file.
    MakePrivateFolder(QFileInfo(m_strPath).absolutePath());
    // The answer is SaveXmlFile's; the destructor ignores it.
    return SaveXmlFile(m_strPath, m_root, XmlBackup::Keep);
}
