#include "ScriptedProfileDialogs.h"

#include "ProfileDialogs.h"

int ChooseProfileInteractively(CProfileManager& profiles)
{
    ++ScriptedProfileDialogs::chooserCalls;
    return ScriptedProfileDialogs::choose(profiles);
}

bool AskProfilePassword(const CProfileManager&, CSettingsStore&)
{
    ++ScriptedProfileDialogs::passwordCalls;
    return ScriptedProfileDialogs::passwordGiven;
}
