#pragma once

#include "ArchivePageModel.h"
#include "OptionsDialog.h"

#include <functional>
#include <vector>

class CComboBox;

// The filter strip of an archive list page (dialog 171): the contact combo box, whose items after "  < Całość >"
// carry the index of their entry, and the search text. Choosing an item, the button "Odfiltruj" and Enter apply the
// filter through the page's callback. User-interface thread only.
class CWndArchFilter : public COptionsDialog
{
public:
    static constexpr UINT IDD = 171;
    static constexpr UINT IDC_CONTACT = 3087;
    static constexpr UINT IDC_INFO = 3088;
    static constexpr UINT IDC_TEXT = 1004;
    static constexpr UINT IDC_APPLY = 1085;

    CWndArchFilter(int kind, CWnd* parent);
    ~CWndArchFilter() override;

    // Empties the combo box, adds "  < Całość >" and one item per entry, and selects the first item.
    void Fill(std::vector<ArchiveFilterEntry> entries);
    // Selects the first item of the entry with exactly that contact id and net class; without one the selection
    // stays.
    void SelectContact(const QString& contactId, const QString& netClass);
    // The selected item's entry; an empty one for "  < Całość >".
    ArchiveFilterEntry SelectedContact() const;
    QString SearchText() const;

    CComboBox* Combo() const;

    void OnOK() override;

    std::function<void()> onApply;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void Apply();

    int m_kind;
    std::vector<ArchiveFilterEntry> m_entries;
};
