#pragma once

#include "HostOptionsPage.h"

// The page of "ZAQ/Group/Network" ("Sieci", template 139): the status every account starts with, the proxy the
// connection service reads when it connects, the status map and the clearing of the accepted certificates. The proxy
// password is never shown back: while one is stored the edit holds a placeholder, and left untouched it stays.
class CWndOptNetwork : public CHostOptionsPage
{
public:
    static constexpr UINT IDD = 139;
    static constexpr UINT IDC_INIT = 1026;
    static constexpr UINT IDC_INIT_TYPE = 1027;
    static constexpr UINT IDC_INIT_DESC = 1028;
    static constexpr UINT IDC_INIT_SAVE = 1066;
    static constexpr UINT IDC_INIT_REM = 1029;
    static constexpr UINT IDC_RECONNECT = 3090;
    static constexpr UINT IDC_PROXY_ENABLE = 7004;
    static constexpr UINT IDC_PROXY_TYPE = 7005;
    static constexpr UINT IDC_PROXY_HOST = 7003;
    static constexpr UINT IDC_PROXY_PORT = 7008;
    static constexpr UINT IDC_PROXY_AUTH = 7009;
    static constexpr UINT IDC_PROXY_USER = 7010;
    static constexpr UINT IDC_PROXY_PASS = 7011;
    static constexpr UINT IDC_STATUS_MAP = 1081;
    static constexpr UINT IDC_CLEAR_CERTS = 1024;

    // Nothing connects through it while the proxy is off; a name under a reserved domain until the user gives one.
    static const QString kDefaultProxyHost;

    explicit CWndOptNetwork(CWnd* parent);

    BOOL OnInitDialog() override;
    void OptionsLoad() override;
    void OptionsSave() override;

    void OnStatusMap();
    void OnClearCertificates();

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void ApplyStartupRule();
    void ApplyProxyRule();
};
