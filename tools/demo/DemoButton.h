#pragma once

#include "UIButtonBase.h"

// The demo's owner-drawn button: a light face that brightens under the pointer and darkens when pressed, an
// optional icon left of the caption, and a small arrow when it opens a menu.
class CDemoButton : public CUIButtonBase
{
public:
    CDemoButton();
    ~CDemoButton() override;

    // The button takes over the icon.
    void SetIcon(HICON icon);
    // The menu (taken over) whose first sub-menu opens below the button; commands go to `owner`.
    void SetMenu(HMENU menu, HWND owner);

    DWORD OnDrawBackground(CDC* dc, CRect* rect) override;
    void DrawTheIcon(CDC* dc, BOOL hasTitle, RECT* item, CRect* caption, BOOL pressed, BOOL disabled) override;
    void DrawTheText(CDC* dc, const QString& text, RECT* item, CRect* caption, BOOL pressed, BOOL disabled) override;
};
