/*
 * Drives a chat input box with real key presses inside a window that plays the conversation tab.
 * The tab records each send command, empties the box only when its send succeeds, and counts the
 * key-release timer notices the box raises. The cases check Enter sending, the ten-text history
 * walked with Ctrl+Up and Ctrl+Down, line breaks, failed sends, key-release notices and Escape.
 */
#include "ChatEdit.h"

#include "InkwellControl.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The conversation tab as the input box sees it: it counts the send commands and the key-release notices, and
// empties the input box when its send succeeds.
class TabWindow : public CWnd
{
public:
    CChatEdit* edit = nullptr;
    bool sendSucceeds = true;
    QStringList sent;
    int keyNotices = 0;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        // Other commands go to the base class; a send records the box's text and clears the box
        // only when sendSucceeds.
        if (LOWORD(wParam) != CChatEdit::ID_SEND)
            return CWnd::OnCommand(wParam, lParam);
        sent.append(edit->GetText());
        if (sendSucceeds)
            edit->SetText(QString());
        return TRUE;
    }
    void OnTimer(UINT_PTR id) override
    {
        // The box reports key releases to its parent as this timer id.
        if (id == CChatEdit::kKeyReleasedTimer)
            ++keyNotices;
    }
};

class ChatEdit : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(top.Create(QString(), QString(), WS_POPUP, RECT{0, 0, 400, 200}, nullptr, 0));
        ASSERT_TRUE(tab.Create(QString(), QString(), WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 200}, &top, 141));
        // The box is a child of the tab, so its commands and timers reach TabWindow.
        ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 64}, &tab, 1035));
        edit.InitEditor();
        tab.edit = &edit;
        top.ShowWindow(SW_SHOW);
        top.activateWindow();
        // Key clicks go to the active window, so typing waits for activation.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&top));
        edit.Focus();
    }

    // Keys go through the window system's path, as real ones do, with their modifiers held and time moving on.
    void Type(const QString& text)
    {
        // Each character goes as its Latin-1 key, so only plain ASCII texts are typed.
        for (const QChar c : text)
            QTest::keyClick(top.windowHandle(), c.toLatin1());
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(top.windowHandle(), key, modifiers);
    }
    void SendLine(const QString& text)
    {
        Type(text);
        Key(Qt::Key_Return);
    }
    // Flushes posted events so key-release notices reach the tab before they are counted.
    void Deliver() { QCoreApplication::sendPostedEvents(); }

    CWnd top;
    TabWindow tab;
    CChatEdit edit;
};

TEST_F(ChatEdit, EnterSendsThroughTheTabAndCtrlUpAndDownWalkTheHistoryWithoutLeavingIt)
{
    for (const char* line : {"a", "b", "c"})
        SendLine(QString::fromUtf8(line));
    EXPECT_EQ(tab.sent, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_TRUE(edit.GetText().isEmpty());
    // After three sends the position is past the last text. Ctrl+Up walks back to a and stays
    // there; Ctrl+Down walks forward to c and stays there rather than emptying the box.
    EXPECT_EQ(edit.HistoryPosition(), 3);

    struct Step
    {
        Qt::Key key;
        const char* shown;
    };
    const Step steps[] = {{Qt::Key_Up, "c"},   {Qt::Key_Up, "b"},   {Qt::Key_Up, "a"},  {Qt::Key_Up, "a"},
                          {Qt::Key_Down, "b"}, {Qt::Key_Down, "c"}, {Qt::Key_Down, "c"}};
    for (const Step& step : steps) {
        Key(step.key, Qt::ControlModifier);
        EXPECT_EQ(edit.GetText(), QString::fromUtf8(step.shown));
    }
}

TEST_F(ChatEdit, TheHistoryKeepsTheLastTenTexts)
{
    for (int i = 1; i <= 11; ++i)
        SendLine(QString::number(i));
    // Eleven sends keep ten: 1 is dropped and the position sits past the end at 10.
    ASSERT_EQ(edit.History().size(), 10);
    EXPECT_EQ(edit.History().first(), QStringLiteral("2"));
    EXPECT_EQ(edit.History().last(), QStringLiteral("11"));
    EXPECT_EQ(edit.HistoryPosition(), 10);
}

TEST_F(ChatEdit, ShiftOrCtrlWithEnterBreaksTheLineAndSendsNothing)
{
    Type(QStringLiteral("ab"));
    Key(Qt::Key_Return, Qt::ShiftModifier);
    Type(QStringLiteral("cd"));
    Key(Qt::Key_Return, Qt::ControlModifier);
    Type(QStringLiteral("e"));
    EXPECT_TRUE(tab.sent.isEmpty());
    EXPECT_TRUE(edit.History().isEmpty());
    // Each modified Enter inserts one line break, two in all; neither sends nor records history.
    EXPECT_EQ(edit.GetText().count(u'\n'), 2) << edit.GetText().toStdString();
    EXPECT_TRUE(edit.GetText().startsWith(QStringLiteral("ab")));
    EXPECT_TRUE(edit.GetText().endsWith(QStringLiteral("e")));
}

TEST_F(ChatEdit, AFailedSendKeepsTheTextButAddsItToTheHistory)
{
    tab.sendSucceeds = false;
    SendLine(QStringLiteral("nie doszlo"));
    // The text stays in the box because the tab did not clear it, but the history still has it.
    EXPECT_EQ(edit.GetText(), QStringLiteral("nie doszlo"));
    EXPECT_EQ(edit.History(), QStringList{QStringLiteral("nie doszlo")});
}

TEST_F(ChatEdit, EveryKeyReleaseButTabTellsTheTab)
{
    Type(QStringLiteral("xyz"));
    Key(Qt::Key_Tab);
    Deliver();
    // x, y and z give three notices and Tab gives none; Left adds the fourth.
    EXPECT_EQ(tab.keyNotices, 3);
    Key(Qt::Key_Left);
    Deliver();
    EXPECT_EQ(tab.keyNotices, 4);
}

TEST_F(ChatEdit, EscapeHidesTheChatWindow)
{
    ASSERT_TRUE(top.isVisible());
    Key(Qt::Key_Escape);
    // Escape in the box hides the top-level window.
    EXPECT_FALSE(top.isVisible());
}

} // namespace
