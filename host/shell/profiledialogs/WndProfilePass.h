#pragma once

#include "Dialog.h"

class CProfileManager;
class CSettingsStore;

// The profile password dialog (dialog 174): a banner naming the profile and a password box. OK checks the typed text
// against the store's "Main/Squirrel"; a wrong one is counted on the banner's third line and emptied from the box,
// which keeps the focus for the next attempt, and the fourth ends the dialog with cancel.
class CWndProfilePass : public CDialog
{
public:
    static constexpr UINT IDD = 174;
    static constexpr UINT IDC_BANNER = 1063;
    static constexpr UINT IDC_PASSWORD = 3099;
    static constexpr int kBannerHeight = 64;
    static constexpr int kMaxWrongAttempts = 3;

    CWndProfilePass(const CProfileManager& profiles, CSettingsStore& settings, CWnd* parent = nullptr);
    ~CWndProfilePass() override;

    int GetWrongAttempts() const { return m_nWrongAttempts; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    const CProfileManager& m_profiles;
    CSettingsStore& m_settings;
    int m_nWrongAttempts = 0;
};
