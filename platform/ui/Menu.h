#pragma once

#include "Messages.h"
#include "OwnerDraw.h"
#include "UiExport.h"
#include "WinDef.h"

#include <QString>

class QMenu;

// A menu handle is a QMenu; a menu's commands are actions carrying their command id, its sub-menus are owned by it
// and destroyed with it.
using HMENU = QMenu*;

// Menu item flags beside MF_DISABLED, MF_POPUP and MF_SEPARATOR of Messages.h.
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_CHECKED = 0x0008;

// TrackPopupMenu flags.
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;

ZAQUI_EXPORT HMENU CreateMenu();
ZAQUI_EXPORT HMENU CreatePopupMenu();
ZAQUI_EXPORT BOOL DestroyMenu(HMENU menu);
// Appends a command (MF_STRING: `item` is its id), a separator, or a sub-menu (MF_POPUP: `item` is its HMENU,
// which the menu then owns).
ZAQUI_EXPORT BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR item, const QString& text = QString());
ZAQUI_EXPORT int GetMenuItemCount(HMENU menu);
// The command id of the item at a position; -1 (as UINT) for a sub-menu, 0 for a separator.
ZAQUI_EXPORT UINT GetMenuItemID(HMENU menu, int position);
ZAQUI_EXPORT HMENU GetSubMenu(HMENU menu, int position);
// Shows the menu at a screen point until the user chooses or leaves it. With TPM_RETURNCMD the answer is the chosen
// command id (0 for none); otherwise the command is posted to `owner` as WM_COMMAND and the answer is nonzero.
ZAQUI_EXPORT BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                                 const RECT* rect = nullptr);

// A menu object that owns the menu attached to it and destroys it when it goes.
class ZAQUI_EXPORT CMenu
{
public:
    CMenu() = default;
    virtual ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    HMENU m_hMenu = nullptr;
    HMENU GetSafeHmenu() const { return m_hMenu; }

    BOOL CreateMenu();
    BOOL CreatePopupMenu();
    BOOL DestroyMenu();
    BOOL Attach(HMENU menu);
    HMENU Detach();
    BOOL AppendMenu(UINT flags, UINT_PTR item = 0, const QString& text = QString());
    int GetMenuItemCount() const;
    HMENU GetSubMenu(int position) const;
    BOOL TrackPopupMenu(UINT flags, int x, int y, HWND owner, const RECT* rect = nullptr);

    // Measure and paint owner-drawn items; menus on this platform draw their items themselves.
    virtual void DrawItem(LPDRAWITEMSTRUCT drawItem);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT measureItem);
};
