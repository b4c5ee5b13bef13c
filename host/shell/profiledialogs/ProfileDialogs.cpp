// The profile questions of the start-up, asked with the profile windows.
#include "ProfileDialogs.h"

#include "WndProfileManager.h"
#include "WndProfilePass.h"

int ChooseProfileInteractively(CProfileManager& profiles)
{
    CWndProfileManager dialog(profiles);
    if (dialog.DoModal() != IDOK)
        return -1;
    return dialog.GetChosenIndex();
}

bool AskProfilePassword(const CProfileManager& profiles, CSettingsStore& settings)
{
    CWndProfilePass dialog(profiles, settings);
    return dialog.DoModal() == IDOK;
}
