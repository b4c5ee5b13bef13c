#pragma once

#include "Menu.h"

class QPixmap;

// Changing a menu in place: items inserted and removed by position, their text, state and image, the default item,
// and the menu's data for menus that report a command by the chosen item's position.

constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_DEFAULT = 0x1000;

// Menu style: a command chosen in the menu reaches the owner as WM_MENUCOMMAND (position, menu), not WM_COMMAND.
constexpr UINT MNS_NOTIFYBYPOS = 0x08000000;
constexpr UINT WM_MENUCOMMAND = 0x0126;

// Inserts before `position` (at the end when it lies past the last item) a command, a separator or, with MF_POPUP,
// the sub-menu `item`. Unlike AppendMenu the sub-menu is only shown there: whoever made it still owns it, and
// destroying it takes its item out of every menu that shows it.
ZAQUI_EXPORT BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR item, const QString& text = QString());
// Takes the item at `position` (MF_BYPOSITION) out of the menu; a sub-menu is left alive.
ZAQUI_EXPORT BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
ZAQUI_EXPORT BOOL SetMenuItemText(HMENU menu, UINT position, const QString& text);
ZAQUI_EXPORT QString GetMenuItemText(HMENU menu, UINT position);
// MF_GRAYED and MF_DEFAULT of the item at `position`, MF_POPUP for a sub-menu, MF_SEPARATOR for a separator;
// -1 (as UINT) for no item.
ZAQUI_EXPORT UINT GetMenuState(HMENU menu, UINT position, UINT flags);
// Makes the command `item` (or, with `byPosition`, the item at that position) the menu's default item.
ZAQUI_EXPORT BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition);
// The item's own image; null removes it.
ZAQUI_EXPORT BOOL SetMenuItemBitmap(HMENU menu, UINT position, const QPixmap* bitmap);
ZAQUI_EXPORT bool MenuItemHasBitmap(HMENU menu, UINT position);
// A value kept with the item at `position`.
ZAQUI_EXPORT BOOL SetMenuItemData(HMENU menu, UINT position, UINT_PTR data);
ZAQUI_EXPORT UINT_PTR GetMenuItemData(HMENU menu, UINT position);

class QAction;

// For a command chosen in a menu with MNS_NOTIFYBYPOS: posts WM_MENUCOMMAND (its position, that menu) to `owner` and
// answers TRUE; FALSE for a command of any other menu.
ZAQUI_EXPORT BOOL PostMenuCommandByPosition(const QAction* chosen, HWND owner);

struct MENUINFO
{
    UINT dwStyle = 0;
    UINT_PTR dwMenuData = 0;
};
ZAQUI_EXPORT BOOL SetMenuInfo(HMENU menu, const MENUINFO* info);
ZAQUI_EXPORT BOOL GetMenuInfo(HMENU menu, MENUINFO* info);
