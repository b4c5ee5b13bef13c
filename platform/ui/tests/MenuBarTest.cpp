/*
 * Tests that a menu bar built with CreateMenu, CreatePopupMenu and AppendMenu, then set on a
 * window with SetMenu, shows as a Qt menu bar. It also checks that choosing the bar's item reaches
 * the window's OnCommand with the item's id.
 */
#include "Menu.h"
#include "MenuBar.h"
#include "Wnd.h"

#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records the low word of each command's wParam, which carries the chosen item's id.
class CommandWindow : public CWnd
{
public:
    std::vector<UINT> commands;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        commands.push_back(LOWORD(wParam));
        return TRUE;
    }
};

} // namespace

TEST(MenuBar, ACommandChosenInTheBarsMenusReachesTheWindow)
{
    CommandWindow window;
    ASSERT_TRUE(window.Create(QString(), QString(), WS_POPUP, CRect(0, 0, 300, 200), nullptr, 0));
    const HMENU bar = CreateMenu();
    const HMENU tools = CreatePopupMenu();
    AppendMenu(tools, MF_STRING, 1000, QStringLiteral("&Opcje..."));
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(tools), QStringLiteral("&Narzędzia"));
    ASSERT_TRUE(SetMenu(&window, bar));

    window.show();
    auto* menuBar = window.findChild<QMenuBar*>();
    ASSERT_NE(menuBar, nullptr);
    // Clicking the bar's first action opens its popup.
    QTest::mouseClick(menuBar, Qt::LeftButton, {}, menuBar->actionGeometry(menuBar->actions().front()).center());
    ASSERT_TRUE(tools->isVisible());
    // Down reaches the popup's one item, and Return chooses it.
    QTest::keyClick(tools, Qt::Key_Down);
    QTest::keyClick(tools, Qt::Key_Return);
    // Posted events are delivered before the check, so a command sent through the queue is
    // counted.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(window.commands, std::vector<UINT>{1000});
    // Detaches the bar from the window before destroying it.
    SetMenu(&window, nullptr);
    DestroyMenu(bar);
}
