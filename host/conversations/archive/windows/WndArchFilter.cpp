#include "WndArchFilter.h"

#include "ArchivePageModel.h"

#include "ComboBox.h"
#include "Resources.h"
#include "sys/Module.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The strip fits the narrowest page: the archive window's minimum width less its navigation list.
constexpr int kWidth = 400;
constexpr int kHeight = 64;

template <typename Control> Control* Place(CWnd& page, Control* control, int x, int y, int width, int height, UINT id)
{
    control->setParent(&page);
    control->setGeometry(x, y, width, height);
    CWnd::SetDlgCtrlID(control, id);
    return control;
}

void CreateControls(CWnd& page)
{
    Place(page, new QLabel(QStringLiteral("Kontakt:")), 8, 10, 60, 20, 0);
    Place(page, new CComboBox, 70, 8, 230, 22, CWndArchFilter::IDC_CONTACT);
    Place(page, new QLabel, 308, 10, 90, 20, CWndArchFilter::IDC_INFO);
    Place(page, new QLabel(QStringLiteral("Tekst:")), 8, 40, 60, 20, 0);
    Place(page, new QLineEdit, 70, 38, 230, 22, CWndArchFilter::IDC_TEXT);
    auto* apply = Place(page, new QPushButton(QStringLiteral("Odfiltruj")), 308, 37, 90, 24, CWndArchFilter::IDC_APPLY);
    apply->setAutoDefault(false);
}

void RegisterTemplate()
{
    [[maybe_unused]] static const bool s_registered = [] {
        DialogTemplate page;
        page.size = QSize(kWidth, kHeight);
        page.style = WS_CHILD;
        page.fontFace = QStringLiteral("Verdana");
        page.fontPoints = 8;
        page.createControls = CreateControls;
        RegisterDialogTemplate(ModuleFromAddress(reinterpret_cast<const void*>(&RegisterTemplate)), CWndArchFilter::IDD,
                               page);
        return true;
    }();
}

} // namespace

CWndArchFilter::CWndArchFilter(int kind, CWnd* parent) : COptionsDialog(IDD, parent), m_kind(kind)
{
    RegisterTemplate();
}

CWndArchFilter::~CWndArchFilter() = default;

void CWndArchFilter::Fill(std::vector<ArchiveFilterEntry> entries)
{
    CComboBox* combo = Combo();
    m_entries = std::move(entries);
    if (combo == nullptr)
        return;
    combo->ResetContent();
    combo->AddString(QStringLiteral("  < Całość >"));
    for (size_t index = 0; index < m_entries.size(); ++index) {
        const int item = combo->AddString(CArchivePageModel::FilterItemText(m_kind, m_entries[index]));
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
