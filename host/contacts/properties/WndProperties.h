#pragma once

#include "ContactRef.h"
#include "PropertiesPageEntry.h"

#include "UIWin7Window.h"

#include <QString>

#include <vector>

// A contact's properties window (dialog 6001, "Właściwości"): the pages the protocols, the host and the hooks of
// "ZAQ/PropertiesAddPages" contribute, in the navigation list, each driven only through its page procedure
// (CallPage). Which of "&OK", "&Zastosuj", "&Dodaj" and "&Anuluj" show, the request's flags say. Closing destroys
// the window; the object stays with the manager and is reused for the same contact. User-interface thread only.
class CWndProperties : public CUIWin7Window
{
public:
    static constexpr UINT IDD = 6001;
    static constexpr UINT IDC_APPLY = 1012;
    static constexpr UINT IDC_ADD = 1003;

    CWndProperties();
    ~CWndProperties() override;

    // Takes mode, flags and contact and empties the pages, before the window is created.
    void Prepare(int32_t mode, uint32_t flags, const zaqContactId* contact);
    void AddPage(CPropertiesPageEntry entry);
    // Calls the procedure of the page with that id; 0 when there is none, it has no procedure, or it throws.
    int CallPage(const QString& pageId, int action);
    // Drops the pages whose procedure lies in `module`, destroying their page windows first.
    void RemoveModulePages(const void* module);

    const CContactRef& Contact() const { return m_contact; }
    int32_t Mode() const { return m_nMode; }
    uint32_t Flags() const { return m_nFlags; }
    const std::vector<CPropertiesPageEntry>& Pages() const { return m_pages; }
    CVistaListControl& Navigation() { return m_wndNavigation; }
    QString HeadingTitle() const { return m_strTitle; }
    QString HeadingDescription() const { return m_strDescription; }

    // The buttons, as a click on them does.
    void OnOK() override;
    void OnApply();
    void OnAdd();
    void OnCancel() override;

protected:
    BOOL OnInitDialog() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnDestroy() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    // Sends the action to every page in order; true when every page answered 0.
    bool CallAll(int action);
    void FillNavigation();
    void ShowButtons();
    void PlaceButtons(int cx, int cy);
    void RefreshPhoneIcons();
    void Close();

    std::vector<CPropertiesPageEntry> m_pages;
    int32_t m_nMode = 0;
    uint32_t m_nFlags = 0;
    CContactRef m_contact;
    bool m_bInitialized = false;
};
