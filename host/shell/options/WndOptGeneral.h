#pragma once

#include "HostOptionsPage.h"

// The page of "ZAQ/Group/Main" ("Główne", template 6003): spelling, start, archive, SMS and update switches and the
// profile password. The password is kept only as its hash and never shown: while one is set both edits hold a
// placeholder, and edits left untouched keep it.
class CWndOptGeneral : public CHostOptionsPage
{
public:
    static constexpr UINT IDD = 6003;
    static constexpr UINT IDC_NO_DIC = 1074;
    static constexpr UINT IDC_START_MINIMIZED = 3096;
    static constexpr UINT IDC_DISABLE_ARCHIVE = 3090;
    static constexpr UINT IDC_SMS_DISABLE = 3115;
    static constexpr UINT IDC_UPDATE_DISABLE = 3102;
    static constexpr UINT IDC_UPDATE_ASK = 3103;
    static constexpr UINT IDC_PASSWORD = 3100;
    static constexpr UINT IDC_CONFIRM = 1005;

    explicit CWndOptGeneral(CWnd* parent);

    void OptionsLoad() override;
    void OptionsSave() override;

private:
    void SavePassword();
};
