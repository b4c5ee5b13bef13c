/*
 * GetKeyState sets the high bit while the key is down, which makes the SHORT negative.
 */
#include "KeyState.h"

#include "Messages.h"
#include "System.h"

bool lutIsCtrlPressed()
{
    return GetKeyState(VK_CONTROL) < 0;
}

bool lutIsShiftPressed()
{
    return GetKeyState(VK_SHIFT) < 0;
}
