/*
 * Builds the in-place edit box with the owner's text selected, sends Enter, Escape, Delete and
 * Ctrl keys to the box itself, and closes itself when the focus leaves. Destruction writes the
 * text back to the owner, clears the owner's editor pointer and schedules deletion.
 */
#include "InPlaceEdit2.h"

#include "DirectUIItemEdit.h"

#include "System.h"

CInPlaceEdit2::CInPlaceEdit2(QString text, CDirectUIItemEdit* ownerItem)
    : initialText(std::move(text)), owner(ownerItem)
{
}

CInPlaceEdit2::~CInPlaceEdit2() = default;

int CInPlaceEdit2::OnCreate()
{
    if (CEdit::OnCreate() == -1)
        return -1;
    SetFont(static_cast<CFont*>(GetStockObject(ANSI_VAR_FONT)));
    SetWindowText(initialText);
    SetFocus();
    SetSel(0, -1, TRUE);
    SendMessage(EM_SCROLLCARET);
    return 0;
}

BOOL CInPlaceEdit2::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE ||
                                       msg->wParam == VK_DELETE || GetKeyState(VK_CONTROL) != 0)) {
        // Straight to the box, past the dialog's Enter and Escape and any accelerator.
        SendMessage(msg->message, msg->wParam, msg->lParam);
        return TRUE;
    }
    return CEdit::PreTranslateMessage(msg);
}

void CInPlaceEdit2::OnKillFocus(QWidget* newWindow)
{
    CEdit::OnKillFocus(newWindow);
    DestroyWindow();
}

void CInPlaceEdit2::OnDestroy()
{
    owner->SetText(GetWindowText());
    owner->editor = nullptr;
    CEdit::OnDestroy();
    // The deletion is deferred, so the object is freed only after control returns to the event
    // loop and not while its own handler is still running.
    deleteLater();
}
