#pragma once

#include "Wnd.h"

class QComboBox;
class QKeyEvent;
class QLineEdit;

// An edit control: a one-line text box. It is made with Create, or takes over a line edit or combo box that a
// dialog template placed (SubclassDlgItem): that control then lives inside this window, which takes its place, size
// and control id, so that the window is the control. The window's text is the box's text.
//
// Keys pressed in the box reach the window as WM_KEYDOWN before the box sees them; the box gets those that the
// handler passes on with Default(). A WM_KEYDOWN sent by code goes to the box the same way. Focus changes reach
// OnSetFocus and OnKillFocus; their default processing notifies the parent (EN_SETFOCUS, EN_KILLFOCUS; CBN_SETFOCUS,
// CBN_KILLFOCUS for a combo box). Text changes notify EN_CHANGE (typed or set by code; a combo box tells CBN_EDITCHANGE
// for typed text only), and opening a combo box's own list CBN_DROPDOWN. Each notification is offered to the control
// itself first (OnChildNotify) and reaches the parent as WM_COMMAND only when the control leaves it.
//
// Besides the EM_ messages of Messages.h it answers the combo box messages (CB_) when it holds a combo box; their
// string arguments are QString pointers. The parent's OnCtlColor colours the box. User-interface thread only.
class ZAQUI_EXPORT CEdit : public CWnd
{
public:
    CEdit();
    ~CEdit() override;

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Takes over the control `id` of `parent`; FALSE when it is no line edit or combo box, or this window exists.
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    BOOL DestroyWindow() override;

    // "Edit", or "ComboBox" for a combo box.
    QString GetClassName() const;
    // The box's text; these hide CWnd's window title.
    QString GetWindowText() const;
    void SetWindowText(const QString& text);

    // EM_SETSEL: an end of -1 (or past the text) selects to the end, a start of -1 only removes the selection; the
    // caret goes to the end.
    void SetSel(int start, int end, BOOL noScroll = FALSE);
    void GetSel(int& start, int& end) const;
    BOOL GetModify() const;
    void SetModify(BOOL modified = TRUE);
    // The character index nearest a point of the client area (EM_CHARFROMPOS), and that of the caret.
    int CharFromPos(CPoint point) const;
    int GetCaretIndex() const;

    // The text box inside: the window's own, or the combo box's edit (null for a combo box without one).
    QLineEdit* GetLineEdit() const { return m_pLineEdit; }
    QComboBox* GetComboBox() const { return m_pComboBox; }

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    // A notification of this control (EN_ or CBN_ code) before the parent sees it: TRUE keeps it from the parent.
    virtual BOOL OnChildNotify(UINT code);

    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Attach(QWidget* control);
    void Notify(UINT code);
    bool FilterKey(QKeyEvent* key);
    void SendKeyToControl(UINT message, WPARAM virtualKey);
    LRESULT ComboBoxMessage(UINT message, WPARAM wParam, LPARAM lParam);

    QWidget* m_pControl = nullptr;
    QLineEdit* m_pLineEdit = nullptr;
    QComboBox* m_pComboBox = nullptr;
    // The key event being offered to the window, and whether its handler passed it on to the box.
    QKeyEvent* m_pPendingKey = nullptr;
    bool m_bKeyPassedOn = false;
    // Set while the window hands a key of its own making to the box.
    bool m_bSendingKey = false;
    // Set while the window goes: the box's losing the focus then is no message of the window's.
    bool m_bDestroying = false;
};
