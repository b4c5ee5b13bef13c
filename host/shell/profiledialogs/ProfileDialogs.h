#pragma once

class CProfileManager;
class CSettingsStore;

// The two questions the start-up asks before the main window exists.

// Lets the user choose the profile to load from `profiles`' list, adding new profiles on the way (the list is read
// again after each). Answers the chosen index in the list, or -1 when the user cancelled.
int ChooseProfileInteractively(CProfileManager& profiles);

// Asks for the password of the current profile of `profiles`, which `settings` (its store) keeps under
// "Main/Squirrel". True when the user gave it; false when the user cancelled or gave a wrong one four times.
bool AskProfilePassword(const CProfileManager& profiles, CSettingsStore& settings);
