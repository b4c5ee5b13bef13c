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

// Toolbar messages beside TB_COMMANDTOINDEX and TB_GETIMAGELIST of Messages.h. Buttons are named by command id in
// the enable and check messages and by index elsewhere; texts travel as a QStringList pointer, buttons as TBBUTTON
// pointers, sizes packed as MAKELONG(width, height).
constexpr UINT TB_ENABLEBUTTON = WM_USER + 1;
constexpr UINT TB_CHECKBUTTON = WM_USER + 2;
constexpr UINT TB_ISBUTTONENABLED = WM_USER + 9;
constexpr UINT TB_ISBUTTONCHECKED = WM_USER + 10;
constexpr UINT TB_DELETEBUTTON = WM_USER + 22;
constexpr UINT TB_GETBUTTON = WM_USER + 23;
constexpr UINT TB_BUTTONCOUNT = WM_USER + 24;
constexpr UINT TB_GETITEMRECT = WM_USER + 29;
constexpr UINT TB_SETBUTTONSIZE = WM_USER + 31;
constexpr UINT TB_AUTOSIZE = WM_USER + 33;
constexpr UINT TB_SETIMAGELIST = WM_USER + 48;
constexpr UINT TB_GETBUTTONSIZE = WM_USER + 58;
constexpr UINT TB_INSERTBUTTON = WM_USER + 67;
constexpr UINT TB_ADDBUTTONS = WM_USER + 68;
constexpr UINT TB_HITTEST = WM_USER + 69;
constexpr UINT TB_GETHOTITEM = WM_USER + 71;
constexpr UINT TB_ADDSTRING = WM_USER + 77;

// A toolbar control over a QToolBar: a row of buttons, each with an image from its image list and a text from its
// strings, and separators. Qt lays the buttons out, paints them (raised under the pointer, sunken while pressed or
// checked, grey when disabled) and handles their input; a click on an enabled button (ticking a check button first)
// tells the parent WM_COMMAND with the button's command id. With TBSTYLE_LIST the text stands right of the image,
// otherwise below it. The member functions send the TB_ messages, which its own procedure (what Default() reaches)
// answers; it also erases the background with the button face colour. User-interface thread only.
class ZAQUI_EXPORT CToolBarCtrl : public CWnd
{
public:
    static const QString windowClass;

    CToolBarCtrl();
    ~CToolBarCtrl() override;

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // Answers the previous list; the toolbar borrows it.
    CImageList* SetImageList(CImageList* images);
    CImageList* GetImageList() const;
    // Adds texts for buttons; answers the index of the first.
    int AddStrings(const QStringList& texts);
    BOOL AddButtons(int count, const TBBUTTON* buttons);
    BOOL InsertButton(int index, const TBBUTTON* button);
    BOOL DeleteButton(int index);
    int GetButtonCount() const;
    BOOL GetButton(int index, TBBUTTON* button) const;
    int CommandToIndex(int command) const;
    BOOL GetItemRect(int index, LPRECT rect) const;
    // The index of the button (not separator) at a client point, or -1.
    int HitTest(POINT point) const;
    // The smallest size of a button.
    BOOL SetButtonSize(CSize size);
    CSize GetButtonSize() const;
    // Makes the toolbar as high as its buttons and, unless CCS_NORESIZE, as wide as its parent.
    void AutoSize();
    BOOL EnableButton(int command, BOOL enable = TRUE);
    BOOL CheckButton(int command, BOOL check = TRUE);
    BOOL IsButtonEnabled(int command) const;
    BOOL IsButtonChecked(int command) const;
    // The button under the pointer, or -1.
    int GetHotItem() const;

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct Button
    {
        TBBUTTON record;
        class QAction* action;
    };

    LRESULT Ask(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    class QToolBar* Bar() const;
    bool Valid(int index) const { return index >= 0 && index < static_cast<int>(m_buttons.size()); }
    int IndexOfCommand(int command) const;
    BOOL Insert(int index, const TBBUTTON& record);
    BOOL Delete(int index);
    void ShowButton(const Button& button);
    void Clicked(const class QAction* action);
    BOOL SetStateBit(int command, BYTE bit, BOOL set);
    BYTE State(const Button& button) const;
    CRect ItemRect(int index) const;
    int ButtonAt(const QPoint& point) const;
    int HotItem() const;

    CImageList* m_pImages = nullptr;
    QStringList m_strings;
    std::vector<Button> m_buttons;
    CSize m_buttonSize{24, 22};
    // Keeps Qt's tips off the buttons.
    QObject* m_pTipBlocker = nullptr;
};
