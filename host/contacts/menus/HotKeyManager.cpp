#include "HotKeyManager.h"

#include "Messages.h"
#include "Wnd.h"
#include "mortar/KeyState.h"

CHotKeyManager* g_pHotKeyManager = nullptr;

namespace {

constexpr int kTakeAndCommand = 1;
constexpr int kTakeWithoutCommand = 2;

} // namespace

CHotKeyManager::CHotKeyManager()
    : CHotKeyManager(Input{[] { return lutIsCtrlPressed(); }, [] { return lutIsShiftPressed(); },
                           [] { return GetActiveWindow(); }})
{
}

CHotKeyManager::CHotKeyManager(Input input) : m_input(std::move(input)) {}

CHotKeyManager::HotKey* CHotKeyManager::Find(HWND window, UINT virtualKey, int ctrl, int shift)
{
    for (HotKey& hotKey : m_hotKeys)
        if (hotKey.window == window && hotKey.virtualKey == virtualKey && hotKey.ctrl == ctrl && hotKey.shift == shift)
            return &hotKey;
    return nullptr;
}

int CHotKeyManager::AddHotKey(HWND window, UINT virtualKey, int ctrl, int shift, HotKeyProc proc, const QString& name,
                              void* userData, int commandId)
{
    if (Find(window, virtualKey, ctrl, shift) != nullptr)
        return 0;
    m_hotKeys.push_back(HotKey{name, proc, virtualKey, ctrl, shift, window, userData, commandId});
    return 1;
}

int CHotKeyManager::DispatchKey(const MSG& message)
{
    const int shift = m_input.shiftPressed() ? 1 : 0;
    const int ctrl = m_input.ctrlPressed() ? 1 : 0;
    HotKey* hotKey = Find(m_input.foregroundWindow(), static_cast<UINT>(message.wParam), ctrl, shift);
    if (hotKey == nullptr)
        return 0;
    const int result = hotKey->proc != nullptr ? hotKey->proc(hotKey, message.message) : 0;
    if (result == kTakeWithoutCommand)
        return result;
    if (message.message == WM_KEYUP && hotKey->commandId != 0 && result == kTakeAndCommand) {
        SendMessage(hotKey->window, WM_COMMAND, static_cast<WPARAM>(hotKey->commandId), 0);
        return kTakeWithoutCommand;
    }
    return result;
}
