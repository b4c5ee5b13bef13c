/*
 * Drives CWndMessageRecv by sending WM_COMMAND presses. Each test then checks the control texts,
 * the Next button's label and enabled state, the queue length, and the archive rows. Incoming
 * builds a received message on the stack. ReceiveWindow creates and shows a fresh window per test
 * over the shared fixture.
 */
#include "MessageWindowsFixture.h"
#include "WndMessageRecv.h"

#include <QDateTime>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// A single message from `sender` on TLEN 1 whose strings live as long as it does.
struct Incoming
{
    // The zaqMessage points into this object's own members, including the resource. A copy would
    // still point into the original's strings.
    explicit Incoming(const std::u16string& from, const std::u16string& what, int64_t at = 1700000000,
                      const std::u16string& network = u"TLEN", int32_t netId = 1)
        : sender(from), text(what), netClass(network)
    {
        message.size = sizeof(zaqMessage);
        message.contact.contactId = sender.c_str();
        message.contact.netClass = netClass.c_str();
        message.contact.netId = netId;
        message.contact.resource = &resource;
        resource.size = sizeof(zaqContactResource);
        resource.name = u"dom";
        message.subject = u"Temat";
        message.text = text.c_str();
        message.flags = zaqMessageReceived;
        message.time = at;
    }
    std::u16string sender;
    std::u16string text;
    std::u16string netClass;
    zaqContactResource resource{};
    zaqMessage message{};
};

class ReceiveWindow : public MessageWindowsFixture
{
protected:
    void SetUp() override
    {
        MessageWindowsFixture::SetUp();
        window = std::make_unique<CWndMessageRecv>(&host);
        ASSERT_TRUE(window->Create(CWndMessageRecv::IDD));
        window->ShowWindow(SW_SHOW);
    }
    void TearDown() override
    {
        window.reset();
        MessageWindowsFixture::TearDown();
    }

    // The message dies when this returns, so the later checks rely on AddMessage keeping its own
    // copies.
    void Add(const std::u16string& from, const std::u16string& text)
    {
        Incoming incoming(from, text);
        window->AddMessage(&incoming.message);
    }
    QPushButton* Next() const { return qobject_cast<QPushButton*>(window->GetDlgItem(CWndMessageRecv::IDC_NEXT)); }
    void Press(UINT id) { window->SendMessage(WM_COMMAND, id); }
    QString Shown() const { return window->ControlText(CWndMessageRecv::IDC_TEXT); }

    std::unique_ptr<CWndMessageRecv> window;
};

// The count on the button is the number queued behind the shown message: three queued gives "(2)",
// two gives "(1)", and the last one shows a plain, disabled label. All three are archived whether
// read or not.
TEST_F(ReceiveWindow, ShowsTheOldestMessageAndCountsTheOthersOnItsNextButton)
{
    Add(u"a@x", u"pierwsza");
    Add(u"b@x", u"druga");
    Add(u"c@x", u"trzecia");

    struct Step
    {
        const char* shown;
        const char* sender;
        const char* button;
        bool enabled;
    };
    const Step steps[] = {{"pierwsza", "a@x", "Następna (2)", true},
                          {"druga", "b@x", "Następna (1)", true},
                          {"trzecia", "c@x", "Następna", false}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.shown);
        EXPECT_EQ(Shown(), QString::fromUtf8(step.shown));
        EXPECT_EQ(window->ControlText(CWndMessageRecv::IDC_SENDER), QString::fromUtf8(step.sender));
        EXPECT_EQ(Next()->text(), QString::fromUtf8(step.button));
        EXPECT_EQ(Next()->isEnabled(), step.enabled);
        Press(CWndMessageRecv::IDC_NEXT);
    }
    EXPECT_EQ(Rows().size(), 3u);
}

// A second message leaves the shown text and sender as they were and only changes the button from
// plain to "(1)".
TEST_F(ReceiveWindow, AMessageArrivingWhileOneIsShownOnlyRaisesTheCount)
{
    Add(u"a@x", u"pierwsza");
    EXPECT_EQ(Next()->text(), QStringLiteral("Następna"));
    Add(u"b@x", u"druga");
    EXPECT_EQ(Shown(), QStringLiteral("pierwsza"));
    EXPECT_EQ(window->ControlText(CWndMessageRecv::IDC_SENDER), QStringLiteral("a@x"));
    EXPECT_EQ(Next()->text(), QStringLiteral("Następna (1)"));
}

// Both IDOK and IDCANCEL are tried. Closing hides the window and empties the queue, so the test
// reshows it before adding. The new message is then alone, with Next disabled, even though two
// were queued before.
TEST_F(ReceiveWindow, ClosingDiscardsTheUnreadAndTheNextMessageShowsOnlyItself)
{
    Add(u"a@x", u"pierwsza");
    Add(u"b@x", u"druga");
    for (const UINT close : {UINT(IDOK), UINT(IDCANCEL)}) {
        Press(close);
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(window->GetQueueLength(), 0);
        window->ShowWindow(SW_SHOW);
        Add(u"c@x", u"trzecia");
        EXPECT_EQ(Shown(), QStringLiteral("trzecia"));
        EXPECT_FALSE(Next()->isEnabled());
    }
}

// Pressing IDCANCEL first empties the queue, so each case's message is the one shown. TLEN 1 shows
// its user id, TLEN 2 shows "#2", and an unregistered class shows the class name with "#4".
TEST_F(ReceiveWindow, ShowsSubjectLocalTimeAndTheAccountsDisplayText)
{
    struct Case
    {
        const char16_t* netClass;
        int32_t netId;
        const char* account;
    };
    const Case cases[] = {{u"TLEN", 1, "Tlen (ja@tlen.pl)"}, {u"TLEN", 2, "Tlen (#2)"}, {u"XMPP", 4, "XMPP (#4)"}};
    // 2023-11-14 22:13:20 UTC is 23:13:20 in Warsaw.
    for (const Case& c : cases) {
        Press(IDCANCEL);
        Incoming incoming(u"a@x", u"treść", 1700000000, c.netClass, c.netId);
        window->AddMessage(&incoming.message);
        EXPECT_EQ(window->ControlText(CWndMessageRecv::IDC_ACCOUNT), QString::fromUtf8(c.account));
        EXPECT_EQ(window->ControlText(CWndMessageRecv::IDC_SUBJECT), QStringLiteral("Temat"));
        EXPECT_EQ(window->ControlText(CWndMessageRecv::IDC_TIME), QStringLiteral("23:13:20 14/11/2023"));
    }
}

// The reply carries the shown message's id, class, netId and resource. The queue keeps both
// messages.
TEST_F(ReceiveWindow, ReplyOpensASendWindowForTheShownSenderAndKeepsTheQueue)
{
    Add(u"a@x", u"pierwsza");
    Add(u"b@x", u"druga");
    Press(CWndMessageRecv::IDC_REPLY);
    ASSERT_EQ(host.opened.size(), 1u);
    EXPECT_EQ(host.opened[0].contactId, QStringLiteral("a@x"));
    EXPECT_EQ(host.opened[0].netClass, QStringLiteral("TLEN"));
    EXPECT_EQ(host.opened[0].netId, 1);
    EXPECT_EQ(host.opened[0].resourceName, QStringLiteral("dom"));
    EXPECT_EQ(window->GetQueueLength(), 2);
}

// The flags are archived unchanged, including the quiet bit. With "Main/DisableArch" set, the
// second message is still queued but adds no row.
TEST_F(ReceiveWindow, ArchivesEveryMessageAsItCameUnlessArchivingIsOff)
{
    Incoming quiet(u"a@x", u"cicha");
    quiet.message.flags = zaqMessageReceived | zaqMessageQuiet;
    window->AddMessage(&quiet.message);
    std::vector<ArchiveMessageRow> rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].contactId, QStringLiteral("a@x"));
    EXPECT_EQ(rows[0].netClass, QStringLiteral("TLEN"));
    EXPECT_EQ(rows[0].flags, uint32_t(zaqMessageReceived | zaqMessageQuiet));
    EXPECT_EQ(rows[0].time, 1700000000);

    settings->SetInt(QStringLiteral("Main/DisableArch"), 1);
    Add(u"b@x", u"niezapisana");
    EXPECT_EQ(Rows().size(), 1u);
    EXPECT_EQ(window->GetQueueLength(), 2);
}

// The refused insert leaves the message shown, writes an "ARSQ" log line and one user error
// containing SQLite's 'refused'. After the trigger is dropped, the next message is archived while
// the queue holds both.
TEST_F(ReceiveWindow, AFailedArchiveWriteIsReportedAndTheMessageStillShownAndTheNextArchived)
{
    RefuseMessageRows();
    Add(u"a@x", u"pierwsza");
    EXPECT_EQ(Shown(), QStringLiteral("pierwsza"));
    EXPECT_TRUE(Rows().empty());
    EXPECT_FALSE(log.LinesWithTag(QStringLiteral("ARSQ")).isEmpty());
    ASSERT_EQ(UserErrors().size(), 1);
    EXPECT_TRUE(UserErrors()[0].contains(QStringLiteral("refused"))) << UserErrors()[0].toStdString();

    AcceptMessageRows();
    Add(u"b@x", u"druga");
    EXPECT_EQ(Rows().size(), 1u);
    EXPECT_EQ(window->GetQueueLength(), 2);
}

} // namespace
