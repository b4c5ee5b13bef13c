/*
 * Checks that a menu object starts without a handle and builds a popup holding a string item and a
 * submenu. Leaving scope deletes the menu it holds, which the watching QPointer shows by turning
 * null. Detach instead hands the menu to the caller, who must destroy it.
 */
#include "UIMenu.h"

#include <QMenu>
#include <QPointer>

#include <gtest/gtest.h>

TEST(UIMenu, StartsEmptyAndDestroysTheMenuAttachedToIt)
{
    QPointer<QMenu> built;
    {
        CUIMenu menu;
        EXPECT_EQ(menu.GetSafeHmenu(), nullptr);
        ASSERT_TRUE(menu.CreatePopupMenu());
        ASSERT_TRUE(menu.AppendMenu(MF_STRING, 11, QStringLiteral("Otwórz")));
        HMENU sub = CreatePopupMenu();
        AppendMenu(sub, MF_STRING, 12, QStringLiteral("Głębiej"));
        ASSERT_TRUE(menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub), QStringLiteral("Więcej")));
        EXPECT_EQ(menu.GetMenuItemCount(), 2);
        EXPECT_EQ(GetMenuItemID(menu.m_hMenu, 0), 11u);
        EXPECT_EQ(menu.GetSubMenu(1), sub);
        EXPECT_EQ(GetMenuItemID(sub, 0), 12u);
        built = menu.m_hMenu;
    }
    EXPECT_TRUE(built.isNull());

    CUIMenu detached;
    detached.CreatePopupMenu();
    QPointer<QMenu> kept = detached.Detach();
    EXPECT_EQ(detached.GetSafeHmenu(), nullptr);
    ASSERT_FALSE(kept.isNull());
    DestroyMenu(kept);
}
