#pragma once

#include <functional>

class CProfileManager;

// The profile questions of the start-up, answered by the test instead of the user.
struct ScriptedProfileDialogs
{
    // What the chooser answers; by default the first profile.
    static inline std::function<int(CProfileManager&)> choose = [](CProfileManager&) { return 0; };
    // What the password question answers.
    static inline bool passwordGiven = true;
    static inline int chooserCalls = 0;
    static inline int passwordCalls = 0;

    static void Reset()
    {
        choose = [](CProfileManager&) { return 0; };
        passwordGiven = true;
        chooserCalls = 0;
        passwordCalls = 0;
    }
};
