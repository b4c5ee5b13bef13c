#pragma once

#include "Wnd.h"

class QComboBox;
class QLineEdit;

// An edit control: a one-line text box, a QLineEdit. It is made with Create, or takes over a line edit or combo box
// that a dialog template placed (SubclassDlgItem): that control then becomes this window's control (SetControl),
// taking its place, size and control id, so that the window is the control. The window's text is the box's text.
//
// Keys and clicks in the box reach the window's handlers before the box sees them; the box gets those that the
// handler passes on with Default(), and a WM_KEYDOWN sent by code the same way. Focus changes reach OnSetFocus and
// OnKillFocus (none while the window goes); their default processing notifies the parent (EN_SETFOCUS, EN_KILLFOCUS;
// CBN_SETFOCUS, CBN_KILLFOCUS for a combo box). Text changes notify EN_CHANGE (typed or set by code; a combo box tells
// CBN_EDITCHANGE for typed text only), and opening a combo box's own list CBN_DROPDOWN. Each notification is offered to
// the control itself first (OnChildNotify) and reaches the parent as WM_COMMAND only when the control leaves it.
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

    // Watches the combo box's list, whose showing is the drop-down.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Attach(QWidget* control);
    void Notify(UINT code);
    LRESULT ComboBoxMessage(UINT message, WPARAM wParam, LPARAM lParam);

    QLineEdit* m_pLineEdit = nullptr;
    QComboBox* m_pComboBox = nullptr;
};
