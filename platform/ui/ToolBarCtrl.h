#pragma once

#include "ImageList.h"
#include "UiExport.h"
#include "Wnd.h"

#include <QStringList>

#include <vector>

// Toolbar styles.
constexpr DWORD TBSTYLE_TOOLTIPS = 0x0100;
constexpr DWORD TBSTYLE_FLAT = 0x0800;
constexpr DWORD TBSTYLE_LIST = 0x1000;
constexpr DWORD TBSTYLE_TRANSPARENT = 0x8000;
constexpr DWORD CCS_NORESIZE = 0x0004;
constexpr DWORD CCS_NODIVIDER = 0x0040;

// Button styles and states.
constexpr BYTE BTNS_BUTTON = 0x00;
constexpr BYTE BTNS_SEP = 0x01;
constexpr BYTE BTNS_CHECK = 0x02;
constexpr BYTE TBSTATE_CHECKED = 0x01;
constexpr BYTE TBSTATE_PRESSED = 0x02;
constexpr BYTE TBSTATE_ENABLED = 0x04;
constexpr BYTE TBSTATE_HIDDEN = 0x08;

// No image for a button.
constexpr int I_IMAGENONE = -2;

struct TBBUTTON
{
    int iBitmap = I_IMAGENONE;
    int idCommand = 0;
    BYTE fsState = TBSTATE_ENABLED;
    BYTE fsStyle = BTNS_BUTTON;
    DWORD_PTR dwData = 0;
    // The index of the button's text among the toolbar's strings, or -1 for none.
    INT_PTR iString = -1;
};

// A toolbar control: a row of buttons with an image from its image list and a text from its strings, and
// separators. The button under the pointer is raised, a pressed or checked button sunken; a click on an enabled
// button (ticking a check button first) tells the parent WM_COMMAND with the button's command id. With TBSTYLE_LIST
// the text stands right of the image, otherwise below it. Its own procedure (what Default() reaches) erases the
// background with the button face colour and paints the buttons. User-interface thread only.
class ZAQUI_EXPORT CToolBarCtrl : public CWnd
{
public:
    static const QString windowClass;

    CToolBarCtrl();

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // Answers the previous list; the toolbar borrows it.
    CImageList* SetImageList(CImageList* images);
    CImageList* GetImageList() const { return m_pImages; }
    // Adds texts for buttons; answers the index of the first.
    int AddStrings(const QStringList& texts);
    BOOL AddButtons(int count, const TBBUTTON* buttons);
    BOOL InsertButton(int index, const TBBUTTON* button);
    BOOL DeleteButton(int index);
    int GetButtonCount() const { return static_cast<int>(m_buttons.size()); }
    BOOL GetButton(int index, TBBUTTON* button) const;
    int CommandToIndex(int command) const;
    BOOL GetItemRect(int index, LPRECT rect) const;
    // The index of the button (not separator) at a client point, or -1.
    int HitTest(POINT point) const;
    BOOL SetButtonSize(CSize size);
    CSize GetButtonSize() const;
    // Makes the toolbar as high as its buttons and, unless CCS_NORESIZE, as wide as its parent.
    void AutoSize();
    BOOL EnableButton(int command, BOOL enable = TRUE);
    BOOL CheckButton(int command, BOOL check = TRUE);
    BOOL IsButtonEnabled(int command) const;
    BOOL IsButtonChecked(int command) const;
    int GetHotItem() const { return m_nHot; }

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    QString ButtonText(const TBBUTTON& button) const;
    int ButtonWidth(const TBBUTTON& button) const;
    int ButtonHeight() const;
    CRect ButtonRect(int index) const;
    int ButtonAt(POINT point) const;
    void SetHot(int index);
    BOOL SetStateBits(int command, BYTE bits, BOOL set);
    void Paint();

    CImageList* m_pImages = nullptr;
    QStringList m_strings;
    std::vector<TBBUTTON> m_buttons;
    CSize m_buttonSize{24, 22};
    int m_nHot = -1;
    int m_nPressed = -1;
};
