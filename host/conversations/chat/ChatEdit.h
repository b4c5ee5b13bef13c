#pragma once

#include "UILexEdit.h"

#include <QString>
#include <QStringList>

// The input box of a conversation tab. Enter (without Ctrl or Shift) keeps the text in a short history of sent
// texts and asks the tab to send it (command 1049); Ctrl or Shift with Enter breaks the line. Ctrl+Up and Ctrl+Down
// walk the history. Every key release but Tab tells the tab (timer message 1012), which drives the typing notices;
// Escape hides the chat window. User-interface thread only.
class CChatEdit : public CUILexEdit
{
public:
    static constexpr UINT ID_SEND = 1049;
    static constexpr UINT_PTR kKeyReleasedTimer = 1012;
    static constexpr int kHistorySize = 10;

    CChatEdit();
    ~CChatEdit() override;

    BOOL PreTranslateMessage(MSG* msg) override;

    // Oldest first.
    const QStringList& History() const { return m_history; }
    int HistoryPosition() const { return m_nHistoryPos; }

private:
    BOOL OnKeyPressed(UINT key);
    BOOL OnKeyReleased(UINT key);
    void SendTyped();
    void ShowHistoryEntry(int position);
    void HideChatWindow();

    QStringList m_history;
    int m_nHistoryPos = -1;
};
