#pragma once

#include "OptionsDialog.h"

#include "zaq/zaqOptions.h"

// The page "Linkfold 7" (template 9): the server switch and port, and the host that links carry. Saving restarts
// the server with what was saved.
class CWndOptionsS : public COptionsDialog
{
public:
    static constexpr UINT IDD = 9;
    static constexpr UINT IDC_ENABLED = 2000;
    static constexpr UINT IDC_PORT = 2001;
    static constexpr UINT IDC_HOST_TYPE = 2002;
    static constexpr UINT IDC_USER_HOST = 2003;

    explicit CWndOptionsS(CWnd* parent);

    BOOL OnInitDialog() override;
    void OptionsLoad() override;
    void OptionsSave() override;
    // The port edit and the host choice only while the server is on, the host edit only for the user's own host.
    void ApplyEnabling();

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

// "RIR/Options": the page procedure; the page window lives in the record's userData from the first show.
int32_t OptionsPageProc(zaqOptionsPageEvent* event, intptr_t reserved);
