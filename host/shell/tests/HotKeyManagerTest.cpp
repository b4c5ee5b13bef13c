/*
 * Drives CHotKeyManager through a fixture whose ctrl, shift and foreground fields are read by the
 * lambdas given to each manager, so a test flips a field and the next DispatchKey sees the change.
 * KeyProc records every message it is called with in g_procMessages and returns g_procResult,
 * which lets a test choose the procedure's answer. CommandWindow records each WM_COMMAND wParam,
 * and that is how a sent command is seen. SetUp resets both globals before each test.
 */
#include "HotKeyManager.h"

#include "Messages.h"
#include "Rect.h"
#include "Wnd.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

constexpr UINT kKeyE = 'E';

// A window that counts the commands it receives.
class CommandWindow : public CWnd
{
public:
    // Gives the hot keys a real m_hWnd to bind to and to send WM_COMMAND to.
    CommandWindow() { Create(QString(), QString(), 0, CRect(0, 0, 10, 10), nullptr, 0); }

    std::vector<WPARAM> commands;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Records the command id, then passes every message, recorded or not, on to the base
        // procedure.
        if (message == WM_COMMAND)
            commands.push_back(wParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

int g_procResult = 0;
std::vector<UINT> g_procMessages;

int KeyProc(CHotKeyManager::HotKey*, UINT message)
{
    g_procMessages.push_back(message);
    return g_procResult;
}

class HotKeyManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_procResult = 0;
        g_procMessages.clear();
    }

    CHotKeyManager Manager()
    {
        // The lambdas capture this, so they read the fields at dispatch time rather than at
        // construction.
        return CHotKeyManager({[this] { return ctrl; }, [this] { return shift; }, [this] { return foreground; }});
    }
    static MSG Key(UINT message, UINT key = kKeyE)
    {
        MSG msg;
        msg.message = message;
        msg.wParam = key;
        return msg;
    }

    bool ctrl = true;
    bool shift = false;
    HWND foreground = nullptr;
    CommandWindow window;
    CommandWindow other;
};

TEST_F(HotKeyManagerTest, AKeyIsNamedByWindowKeyCtrlAndShift)
{
    CHotKeyManager keys = Manager();
    EXPECT_EQ(keys.AddHotKey(window.m_hWnd, kKeyE, 1, 0, KeyProc, "first", nullptr, 100), 1);
    // Same window, key, Ctrl and Shift as the first is refused with 0, and the expected {100}
    // below shows the first registration keeps the key.
    EXPECT_EQ(keys.AddHotKey(window.m_hWnd, kKeyE, 1, 0, KeyProc, "second", nullptr, 200), 0);
    // A different window or a different Shift flag makes a separate hot key.
    EXPECT_EQ(keys.AddHotKey(other.m_hWnd, kKeyE, 1, 0, KeyProc, "other", nullptr, 300), 1);
    EXPECT_EQ(keys.AddHotKey(window.m_hWnd, kKeyE, 1, 1, KeyProc, "shifted", nullptr, 400), 1);

    g_procResult = 1;
    foreground = window.m_hWnd;
    // Only window's Ctrl+E hot key matches, because other is not in front and Shift is up, so 100
    // is sent and not 200, 300 or 400; a key-up with no key-down before it still sends the
    // command.
    keys.DispatchKey(Key(WM_KEYUP));
    EXPECT_EQ(window.commands, std::vector<WPARAM>{100});
    EXPECT_TRUE(other.commands.empty());
}

TEST_F(HotKeyManagerTest, ProcedureResultsDecideWhetherTheKeyIsTakenAndTheCommandSent)
{
    struct Case
    {
        int procResult;
        int commandId;
        int downAnswer;
        int upAnswer;
        size_t commands;
    };
    // Each row gives the procedure result, the command id, the DispatchKey answers for down and
    // up, and the WM_COMMANDs expected; result 1 with command 100 answers 1 then 2 and sends one
    // command, while with command 0 both answers stay 1 and nothing is sent.
    const Case cases[] = {
        {0, 100, 0, 0, 0}, {1, 100, 1, 2, 1}, {2, 100, 2, 2, 0}, {1, 0, 1, 1, 0}, {5, 100, 5, 5, 0},
    };
    for (const Case& test : cases) {
        window.commands.clear();
        CHotKeyManager keys = Manager();
        keys.AddHotKey(window.m_hWnd, kKeyE, 1, 0, KeyProc, "k", nullptr, test.commandId);
        foreground = window.m_hWnd;
        g_procResult = test.procResult;
        EXPECT_EQ(keys.DispatchKey(Key(WM_KEYDOWN)), test.downAnswer) << test.procResult;
        EXPECT_EQ(keys.DispatchKey(Key(WM_KEYUP)), test.upAnswer) << test.procResult;
        EXPECT_EQ(window.commands.size(), test.commands) << test.procResult;
    }
    // Five cases that each call the procedure on the down and on the up give ten calls, down
    // first.
    EXPECT_EQ(g_procMessages.size(), 10u);
    EXPECT_EQ(g_procMessages[0], WM_KEYDOWN);
    EXPECT_EQ(g_procMessages[1], WM_KEYUP);
}

// A quick hand lets go of Ctrl before the key: the key-up still goes to the hot key that took its key-down, and only
// to one that took it.
TEST_F(HotKeyManagerTest, AKeyUpAfterCtrlWentUpGoesToTheHotKeyThatTookItsKeyDown)
{
    struct Case
    {
        const char* name;
        int downResult;
        int upAnswer;
        size_t commands;
        size_t procCalls;
    };
    const Case cases[] = {
        {"key-down taken", 1, 2, 1, 2},
        {"key-down let pass", 0, 0, 0, 1},
    };
    for (const Case& test : cases) {
        window.commands.clear();
        g_procMessages.clear();
        CHotKeyManager keys = Manager();
        keys.AddHotKey(window.m_hWnd, kKeyE, 1, 0, KeyProc, "k", nullptr, 100);
        foreground = window.m_hWnd;
        ctrl = true;
        g_procResult = test.downResult;
        // A Ctrl key-down matches no hot key, so it adds no procedure call.
        keys.DispatchKey(Key(WM_KEYDOWN, VK_CONTROL));
        keys.DispatchKey(Key(WM_KEYDOWN));
        ctrl = false;
        g_procResult = 1;
        keys.DispatchKey(Key(WM_KEYUP, VK_CONTROL));
        // When taken, the up still reaches the procedure and sends the command; when let pass, the
        // procedure is not called again and the up answers 0.
        EXPECT_EQ(keys.DispatchKey(Key(WM_KEYUP)), test.upAnswer) << test.name;
        EXPECT_EQ(window.commands.size(), test.commands) << test.name;
        EXPECT_EQ(g_procMessages.size(), test.procCalls) << test.name;
        EXPECT_EQ(keys.DispatchKey(Key(WM_KEYUP)), 0) << test.name << ": a later key-up without Ctrl is typing";
    }
}

TEST_F(HotKeyManagerTest, KeysPassWhenModifiersWindowOrProcedureDoNotMatch)
{
    CHotKeyManager keys = Manager();
    keys.AddHotKey(window.m_hWnd, kKeyE, 1, 0, KeyProc, "k", nullptr, 100);
    // A hot key without a procedure, whose key-up answers 0 even with Ctrl held and the window in
    // front.
    keys.AddHotKey(window.m_hWnd, 'W', 1, 0, nullptr, "none", nullptr, 100);
    g_procResult = 1;

    // Each check below breaks one condition: the window in front, then Shift, then Ctrl, then a
    // key whose hot key has no procedure.
    foreground = other.m_hWnd;
    EXPECT_EQ(keys.DispatchKey(Key(WM_KEYUP)), 0);
    foreground = window.m_hWnd;
    shift = true;
    EXPECT_EQ(keys.DispatchKey(Key(WM_KEYUP)), 0);
    shift = false;
    ctrl = false;
    EXPECT_EQ(keys.DispatchKey(Key(WM_KEYUP)), 0);
    ctrl = true;
    EXPECT_EQ(keys.DispatchKey(Key(WM_KEYUP, 'W')), 0);
    EXPECT_TRUE(window.commands.empty());
    // None of the mismatches reached KeyProc.
    EXPECT_TRUE(g_procMessages.empty());
}

} // namespace
