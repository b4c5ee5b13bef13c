#pragma once

#include "UiExport.h"
#include "WinDef.h"

struct MSG;

// Judges whether a key message belongs to a key typed with Ctrl, for keys that act on their key-up. The key-down
// decides: a quick hand lets go of Ctrl before the key, so a key-up counts as with Ctrl when its own key-down carried
// it, whatever the state by then. One object per window that judges keys; user-interface thread only.
class ZAQUI_EXPORT CCtrlKeyChord
{
public:
    // For key-down and key-up messages (any other message: Ctrl as of that message).
    bool WithCtrl(const MSG& msg);

private:
    WPARAM m_keyDownWithCtrl = 0; // the key whose last key-down carried Ctrl, until it goes up
};
