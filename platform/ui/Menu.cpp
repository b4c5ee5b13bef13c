/*
 * Implements menu handles over QMenu. Commands are actions whose data holds their id, and
 * sub-menus are re-parented into the menu that holds them, so they are deleted with it. CMenu
 * holds one handle, takes a new one only when empty, and destroys it in DestroyMenu or its
 * destructor. TrackPopupMenu runs the menu modally and either answers the chosen id or passes it
 * on to the owner window.
 */
#include "Menu.h"

#include "MenuEdit.h"
#include "Messages.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

namespace {

QAction* ActionAt(HMENU menu, int position)
{
    // Positions count separators and sub-menus alike.
    if (menu == nullptr || position < 0 || position >= menu->actions().size())
        return nullptr;
    return menu->actions().at(position);
}

} // namespace

HMENU CreateMenu()
{
    return new QMenu;
}

HMENU CreatePopupMenu()
{
    return new QMenu;
}

BOOL DestroyMenu(HMENU menu)
{
    if (menu == nullptr)
        return FALSE;
    delete menu;
    return TRUE;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR item, const QString& text)
{
    if (menu == nullptr)
        return FALSE;
    // A separator ignores the other flags and the text.
    if (flags & MF_SEPARATOR) {
        menu->addSeparator();
        return TRUE;
    }
    QAction* action = nullptr;
    if (flags & MF_POPUP) {
        auto* popup = reinterpret_cast<HMENU>(item);
        // A null sub-menu fails, and so does a menu appended to itself.
        if (popup == nullptr || popup == menu)
            return FALSE;
        // Passing the sub-menu's own window flags keeps it a popup under its new parent.
        popup->setParent(menu, popup->windowFlags());
        popup->setTitle(text);
        action = menu->addMenu(popup);
    } else {
        action = menu->addAction(text);
        action->setData(static_cast<uint>(item));
    }
    // Either MF_GRAYED or MF_DISABLED disables the item.
    action->setEnabled((flags & (MF_GRAYED | MF_DISABLED)) == 0);
    if (flags & MF_CHECKED) {
        action->setCheckable(true);
        action->setChecked(true);
    }
    return TRUE;
}

int GetMenuItemCount(HMENU menu)
{
    return menu != nullptr ? static_cast<int>(menu->actions().size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position)
{
    const QAction* action = ActionAt(menu, position);
    // A sub-menu answers -1 before the separator check.
    if (action == nullptr || action->menu() != nullptr)
        return static_cast<UINT>(-1);
    return action->isSeparator() ? 0 : action->data().toUInt();
}

HMENU GetSubMenu(HMENU menu, int position)
{
    const QAction* action = ActionAt(menu, position);
    return action != nullptr ? action->menu() : nullptr;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*)
{
    if (menu == nullptr)
        return FALSE;
    // The owner is watched because exec runs a nested event loop. An owner destroyed meanwhile
    // gets no command.
    QPointer<QWidget> target(owner);
    const QAction* chosen = menu->exec(QPoint(x, y));
    // Leaving the menu, or choosing a sub-menu's own action, gives 0.
    const UINT command = chosen != nullptr && chosen->menu() == nullptr ? chosen->data().toUInt() : 0;
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(command);
    // WM_COMMAND is posted only when PostMenuCommandByPosition answers false.
    if (command != 0 && target != nullptr && !PostMenuCommandByPosition(chosen, target.data()))
        PostMessage(target.data(), WM_COMMAND, command, 0);
    return TRUE;
}

CMenu::~CMenu()
{
    DestroyMenu();
}

BOOL CMenu::CreateMenu()
{
    return Attach(::CreateMenu());
}

BOOL CMenu::CreatePopupMenu()
{
    return Attach(::CreatePopupMenu());
}

BOOL CMenu::DestroyMenu()
{
    // Detaches first, so a second call finds null and answers FALSE.
    return ::DestroyMenu(Detach());
}

BOOL CMenu::Attach(HMENU menu)
{
    // An attached menu must be detached or destroyed before another is attached.
    if (m_hMenu != nullptr || menu == nullptr)
        return FALSE;
    m_hMenu = menu;
    return TRUE;
}

HMENU CMenu::Detach()
{
    HMENU menu = m_hMenu;
    m_hMenu = nullptr;
    return menu;
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR item, const QString& text)
{
    return ::AppendMenu(m_hMenu, flags, item, text);
}

int CMenu::GetMenuItemCount() const
{
    return ::GetMenuItemCount(m_hMenu);
}

HMENU CMenu::GetSubMenu(int position) const
{
    return ::GetSubMenu(m_hMenu, position);
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, HWND owner, const RECT* rect)
{
    return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner, rect);
}

void CMenu::DrawItem(LPDRAWITEMSTRUCT) {}

void CMenu::MeasureItem(LPMEASUREITEMSTRUCT) {}
