#pragma once

#include "OwnerDraw.h"
#include "UiExport.h"
#include "Wnd.h"

// Button styles: the type in the low four bits.
constexpr DWORD BS_PUSHBUTTON = 0x0;
constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
constexpr DWORD BS_CHECKBOX = 0x2;
constexpr DWORD BS_AUTOCHECKBOX = 0x3;
constexpr DWORD BS_RADIOBUTTON = 0x4;
constexpr DWORD BS_3STATE = 0x5;
constexpr DWORD BS_AUTO3STATE = 0x6;
constexpr DWORD BS_GROUPBOX = 0x7;
constexpr DWORD BS_USERBUTTON = 0x8;
constexpr DWORD BS_AUTORADIOBUTTON = 0x9;
constexpr DWORD BS_PUSHBOX = 0xA;
constexpr DWORD BS_OWNERDRAW = 0xB;
constexpr DWORD BS_TYPEMASK = 0xF;
constexpr DWORD BS_NOTIFY = 0x4000;

// Check and push states (BM_GETCHECK, BM_GETSTATE).
constexpr UINT BST_UNCHECKED = 0x0;
constexpr UINT BST_CHECKED = 0x1;
constexpr UINT BST_INDETERMINATE = 0x2;
constexpr UINT BST_PUSHED = 0x4;
constexpr UINT BST_FOCUS = 0x8;

constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_GETSTATE = 0x00F2;
constexpr UINT BM_SETSTATE = 0x00F3;
constexpr UINT BM_SETSTYLE = 0x00F4;
constexpr UINT BM_CLICK = 0x00F5;

// Notification code of WM_COMMAND from a double-clicked owner-drawn or radio button, or one with BS_NOTIFY.
constexpr UINT BN_DOUBLECLICKED = 5;

// A button control over the Qt button its type asks for: a QPushButton for push buttons, a QCheckBox for check
// boxes (tri-state for the 3-state types), a QRadioButton for radio buttons, and for BS_OWNERDRAW a button whose
// painting is DrawItem. Qt presses it while the left button or Space is held over it, paints it and gives it the
// focus; a click (released over it, Space, BM_CLICK) ticks an automatic check box or radio button and tells the parent
// BN_CLICKED through WM_COMMAND, while a check box or radio button of a manual type keeps its state. A double click on
// a push button or check box is a second press; on an owner-drawn or radio button, or one with BS_NOTIFY, it is
// BN_DOUBLECLICKED instead. The window text is the caption. User-interface thread only.
class ZAQUI_EXPORT CButton : public CWnd
{
public:
    static const QString windowClass;

    CButton();
    ~CButton() override;

    BOOL Create(const QString& caption, DWORD style, const RECT& rect, CWnd* parent, UINT id);

    UINT GetState() const;
    void SetState(BOOL highlight);
    int GetCheck() const;
    void SetCheck(int check);
    UINT GetButtonStyle() const;
    void SetButtonStyle(UINT style, BOOL redraw = TRUE);

    // Paints an owner-drawn button; draws nothing unless a subclass does.
    virtual void DrawItem(LPDRAWITEMSTRUCT drawItem);

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Makes the Qt button of the window's type.
    void PreSubclassWindow() override;

private:
    UINT Type() const { return GetStyle() & BS_TYPEMASK; }
    class QAbstractButton* Button() const;
    // Makes the Qt button anew when the type asks for another kind.
    void UpdateButtonKind();
    bool DoubleClickNotifies() const;
    UINT CheckState() const;
    void SetCheckState(UINT check);
    void Notify(UINT code);
};
