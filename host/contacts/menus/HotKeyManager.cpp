/*
 * Routes key-down and key-up messages to hot keys registered per window, key and Ctrl/Shift state,
 * reading the modifiers and the foreground window through the injected Input. A hot key that takes
 * a key-down is remembered by index, so the matching key-up reaches it even after the modifiers
 * changed. On that key-up, a procedure answering 1 makes the registry send the hot key's command
 * to its window.
 */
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
    // A duplicate of window, key and both modifiers is refused; the first registration keeps its
    // procedure.
    if (Find(window, virtualKey, ctrl, shift) != nullptr)
        return 0;
    m_hotKeys.push_back(HotKey{name, proc, virtualKey, ctrl, shift, window, userData, commandId});
    return 1;
}

CHotKeyManager::HotKey* CHotKeyManager::TakeHeld(HWND window, UINT virtualKey)
{
    if (!m_held)
        return nullptr;
    HotKey& held = m_hotKeys[*m_held];
    if (held.window != window || held.virtualKey != virtualKey)
        return nullptr;
    m_held.reset();
    return &held;
}

int CHotKeyManager::DispatchKey(const MSG& message)
{
    const int shift = m_input.shiftPressed() ? 1 : 0;
    const int ctrl = m_input.ctrlPressed() ? 1 : 0;
    const HWND window = m_input.foregroundWindow();
    const auto virtualKey = static_cast<UINT>(message.wParam);
    // Every message other than WM_KEYUP is handled as a key-down.
    const bool keyUp = message.message == WM_KEYUP;
    HotKey* hotKey = keyUp ? TakeHeld(window, virtualKey) : nullptr;
    // Any key-down forgets the held key, so a key-up reaches a held hot key only when no other key
    // went down in between.
    if (!keyUp)
        m_held.reset();
    if (hotKey == nullptr)
        hotKey = Find(window, virtualKey, ctrl, shift);
    if (hotKey == nullptr)
        return 0;
    // A procedure that adds keys moves the records.
    const auto index = static_cast<size_t>(hotKey - m_hotKeys.data());
    const int result = hotKey->proc != nullptr ? hotKey->proc(hotKey, message.message) : 0;
    // Example: Ctrl+K goes down, it matches with ctrl 1, and the procedure answers 1, so K is
    // held. Ctrl goes up first, and the K key-up then finds the hot key through TakeHeld although
    // Find with ctrl 0 would miss. Answering 1 again with command 7 sends WM_COMMAND 7 and returns
    // 2.
    if (!keyUp && result > 0)
        m_held = index;
    if (result == kTakeWithoutCommand)
        return result;
    const HotKey& taken = m_hotKeys[index];
    if (keyUp && taken.commandId != 0 && result == kTakeAndCommand) {
        SendMessage(taken.window, WM_COMMAND, static_cast<WPARAM>(taken.commandId), 0);
        return kTakeWithoutCommand;
    }
    return result;
}
