/*
 * Key handling for the chat input box: PreTranslateMessage routes key-downs and key-ups to
 * handlers that either consume the key or pass it on to the base editor. Enter goes through
 * SendTyped, which records the history and asks the parent to send; Ctrl with Up or Down on
 * release swaps in a history entry.
 */
#include "ChatEdit.h"

#include "InkwellControl.h"
#include "System.h"

namespace {

bool IsHeld(int virtualKey)
{
    // The high bit is set while the key is down, which makes the value negative.
    return GetKeyState(virtualKey) < 0;
}

} // namespace

CChatEdit::CChatEdit() = default;

CChatEdit::~CChatEdit() = default;

BOOL CChatEdit::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_KEYDOWN && OnKeyPressed(static_cast<UINT>(msg->wParam)))
        return TRUE;
    if (msg->message == WM_KEYUP && OnKeyReleased(static_cast<UINT>(msg->wParam)))
        return TRUE;
    return CUILexEdit::PreTranslateMessage(msg);
}

BOOL CChatEdit::OnKeyPressed(UINT key)
{
    // Enter is taken at key-down, so the editor never inserts its own line break.
    if (key == VK_RETURN) {
        if (IsHeld(VK_CONTROL) || IsHeld(VK_SHIFT))
            Send(QsciScintillaBase::SCI_NEWLINE);
        else
            SendTyped();
        return TRUE;
    }
    if (key == VK_ESCAPE) {
        HideChatWindow();
        return TRUE;
    }
    return FALSE;
}

BOOL CChatEdit::OnKeyReleased(UINT key)
{
    // A released Tab is consumed before the parent is told, so it never drives the typing notices.
    if (key == VK_TAB)
        return TRUE;
    // Posted, so the parent handles it after this key has been processed.
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_TIMER, kKeyReleasedTimer);
    if (key == VK_ESCAPE) {
        HideChatWindow();
        return TRUE;
    }
    // Arrows without Ctrl fall through to the editor's cursor movement.
    if (!IsHeld(VK_CONTROL))
        return FALSE;
    if (key == VK_UP) {
        // Position 0 is the oldest entry; at either end the position stays put.
        if (m_nHistoryPos > 0)
            ShowHistoryEntry(m_nHistoryPos - 1);
        return TRUE;
    }
    if (key == VK_DOWN) {
        if (m_nHistoryPos < m_history.size() - 1)
            ShowHistoryEntry(m_nHistoryPos + 1);
        return TRUE;
    }
    return FALSE;
}

// The text joins the history before the tab tries to send it: a failed send keeps it in both.
void CChatEdit::SendTyped()
{
    m_history.append(GetText());
    // Keeps at most 10 entries: the eleventh append drops the oldest.
    if (m_history.size() > kHistorySize)
        m_history.removeFirst();
    // One past the newest entry, so the first Ctrl+Up shows the newest.
    m_nHistoryPos = static_cast<int>(m_history.size());
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, ID_SEND);
}

void CChatEdit::ShowHistoryEntry(int position)
{
    m_nHistoryPos = position;
    SetText(m_history.at(position));
}

void CChatEdit::HideChatWindow()
{
    QWidget* top = window();
    // A top window wrapped by a host window is hidden through that host, otherwise through Qt.
    if (CWnd* host = CWnd::FromHandle(top))
        host->ShowWindow(SW_HIDE);
    else
        top->hide();
}
