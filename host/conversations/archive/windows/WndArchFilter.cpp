/*
 * Builds the filter strip from a template registered once per module, and keeps the contact combo
 * box in step with m_entries. Each item after the first stores the index of its entry as item
 * data, so a selection maps back to its entry whatever position the item has. The page reads the
 * selection and the search text when onApply fires.
 */
#include "WndArchFilter.h"

#include "ArchivePageModel.h"

#include "ComboBox.h"
#include "Resources.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The strip fits the narrowest page: the archive window's minimum width less its navigation list.
constexpr int kWidth = 400;
constexpr int kHeight = 64;

// The combo box is a drop-down list, so only its items can be chosen, never typed text.
DialogTemplate Template()
{
    using enum ControlClass;
    return {.size = QSize(kWidth, kHeight),
            .style = WS_CHILD,
            .fontFace = QStringLiteral("Verdana"),
            .fontPoints = 8,
            .controls = {
                {0, Label, QStringLiteral("Kontakt:"), QRect(8, 10, 60, 20)},
                {CWndArchFilter::IDC_CONTACT, ComboBox, {}, QRect(70, 8, 230, 22), CBS_DROPDOWNLIST},
                {CWndArchFilter::IDC_INFO, Label, {}, QRect(308, 10, 90, 20)},
                {0, Label, QStringLiteral("Tekst:"), QRect(8, 40, 60, 20)},
                {CWndArchFilter::IDC_TEXT, LineEdit, {}, QRect(70, 38, 230, 22)},
                {CWndArchFilter::IDC_APPLY, PushButton, QStringLiteral("Odfiltruj"), QRect(308, 37, 90, 24)},
            }};
}

} // namespace

CWndArchFilter::CWndArchFilter(int kind, CWnd* parent) : COptionsDialog(IDD, parent), m_kind(kind)
{
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
}

CWndArchFilter::~CWndArchFilter() = default;

void CWndArchFilter::Fill(std::vector<ArchiveFilterEntry> entries)
{
    CComboBox* combo = Combo();
    // The entries are stored before the combo check, so a call made before the window exists still
    // replaces them.
    m_entries = std::move(entries);
    if (combo == nullptr)
        return;
    combo->ResetContent();
    combo->AddString(QStringLiteral("  < Całość >"));
    for (size_t index = 0; index < m_entries.size(); ++index) {
        const int item = combo->AddString(CArchivePageModel::FilterItemText(m_kind, m_entries[index]));
        // The item data is the entry's index, which SelectContact and SelectedContact read back.
        combo->SetItemData(item, index);
    }
    combo->SetCurSel(0);
}

void CWndArchFilter::SelectContact(const QString& contactId, const QString& netClass)
{
    CComboBox* combo = Combo();
    if (combo == nullptr)
        return;
    const auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](const ArchiveFilterEntry& entry) {
        return entry.contactId == contactId && entry.netClass == netClass;
    });
    if (found == m_entries.end())
        return;
    const auto index = static_cast<DWORD_PTR>(found - m_entries.begin());
    // Item 0 is "  < Całość >" and carries no entry index, so the search starts at item 1.
    for (int item = 1; item < combo->GetCount(); ++item) {
        if (combo->GetItemData(item) == index) {
            combo->SetCurSel(item);
            return;
        }
    }
}

ArchiveFilterEntry CWndArchFilter::SelectedContact() const
{
    const CComboBox* combo = Combo();
    // GetCurSel gives -1 with no selection and 0 for the first item; both mean no contact filter.
    if (combo == nullptr || combo->GetCurSel() < 1)
        return {};
    const DWORD_PTR index = combo->GetItemData(combo->GetCurSel());
    return index < m_entries.size() ? m_entries[index] : ArchiveFilterEntry{};
}

QString CWndArchFilter::SearchText() const
{
    const auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_TEXT));
    return edit != nullptr ? edit->text() : QString();
}

CComboBox* CWndArchFilter::Combo() const
{
    return dynamic_cast<CComboBox*>(GetDlgItem(IDC_CONTACT));
}

void CWndArchFilter::OnOK()
{
    Apply();
}

BOOL CWndArchFilter::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    // Picking another contact applies the filter at once. The search text is applied only by the
    // button, or by Enter through OnOK.
    if ((id == IDC_APPLY && code == BN_CLICKED) || (id == IDC_CONTACT && code == CBN_SELCHANGE)) {
        Apply();
        return TRUE;
    }
    return COptionsDialog::OnCommand(wParam, lParam);
}

void CWndArchFilter::Apply()
{
    if (onApply)
        onApply();
}
