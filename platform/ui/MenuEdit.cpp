/*
 * Edits a QMenu in place as an HMENU. Each item is a QAction: a command keeps its id as the
 * action's data, a separator is a separator action, and a sub-menu is its own menuAction.
 * Positions are looked up through ActionAt and ids through ActionOfCommand. The per-item value and
 * the menu's style and data live in dynamic properties.
 */
#include "MenuEdit.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPixmap>

namespace {

const char* const kItemData = "zaqItemData";
const char* const kMenuStyle = "zaqMenuStyle";
const char* const kMenuData = "zaqMenuData";

QAction* ActionAt(HMENU menu, UINT position)
{
    // Null for a null menu or a position past the end. InsertMenu hands that null to insertAction,
    // which appends, so position 3 of a three-item menu adds a fourth item.
    if (menu == nullptr || position >= static_cast<UINT>(menu->actions().size()))
        return nullptr;
    return menu->actions().at(static_cast<int>(position));
}

QAction* ActionOfCommand(HMENU menu, UINT command)
{
    for (QAction* action : menu->actions()) {
        // Separators and sub-menus are skipped since their data is no command id; with duplicate
        // ids the first one wins.
        if (action->menu() == nullptr && !action->isSeparator() && action->data().toUInt() == command)
            return action;
    }
    return nullptr;
}

QAction* NewItem(HMENU menu, UINT flags, UINT_PTR item, const QString& text)
{
    if (flags & MF_SEPARATOR) {
        auto* separator = new QAction(menu);
        separator->setSeparator(true);
        return separator;
    }
    if (flags & MF_POPUP) {
        auto* popup = reinterpret_cast<HMENU>(item);
        // Rejecting the menu itself keeps a menu from holding itself as a sub-menu.
        if (popup == nullptr || popup == menu)
            return nullptr;
        popup->setTitle(text);
        // The sub-menu's own action is used, so the sub-menu, not this menu, owns it.
        return popup->menuAction();
    }
    auto* action = new QAction(text, menu);
    // Only the low 32 bits of item are kept, as the id that ActionOfCommand and the menu bar
    // compare.
    action->setData(static_cast<uint>(item));
    return action;
}

} // namespace

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR item, const QString& text)
{
    if (menu == nullptr)
        return FALSE;
    QAction* action = NewItem(menu, flags, item, text);
    if (action == nullptr)
        return FALSE;
    // MF_GRAYED and MF_DISABLED both just disable the item; GetMenuState reports it back as
    // MF_GRAYED.
    action->setEnabled((flags & (MF_GRAYED | MF_DISABLED)) == 0);
    menu->insertAction(ActionAt(menu, position), action);
    return TRUE;
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags)
{
    QAction* action = (flags & MF_BYPOSITION) ? ActionAt(menu, position) : nullptr;
    if (action == nullptr)
        return FALSE;
    menu->removeAction(action);
    // Only commands and separators made for this menu are deleted; a sub-menu's action belongs to
    // the sub-menu and survives.
    if (action->menu() == nullptr && action->parent() == menu)
        delete action;
    return TRUE;
}

BOOL SetMenuItemText(HMENU menu, UINT position, const QString& text)
{
    QAction* action = ActionAt(menu, position);
    if (action == nullptr)
        return FALSE;
    action->setText(text);
    return TRUE;
}

QString GetMenuItemText(HMENU menu, UINT position)
{
    const QAction* action = ActionAt(menu, position);
    return action != nullptr ? action->text() : QString();
}

UINT GetMenuState(HMENU menu, UINT position, UINT)
{
    const QAction* action = ActionAt(menu, position);
    // The third argument is ignored, so a lookup is always by position; for example, a disabled
    // sub-menu answers MF_GRAYED | MF_POPUP.
    if (action == nullptr)
        return static_cast<UINT>(-1);
    UINT state = 0;
    if (!action->isEnabled())
        state |= MF_GRAYED;
    if (menu->defaultAction() == action)
        state |= MF_DEFAULT;
    if (action->menu() != nullptr)
        state |= MF_POPUP;
    if (action->isSeparator())
        state |= MF_SEPARATOR;
    return state;
}

BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition)
{
    if (menu == nullptr)
        return FALSE;
    QAction* action = byPosition ? ActionAt(menu, item) : ActionOfCommand(menu, item);
    if (action == nullptr)
        return FALSE;
    menu->setDefaultAction(action);
    return TRUE;
}

BOOL SetMenuItemBitmap(HMENU menu, UINT position, const QPixmap* bitmap)
{
    QAction* action = ActionAt(menu, position);
    if (action == nullptr)
        return FALSE;
    action->setIcon(bitmap != nullptr ? QIcon(*bitmap) : QIcon());
    return TRUE;
}

bool MenuItemHasBitmap(HMENU menu, UINT position)
{
    const QAction* action = ActionAt(menu, position);
    return action != nullptr && !action->icon().isNull();
}

BOOL SetMenuItemData(HMENU menu, UINT position, UINT_PTR data)
{
    QAction* action = ActionAt(menu, position);
    if (action == nullptr)
        return FALSE;
    // Stored as qulonglong so a 64-bit value fits; an item never set reads back 0.
    action->setProperty(kItemData, QVariant::fromValue<qulonglong>(data));
    return TRUE;
}

UINT_PTR GetMenuItemData(HMENU menu, UINT position)
{
    const QAction* action = ActionAt(menu, position);
    return action != nullptr ? static_cast<UINT_PTR>(action->property(kItemData).toULongLong()) : 0;
}

BOOL SetMenuInfo(HMENU menu, const MENUINFO* info)
{
    if (menu == nullptr || info == nullptr)
        return FALSE;
    menu->setProperty(kMenuStyle, info->dwStyle);
    menu->setProperty(kMenuData, QVariant::fromValue<qulonglong>(info->dwMenuData));
    return TRUE;
}

BOOL GetMenuInfo(HMENU menu, MENUINFO* info)
{
    if (menu == nullptr || info == nullptr)
        return FALSE;
    info->dwStyle = menu->property(kMenuStyle).toUInt();
    info->dwMenuData = static_cast<UINT_PTR>(menu->property(kMenuData).toULongLong());
    return TRUE;
}

BOOL PostMenuCommandByPosition(const QAction* chosen, HWND owner)
{
    if (chosen == nullptr || owner == nullptr)
        return FALSE;
    for (QObject* object : chosen->associatedObjects()) {
        auto* menu = qobject_cast<QMenu*>(object);
        // associatedObjects also lists any QMenuBar showing the action, which qobject_cast skips.
        // The first menu with MNS_NOTIFYBYPOS wins, and the position is the action's index in that
        // menu.
        if (menu == nullptr || (menu->property(kMenuStyle).toUInt() & MNS_NOTIFYBYPOS) == 0)
            continue;
        const auto position = static_cast<WPARAM>(menu->actions().indexOf(chosen));
        PostMessage(owner, WM_MENUCOMMAND, position, reinterpret_cast<LPARAM>(menu));
        return TRUE;
    }
    return FALSE;
}
