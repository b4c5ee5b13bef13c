#pragma once

#include "BaseManager.h"
#include "WinDef.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

struct MSG;

// The hot-key registry ("HotKeyM"): keys bound to host windows. A key with a given Ctrl and Shift state, pressed
// while its window is the foreground window, calls the key's procedure and, on key-up, can send a command to that
// window. User-interface thread only.
class CHotKeyManager : public CBaseManager
{
public:
    struct HotKey;
    // Answers 0 to let the key pass, 1 to take it (and, on key-up, send the command), 2 to take it without command.
    using HotKeyProc = int (*)(HotKey* hotKey, UINT message);

    struct HotKey
    {
        QString name;
        HotKeyProc proc = nullptr;
        UINT virtualKey = 0;
        int ctrl = 0;
        int shift = 0;
        HWND window = nullptr;
        void* userData = nullptr;
        int commandId = 0;
    };

    // How the registry reads the modifiers and the foreground window; the platform's by default, which reads the
    // modifiers as the key's own event carried them: a quick hand has often let go of Ctrl by the time the key is
    // handled.
    struct Input
    {
        std::function<bool()> ctrlPressed;
        std::function<bool()> shiftPressed;
        std::function<HWND()> foregroundWindow;
    };

    CHotKeyManager();
    explicit CHotKeyManager(Input input);

    // 0, and nothing added, when the window already has the key with the same modifiers.
    int AddHotKey(HWND window, UINT virtualKey, int ctrl, int shift, HotKeyProc proc, const QString& name,
                  void* userData, int commandId);
    // For key-down and key-up messages; above 0 when the message is taken. The key-up of a key whose key-down a hot
    // key took goes to that hot key, whatever modifier went up first: a quick hand lets go of Ctrl before the key.
    int DispatchKey(const MSG& message);

private:
    HotKey* Find(HWND window, UINT virtualKey, int ctrl, int shift);
    // The hot key that took the key-down of `virtualKey` in `window`, forgotten as the key goes up; null for none.
    HotKey* TakeHeld(HWND window, UINT virtualKey);

    Input m_input;
    std::vector<HotKey> m_hotKeys;
    // The hot key that took the last key-down, until its key goes up; records never go, so the index stays.
    std::optional<size_t> m_held;
};

extern CHotKeyManager* g_pHotKeyManager;
