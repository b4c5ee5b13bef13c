/*
 * Checks the tray-icon calls, which key each icon by window and id. A key can be added only once
 * and can be modified or deleted only while it exists. Without a tray host,
 * Shell_NotifyIconGetRect fails.
 */
#include "ShellNotifyIcon.h"
#include "Wnd.h"

#include <gtest/gtest.h>

namespace {

// Builds a record for a window and id, with the message and tip flags set and a one-character tip.
NOTIFYICONDATAW Data(HWND window, UINT id)
{
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(NOTIFYICONDATAW);
    data.hWnd = window;
    data.uID = id;
    data.uFlags = NIF_MESSAGE | NIF_TIP;
    data.uCallbackMessage = 0x0405;
    data.szTip[0] = u'x';
    return data;
}

TEST(ShellNotifyIconTest, IconsAreKeyedByWindowAndNumberAndAnswerWithoutATrayHost)
{
    CWnd first;
    CWnd second;
    const NOTIFYICONDATAW one = Data(&first, 1);
    const NOTIFYICONDATAW other = Data(&second, 1);
    EXPECT_TRUE(Shell_NotifyIconW(NIM_ADD, &one));
    EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &one));
    // The same id under another window is a separate icon, so this add succeeds.
    EXPECT_TRUE(Shell_NotifyIconW(NIM_ADD, &other));
    EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &one));

    // Offscreen there is no tray host, so no icon has a place.
    const NOTIFYICONIDENTIFIER identifier{sizeof(NOTIFYICONIDENTIFIER), &first, 1};
    RECT rect{};
    EXPECT_FALSE(Shell_NotifyIconGetRect(&identifier, &rect));

    EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &one));
    EXPECT_FALSE(Shell_NotifyIconW(NIM_DELETE, &one));
    EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &one));
    EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &other));
    // A null record is refused.
    EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, nullptr));
}

} // namespace
