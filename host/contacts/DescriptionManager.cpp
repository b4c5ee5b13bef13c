/*
 * Keeps the predefined descriptions as an XML tree loaded from one path. Each child element's text
 * is an encoded description. Reads decode that text according to the root's version mark. Every
 * write re-encodes the whole list and sets the mark, so a tree is never left half old and half
 * new. The combo and list helpers move descriptions between the tree and controls, and the
 * destructor saves the tree back to the same path.
 */
#include "DescriptionManager.h"

#include "ComboBox.h"
#include "DescriptionCodec.h"
#include "PrivateFiles.h"
#include "UIListBoxEx.h"
#include "WndDescMan.h"
#include "XmlFile.h"

#include <QFileInfo>

CDescriptionManager* g_pDescriptionManager = nullptr;

namespace {

const QString kRoot = QStringLiteral("descStore");
const QString kEntry = QStringLiteral("entry");
const QString kVersion = QStringLiteral("version");

// Builds one child element holding the encoded text, marked valid so that it is written out.
CXmlElement Entry(const QString& description)
{
    CXmlElement entry;
    entry.name = kEntry;
    entry.valid = 1;
    entry.text = DescriptionCodec::Encode(description);
    return entry;
}

} // namespace

CDescriptionManager::CDescriptionManager(const QString& path) : m_strPath(path)
{
    // When loading fails (valid stays 0), the manager starts from an empty root that is already
    // marked, so its first save uses the escaping form.
    m_root = LoadXmlFile(m_strPath, XmlBackup::Keep);
    if (m_root.valid != 0)
        return;
    m_root.Clear();
    m_root.name = kRoot;
    m_root.valid = 1;
    m_root.SetAttribute(kVersion, DescriptionCodec::kEscapedVersion);
}

CDescriptionManager::~CDescriptionManager()
{
    // The description list is written whenever the manager is destroyed, even if it was never
    // changed.
    Save();
}

bool CDescriptionManager::IsEscaped() const
{
    // A missing attribute reads as an empty string, which differs from the mark, so an unmarked
    // file decodes the old way.
    return m_root.GetAttribute(kVersion, QString()) == DescriptionCodec::kEscapedVersion;
}

QStringList CDescriptionManager::Descriptions() const
{
    QStringList descriptions;
    const bool escaped = IsEscaped();
    // Every child is decoded, whatever its element name.
    for (const CXmlElement& child : m_root.children)
        descriptions << DescriptionCodec::Decode(child.text, escaped);
    return descriptions;
}

// Every write uses the escaping form, so the list is re-encoded whole and the file marked.
void CDescriptionManager::SetDescriptions(const QStringList& descriptions)
{
    m_root.children.clear();
    m_root.SetAttribute(kVersion, DescriptionCodec::kEscapedVersion);
    for (const QString& description : descriptions)
        m_root.children.push_back(Entry(description));
}

void CDescriptionManager::FillDescCombo(CComboBox* combo) const
{
    if (combo == nullptr)
        return;
    combo->ResetContent();
    combo->AddString(QStringLiteral("< predefiniowane opisy >"));
    combo->AddString(QStringLiteral("< zarządzaj >"));
    // Leaving the placeholder selected means that choosing "manage" or any description is a change
    // of selection.
    combo->SetCurSel(kPredefinedItem);
    for (const QString& description : Descriptions())
        combo->AddString(description);
}

QString CDescriptionManager::PickDescription(CComboBox* combo, const QString& current)
{
    if (combo == nullptr)
        return current;
    const int position = combo->GetCurSel();
    // Opening the manager answers `current` even after an edit. The combo is refilled only when
    // the dialog ends with IDOK, and the refill selects the placeholder again.
    if (position == kManageItem) {
        CWndDescMan dialog(this, CWnd::FromHandle(combo->parentWidget()));
        if (dialog.DoModal() == IDOK)
            FillDescCombo(combo);
        return current;
    }
    const QStringList descriptions = Descriptions();
    // Example: position 4 answers descriptions[2]. The placeholder (0), no selection (-1) or a
    // position past the list answers `current`.
    if (position >= kFirstDescriptionItem && position - kFirstDescriptionItem < descriptions.size())
        return descriptions[position - kFirstDescriptionItem];
    return current;
}

void CDescriptionManager::FillDescList(CUIListBoxEx* list) const
{
    if (list == nullptr)
        return;
    list->ResetContent();
    for (const QString& description : Descriptions())
        list->AddString(description);
}

void CDescriptionManager::TakeDescList(CUIListBoxEx* list)
{
    if (list == nullptr)
        return;
    QStringList descriptions;
    // Reads the items in list order, so their order becomes the stored order.
    for (int index = 0; index < list->GetCount(); ++index) {
        QString text;
        list->GetText(index, text);
        descriptions << text;
    }
    SetDescriptions(descriptions);
}

bool CDescriptionManager::Save()
{
    // An old file read unescaped is written in the escaping form from now on.
    if (!IsEscaped())
        SetDescriptions(Descriptions());
    // A profile made before its ".db" folder existed gets the folder now rather than losing the file.
    MakePrivateFolder(QFileInfo(m_strPath).absolutePath());
    // Answers whatever SaveXmlFile answers. The tree stays in memory either way.
    return SaveXmlFile(m_strPath, m_root, XmlBackup::Keep);
}
