/*
 * Remembers which key went down with Ctrl held, so that key's key-up still counts as a Ctrl chord.
 */
#include "CtrlKeyChord.h"

#include "Messages.h"
#include "System.h"

bool CCtrlKeyChord::WithCtrl(const MSG& msg)
{
    // Negative while Ctrl is held.
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    if (msg.message == WM_KEYDOWN) {
        m_keyDownWithCtrl = ctrl ? msg.wParam : 0;
        return ctrl;
    }
    if (msg.message != WM_KEYUP || m_keyDownWithCtrl == 0 || msg.wParam != m_keyDownWithCtrl)
        return ctrl;
    m_keyDownWithCtrl = 0;
    return true;
}
