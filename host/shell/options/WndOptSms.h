#pragma once

#include "HostOptionsPage.h"

class CListCtrl;
class ISmsProfileRegistry;

// The page of "ZAQ/Group/SMS" ("Wiadomości SMS", template 180): the SMS sending profiles, each a name, the transport
// it belongs to and a configuration that the transport's own editor changes. The list is the page's working copy;
// the registry takes it only when the page is saved.
class CWndOptSms : public CHostOptionsPage
{
public:
    static constexpr UINT IDD = 180;
    static constexpr UINT IDC_LIST = 3111;
    static constexpr UINT IDC_ADD = 3108;
    static constexpr UINT IDC_EDIT = 3109;
    static constexpr UINT IDC_DELETE = 3110;
    // The size of the buffer a transport's editor gets.
    static constexpr size_t kConfigCapacity = 4096;

    CWndOptSms(CWnd* parent, ISmsProfileRegistry& registry);

    BOOL OnInitDialog() override;
    void OptionsLoad() override;
    void OptionsSave() override;
    void OptionsShow() override;

    CListCtrl* List() const;
    void OnAdd();
    // Runs the transport's editor on the selected row's configuration.
    void OnConfigure();
    void OnDelete();

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void Configure(int row);

    ISmsProfileRegistry& m_registry;
};
