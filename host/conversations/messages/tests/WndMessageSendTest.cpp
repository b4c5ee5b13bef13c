/*
 * Tests CWndMessageSend against recording services registered for TLEN 1 and GG 1. Message boxes
 * are captured as "caption|text|icon" strings, with "!" for a warning and "x" for an error. The
 * tests cover which accounts are offered and selected, the order of input checks, the fields
 * handed to the service, archiving, refused or impossible sends, cancel, and the deferred removal
 * from the host.
 */
#include "MessageWindowsFixture.h"
#include "UILexEdit.h"
#include "WndMessageSend.h"

#include "ComboBox.h"

#include <QCoreApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

// What the test account's "PFMessageSend" was given, and what it answers.
struct SentMessage
{
    QString contactId;
    QString netClass;
    int32_t netId = 0;
    QString subject;
    QString text;
    uint32_t flags = 0;
    uint32_t size = 0;
};
std::vector<SentMessage> g_sent;
zaqResult g_sendResult = 0;

// The strings are copied out immediately because they point into the window's locals. Returning
// g_sendResult lets a test make the send fail.
zaqResult RecordSend(zaqWParam wParam, zaqLParam, void*)
{
    const auto* message = reinterpret_cast<const zaqMessage*>(wParam);
    g_sent.push_back({FromUtf16(message->contact.contactId), FromUtf16(message->contact.netClass),
                      message->contact.netId, FromUtf16(message->subject), FromUtf16(message->text), message->flags,
                      message->size});
    return g_sendResult;
}

class SendWindow : public MessageWindowsFixture
{
protected:
    void SetUp() override
    {
        MessageWindowsFixture::SetUp();
        g_sent.clear();
        g_sendResult = 0;
        // Only these two services exist, so TLEN 2 has an account but no "PFMessageSend".
        g_pFunctionManager->AddService(u"TLEN/1/PFMessageSend", RecordSend);
        g_pFunctionManager->AddService(u"GG/1/PFMessageSend", RecordSend);
    }

    // A window for `recipient` (null: none), created and shown, its message boxes recorded.
    CWndMessageSend& Open(const zaqContactId* recipient)
    {
        // Each call replaces the previous window. The message box is set before Create so that
        // every box is recorded.
        window = std::make_unique<CWndMessageSend>(&host, recipient);
        window->SetMessageBox([this](const QString& text, const QString& caption, CWndMessageSend::BoxIcon icon) {
            boxes.push_back(caption + u'|' + text +
                            QString::fromUtf16(icon == CWndMessageSend::BoxIcon::Warning ? u"|!" : u"|x"));
        });
        EXPECT_TRUE(window->Create(CWndMessageSend::IDD));
        window->ShowWindow(SW_SHOW);
        return *window;
    }
    void Fill(const QString& recipient, const QString& subject, const QString& text)
    {
        window->Recipient()->setText(recipient);
        window->Subject()->setText(subject);
        window->Text()->SetText(text);
    }
    QStringList AccountTexts() const
    {
        QStringList texts;
        for (int i = 0; i < window->Accounts()->GetCount(); ++i) {
            QString text;
            window->Accounts()->GetLBText(i, text);
            texts << text;
        }
        return texts;
    }
    QString SelectedAccount() const
    {
        QString text;
        window->Accounts()->GetLBText(window->Accounts()->GetCurSel(), text);
        return text;
    }
    void Press(UINT id) { window->SendMessage(WM_COMMAND, id); }
    // After DestroyWindow the handle is null, while the C++ object lives on in `window`.
    bool Destroyed() const { return window->GetSafeHwnd() == nullptr; }

    std::unique_ptr<CWndMessageSend> window;
    QStringList boxes;
};

TEST_F(SendWindow, ARecipientGetsTheAccountsOfItsNetworkWithItsOwnSelected)
{
    zaqContactResource resource{sizeof(zaqContactResource), u"dom", 0, 0, 0, 0};
    zaqContactId bob{sizeof(zaqContactId), nullptr, u"bob@tlen.pl", u"TLEN", 2, 0, 0, &resource};
    Open(&bob);
    EXPECT_EQ(AccountTexts(), QStringList({QStringLiteral("Tlen (#2)"), QStringLiteral("Tlen (ja@tlen.pl)")}));
    EXPECT_EQ(SelectedAccount(), QStringLiteral("Tlen (#2)"));
    EXPECT_EQ(window->Recipient()->text(), QStringLiteral("bob@tlen.pl/dom"));
}

// The hidden META account is left out. Sorting puts "Gadu-Gadu" at index 0, which is the one
// chosen.
TEST_F(SendWindow, WithoutARecipientEveryVisibleAccountIsOfferedAndTheFirstChosen)
{
    Open(nullptr);
    EXPECT_EQ(AccountTexts(), QStringList({QStringLiteral("Gadu-Gadu"), QStringLiteral("Tlen (#2)"),
                                           QStringLiteral("Tlen (ja@tlen.pl)")}));
    EXPECT_EQ(window->Accounts()->GetCurSel(), 0);
    EXPECT_TRUE(window->Recipient()->text().isEmpty());
}

// "x" with empty text gets the text error, not the recipient error. "x" with text and "" with text
// both get the recipient error. The window stays, and no case reaches a service.
TEST_F(SendWindow, InputIsCheckedTextFirstThenRecipientBeforeAnythingIsSent)
{
    Open(nullptr);
    struct Case
    {
        const char* recipient;
        const char* text;
        const char* box;
    };
    const Case cases[] = {{"x", "", "Błąd|Nie wpisałeś wiadomości.|x"},
                          {"x", "treść", "Błąd|Nie wpisałeś adresata wiadomości.|x"},
                          {"", "treść", "Błąd|Nie wpisałeś adresata wiadomości.|x"}};
    for (const Case& c : cases) {
        boxes.clear();
        Fill(QString::fromUtf8(c.recipient), QString(), QString::fromUtf8(c.text));
        Press(IDOK);
        EXPECT_EQ(boxes, QStringList{QString::fromUtf8(c.box)});
    }
    EXPECT_TRUE(g_sent.empty());
    EXPECT_FALSE(Destroyed());
}

// Recipient netId 1 selects TLEN 1 and its service. flags 2 is the window's sent flag, and size is
// sizeof(zaqMessage) as the window sets it. The window is destroyed at once, but the host hears of
// it only after the posted events are flushed.
TEST_F(SendWindow, ASentMessageIsArchivedAndTheWindowGoesAndTellsItsHostAfterwards)
{
    zaqContactId bob{sizeof(zaqContactId), nullptr, u"bob@tlen.pl", u"TLEN", 1, 0, 0, nullptr};
    Open(&bob);
    Fill(QStringLiteral("bob@tlen.pl"), QStringLiteral("Temat"), QStringLiteral("cześć"));
    Press(IDOK);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].contactId, QStringLiteral("bob@tlen.pl"));
    EXPECT_EQ(g_sent[0].netClass, QStringLiteral("TLEN"));
    EXPECT_EQ(g_sent[0].netId, 1);
    EXPECT_EQ(g_sent[0].subject, QStringLiteral("Temat"));
    EXPECT_EQ(g_sent[0].text, QStringLiteral("cześć"));
    EXPECT_EQ(g_sent[0].flags, 2u);
    EXPECT_EQ(g_sent[0].size, 128u);
    EXPECT_TRUE(boxes.isEmpty());

    const std::vector<ArchiveMessageRow> rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].contactId, QStringLiteral("bob@tlen.pl"));
    EXPECT_EQ(rows[0].flags, 2u);

    EXPECT_TRUE(Destroyed());
    EXPECT_TRUE(host.removed.empty()) << "the host is told only once the window's handler has returned";
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(host.removed, std::vector<CWndMessageSend*>{window.get()});
}

TEST_F(SendWindow, ARefusedOrImpossibleSendKeepsTheWindowAndArchivesNothing)
{
    struct Case
    {
        const char16_t* netClass;
        int32_t netId;
        zaqResult answer;
        size_t calls;
    };
    // GG answers an error; TLEN 2 has no "PFMessageSend" at all.
    const Case cases[] = {{u"GG", 1, 5, 1}, {u"TLEN", 2, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.netId);
        g_sent.clear();
        g_sendResult = c.answer;
        boxes.clear();
        zaqContactId bob{sizeof(zaqContactId), nullptr, u"bob", c.netClass, c.netId, 0, 0, nullptr};
        Open(&bob);
        Fill(QStringLiteral("bob"), QString(), QStringLiteral("cześć"));
        Press(IDOK);
        EXPECT_EQ(g_sent.size(), c.calls);
        EXPECT_EQ(boxes, QStringList{QStringLiteral("Błąd|Wystąpił błąd sieciowy, proszę spróbować później.|!")});
        EXPECT_FALSE(Destroyed());
        EXPECT_EQ(window->Text()->GetText(), QStringLiteral("cześć"));
        EXPECT_TRUE(Rows().empty());
    }
}

// No XMPP account exists, so the combo is empty with no selection. The odd-problem error comes
// before the input checks.
TEST_F(SendWindow, WithNoAccountToChooseNothingCanBeSent)
{
    zaqContactId stranger{sizeof(zaqContactId), nullptr, u"kto", u"XMPP", 1, 0, 0, nullptr};
    Open(&stranger);
    Fill(QStringLiteral("kto"), QString(), QStringLiteral("cześć"));
    Press(IDOK);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Błąd|Wystąpił dziwny problem, nie można kontynować.|x")});
    EXPECT_TRUE(g_sent.empty());
}

// Cancel destroys the window without calling any service. The host removal arrives only with the
// posted events.
TEST_F(SendWindow, CancelDestroysTheWindowWithoutSending)
{
    Open(nullptr);
    Fill(QStringLiteral("bob"), QString(), QStringLiteral("cześć"));
    Press(IDCANCEL);
    EXPECT_TRUE(Destroyed());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(host.removed.size(), 1u);
    EXPECT_TRUE(g_sent.empty());
}

// The send succeeds and closes the window even though its archive write is refused. Exactly one
// user error is logged.
TEST_F(SendWindow, AFailedArchiveWriteIsReportedButTheSentMessageClosesTheWindow)
{
    RefuseMessageRows();
    Open(nullptr);
    Fill(QStringLiteral("bob"), QString(), QStringLiteral("cześć"));
    Press(IDOK);
    EXPECT_EQ(g_sent.size(), 1u);
    EXPECT_TRUE(Destroyed());
    EXPECT_FALSE(log.LinesWithTag(QStringLiteral("ARSQ")).isEmpty());
    EXPECT_EQ(UserErrors().size(), 1);
    EXPECT_TRUE(Rows().empty());
}

} // namespace
