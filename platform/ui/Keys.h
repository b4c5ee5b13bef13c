#pragma once

#include "UiExport.h"
#include "WinDef.h"

// Virtual key codes of Qt keys and back: letters and digits are their upper-case character, F1 to F24 follow VK_F1,
// and the named keys of Messages.h map to their Qt keys. Keys without a code answer 0 (Qt::Key_unknown back).
ZAQUI_EXPORT UINT VirtualKeyFromQtKey(int key);
ZAQUI_EXPORT int QtKeyFromVirtualKey(UINT virtualKey);
