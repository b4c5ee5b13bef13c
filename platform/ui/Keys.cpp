/*
 * Maps Qt key codes to virtual key codes and back. Letters, digits and F1 to F24 are converted
 * arithmetically. Everything else goes through kNamedKeys, searched from the start, so the first
 * matching entry wins in each direction.
 */
#include "Keys.h"

#include "Messages.h"

#include <Qt>

#include <utility>

namespace {

// Qt::Key_Backtab and Qt::Key_Enter come after their twins, so that the way back finds Tab and Return.
constexpr std::pair<int, UINT> kNamedKeys[] = {
    {Qt::Key_Backspace, VK_BACK}, {Qt::Key_Tab, VK_TAB},     {Qt::Key_Backtab, VK_TAB},     {Qt::Key_Return, VK_RETURN},
    {Qt::Key_Enter, VK_RETURN},   {Qt::Key_Shift, VK_SHIFT}, {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Alt, VK_MENU},
    {Qt::Key_Escape, VK_ESCAPE},  {Qt::Key_Space, VK_SPACE}, {Qt::Key_PageUp, VK_PRIOR},    {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},        {Qt::Key_Home, VK_HOME},   {Qt::Key_Left, VK_LEFT},       {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},    {Qt::Key_Down, VK_DOWN},   {Qt::Key_Delete, VK_DELETE},
};

constexpr UINT kFunctionKeys = 24;

} // namespace

UINT VirtualKeyFromQtKey(int key)
{
    // Qt's codes for A to Z and 0 to 9 equal their upper-case characters, which are also the
    // virtual codes.
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return static_cast<UINT>(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return VK_F1 + static_cast<UINT>(key - Qt::Key_F1);
    for (const auto& [qtKey, virtualKey] : kNamedKeys)
        if (qtKey == key)
            return virtualKey;
    return 0;
}

int QtKeyFromVirtualKey(UINT virtualKey)
{
    if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9'))
        return static_cast<int>(virtualKey);
    // kFunctionKeys limits this to F1 to F24, matching the Qt side.
    if (virtualKey >= VK_F1 && virtualKey < VK_F1 + kFunctionKeys)
        return Qt::Key_F1 + static_cast<int>(virtualKey - VK_F1);
    for (const auto& [qtKey, code] : kNamedKeys)
        if (code == virtualKey)
            return qtKey;
    return Qt::Key_unknown;
}
