/*
 * Runs a chat conversation against a real archive database in a temporary folder and a real
 * settings store. The protocol services and event hooks are replaced by the free functions here,
 * which record into the Calls of the running test through g_calls. The fixture gives each
 * conversation sources that log the template kind and own account of every formatted line and read
 * the time from a settable clock. Helper methods read the archive's tables over a separate SQLite
 * connection. The cases cover template runs, archiving rules, hook results, sending, typing
 * notices, history preload and removing members by network.
 */
#include "ArchiveDatabase.h"
#include "ChatConversation.h"
#include "RegistryFixture.h"
#include "SettingsStore.h"

#include "zaq/zaqChatWindow.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>
#include <vector>

namespace {

// Gives an empty QString for a null pointer, so missing fields of a message format as empty text.
QString Text(const char16_t* text)
{
    return text != nullptr ? QString::fromUtf16(text) : QString();
}

// What the protocol functions and hooks of a test received.
struct Calls
{
    std::vector<int32_t> sounds;
    std::vector<QString> sent;     // "PFMessageSend" texts with their flags
    std::vector<zaqLParam> typing; // "PFTNSend" lParams
    zaqResult sendResult = 0;
    int beforeDisplay = 0;
    int beforeProcess = 0;
};
// Set in SetUp and cleared in TearDown; the hooks and services dereference it, so they must only
// run inside a test.
Calls* g_calls = nullptr;

int SoundHook(zaqWParam wParam, zaqLParam, void*)
{
    // wParam carries a pointer to the sound event; only its kind is kept, in the order the events
    // arrive.
    g_calls->sounds.push_back(reinterpret_cast<const zaqSoundEvent*>(wParam)->kind);
    return 0;
}
int BeforeDisplayHook(zaqWParam, zaqLParam, void*)
{
    // Returns the result the test chose, so each case picks whether the line is shown and
    // archived.
    return g_calls->beforeDisplay;
}
int BeforeProcessHook(zaqWParam, zaqLParam, void*)
{
    return g_calls->beforeProcess;
}
zaqResult MessageSend(zaqWParam wParam, zaqLParam, void*)
{
    const auto* message = reinterpret_cast<const zaqMessage*>(wParam);
    // Records contact id, text, flags and struct size, so a case checks both what went out and how
    // it was flagged.
    g_calls->sent.push_back(QStringLiteral("%1 %2 %3 %4")
                                .arg(Text(message->contact.contactId), Text(message->text))
                                .arg(message->flags)
                                .arg(message->contact.size));
    return g_calls->sendResult;
}
zaqResult TypingSend(zaqWParam, zaqLParam lParam, void*)
{
    g_calls->typing.push_back(lParam);
    return 0;
}

// Defaults to network TLEN number 1, the only network the fixture's findAccount knows.
CContactRef Member(const QString& contactId, const QString& netClass = QStringLiteral("TLEN"), int32_t netId = 1)
{
    CContactRef contact;
    contact.contactId = contactId;
    contact.netClass = netClass;
    contact.netId = netId;
    return contact;
}

// A message whose strings outlive it.
struct Message
{
    // Every string field points at literals or caller strings that outlive the message;
    // zaqMessageChat is always added to the flags, and the time is fixed at 1000.
    Message(const char16_t* contactId, uint32_t flags, const char16_t* body = u"hej", int32_t netId = 1)
    {
        message.size = sizeof(zaqMessage);
        message.contact.contactId = contactId;
        message.contact.netClass = u"TLEN";
        message.contact.netId = netId;
        message.text = body;
        message.flags = flags | zaqMessageChat;
        message.time = 1000;
    }
    zaqMessage message{};
};

class ChatConversationTest : public RegistryFixture
{
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        // g_calls is set before the hooks are registered, so no hook can see a null pointer.
        g_calls = &calls;
        store = std::make_unique<CSettingsStore>(folder.filePath("zaq.config"));
        g_pSettingsStore = store.get();
        archive.SetProfileName(QStringLiteral("p"));
        archive.Open(ArchiveFile());
        g_pEventManager->HookEvent(ZAQ_EVENT_SOUND, SoundHook);
        g_pEventManager->HookEvent(ZAQ_EVENT_CHAT_BEFORE_DISPLAY, BeforeDisplayHook);
        g_pEventManager->HookEvent(ZAQ_EVENT_CHAT_BEFORE_PROCESS, BeforeProcessHook);
        // Built last, after the settings store and the archive it reaches through its sources are
        // in place.
        conversation = std::make_unique<CChatConversation>(Sources());
    }
    void TearDown() override
    {
        // The conversation goes before the globals it was built with are cleared.
        conversation.reset();
        g_pSettingsStore = nullptr;
        g_calls = nullptr;
        RegistryFixture::TearDown();
    }

    CChatConversation::Sources Sources()
    {
        CChatConversation::Sources sources;
        // Records every kind handed to the formatter. For lines with an own account it also
        // records the pair "id|name", taken from contactId and the text that reserved points to.
        // The returned html encodes kind, text and escape flag, so "<p>1:l1:1</p>" reads as kind
        // 1, text l1, escape 1.
        sources.format = [this](int kind, const zaqMessage& message, const zaqContactId* own, int escape) {
            kinds.push_back(kind);
            if (own != nullptr)
                owners.push_back(Text(own->contactId) + u'|' + Text(reinterpret_cast<const char16_t*>(own->reserved)));
            return QStringLiteral("<p>%1:%2:%3</p>").arg(kind).arg(Text(message.text)).arg(escape);
        };
        sources.findAccount = [](const QString& netClass,
                                 int32_t netId) -> std::optional<CChatConversation::OwnAccount> {
            // Only TLEN number 1 has an own account; any other network gets none.
            if (netClass != u"TLEN" || netId != 1)
                return std::nullopt;
            return CChatConversation::OwnAccount{QStringLiteral("ja@x"), QStringLiteral("Ja")};
        };
        // Captures the fixture, so changing clock inside a test moves the conversation's time.
        sources.now = [this] { return clock; };
        sources.archive = [this] { return &archive; };
        return sources;
    }

    QString ArchiveFile() const { return folder.filePath("database.sq3"); }

    // Opens its own connection to the archive file, so it sees only what the archive has written;
    // returns -1 when the query yields no row.
    int64_t RawInt(const char* sql) const
    {
        sqlite3* handle = nullptr;
        EXPECT_EQ(sqlite3_open(ArchiveFile().toUtf8().constData(), &handle), SQLITE_OK);
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(handle);
        const int64_t value = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
        sqlite3_finalize(statement);
        sqlite3_close(handle);
        return value;
    }
    void RawExecute(const char* sql) const
    {
        sqlite3* handle = nullptr;
        ASSERT_EQ(sqlite3_open(ArchiveFile().toUtf8().constData(), &handle), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(handle, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(handle);
        sqlite3_close(handle);
    }
    int64_t Rows() const { return RawInt("select count(*) from zaq_chat_data"); }

    void Show(const char16_t* contactId, uint32_t flags, const char16_t* body = u"hej")
    {
        Message line(contactId, flags, body);
        conversation->DisplayMessage(line.message, false);
    }
    void RegisterProtocol()
    {
        // Services named after network TLEN number 1; without them Send finds no protocol to call.
        g_pFunctionManager->AddService(u"TLEN/1/PFMessageSend", MessageSend);
        g_pFunctionManager->AddService(u"TLEN/1/PFTNSend", TypingSend);
    }

    RecordingLogView log;
    QTemporaryDir folder;
    std::unique_ptr<CSettingsStore> store;
    CArchiveDatabase archive;
    Calls calls;
    std::vector<int> kinds;
    std::vector<QString> owners;
    int64_t clock = 5000;
    std::unique_ptr<CChatConversation> conversation;
};

constexpr uint32_t kIn = zaqMessageReceived;
constexpr uint32_t kOut = zaqMessageSent;

TEST_F(ChatConversationTest, RunsOfLinesPickFullOrContinuedTemplates)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char16_t*, uint32_t>> lines;
        std::vector<int> kinds;
    };
    // In these cases the first received line of a run gets kind 1 and the first sent line kind 2;
    // repeats by the same sender get 3 and 4. So received, received, sent, received gives 1, 3, 2,
    // 1: the sent line breaks the run and the last received line starts a new one. A warning line
    // or another sender also breaks a run, and a line flagged both received and sent counts as
    // received.
    const Case cases[] = {
        {"received, received, sent, received", {{u"a", kIn}, {u"a", kIn}, {u"a", kOut}, {u"a", kIn}}, {1, 3, 2, 1}},
        {"two sent", {{u"a", kOut}, {u"a", kOut}}, {2, 4}},
        {"status line between", {{u"a", kIn}, {u"a", zaqMessageWarning}, {u"a", kIn}}, {1, 5, 1}},
        {"another sender", {{u"a", kIn}, {u"b", kIn}, {u"b", kIn}}, {1, 1, 3}},
        {"received wins over sent", {{u"a", kIn | kOut}, {u"a", kIn}}, {1, 3}},
        {"error and info lines", {{u"a", zaqMessageError}, {u"a", zaqMessageInfo}}, {6, 7}},
    };
    for (const Case& test : cases) {
        // A fresh conversation for each case, so no run carries over from the previous case.
        conversation = std::make_unique<CChatConversation>(Sources());
        conversation->AddMember(Member(QStringLiteral("a")), nullptr);
        conversation->SelectMember(Member(QStringLiteral("a")));
        kinds.clear();
        for (const auto& [contactId, flags] : test.lines)
            Show(contactId, flags);
        EXPECT_EQ(kinds, test.kinds) << test.name;
    }
}

TEST_F(ChatConversationTest, ReceivedAndSentLinesAreArchivedStatusLinesAreNot)
{
    conversation->AddMember(Member(QStringLiteral("a")), nullptr);
    Show(u"a", kIn);
    Show(u"a", kOut);
    Show(u"a", zaqMessageWarning);
    Show(u"a", zaqMessageQuiet | kIn);
    // Only the received and sent lines are archived; the warning line and the quiet received line
    // are not.
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(RawInt("select count(*) from zaq_chat_index"), 1) << "one conversation for the tab";
    // The four lines raise three sound events, in this order.
    EXPECT_EQ(calls.sounds, (std::vector<int32_t>{8, 11, 8}));
    // Exactly one of the four formatted lines carries an own account.
    EXPECT_EQ(owners, std::vector<QString>{u"ja@x|Ja"_qs});

    // With archiving turned off in the settings, a received line adds no row.
    store->SetInt(QStringLiteral("Main/DisableArch"), 1);
    Show(u"a", kIn);
    EXPECT_EQ(Rows(), 2);
}

TEST_F(ChatConversationTest, BeforeDisplayResultDecidesShowingAndArchiving)
{
    struct Case
    {
        int result;
        bool shown;
        int64_t rows;
    };
    // The hook result acts as two bits: 1 stops archiving and 2 stops showing, so 3 stops both.
    const Case cases[] = {{0, true, 1}, {1, true, 0}, {2, false, 1}, {3, false, 0}};
    for (const Case& test : cases) {
        // Rows from earlier cases are deleted, so each case counts only its own line.
        RawExecute("delete from zaq_chat_data");
        calls.beforeDisplay = test.result;
        Message line(u"a", kIn);
        const CChatConversation::Display display = conversation->DisplayMessage(line.message, false);
        EXPECT_EQ(display.html.has_value(), test.shown) << test.result;
        EXPECT_EQ(Rows(), test.rows) << test.result;
    }
}

TEST_F(ChatConversationTest, InfoLineOfAnotherMemberShowsOnlyForAnyMember)
{
    conversation->AddMember(Member(QStringLiteral("a")), nullptr);
    conversation->AddMember(Member(QStringLiteral("b")), nullptr);
    conversation->SelectMember(Member(QStringLiteral("a")));
    Message fromB(u"b", zaqMessageInfo);
    // With a selected, an info line from member b is dropped without a sound; the any-member flag
    // lets it through with the info sound.
    EXPECT_FALSE(conversation->DisplayMessage(fromB.message, false).html);
    EXPECT_TRUE(calls.sounds.empty());
    fromB.message.flags |= zaqMessageAnyMember;
    EXPECT_TRUE(conversation->DisplayMessage(fromB.message, false).html);
    EXPECT_EQ(calls.sounds, std::vector<int32_t>{CChatConversation::kSoundInfo});
}

TEST_F(ChatConversationTest, ReceivedLineSelectsItsMemberAndClearsPeerTyping)
{
    conversation->AddMember(Member(QStringLiteral("a")), nullptr);
    // The member is added as "B" while the line comes from "b". The line still selects that member
    // (index 1), so ids match regardless of case.
    conversation->AddMember(Member(QStringLiteral("B")), nullptr);
    conversation->SelectMember(Member(QStringLiteral("a")));
    conversation->SetPeerTyping(true);
    Message fromB(u"b", kIn);
    const CChatConversation::Display display = conversation->DisplayMessage(fromB.message, false);
    EXPECT_TRUE(display.selectionChanged);
    EXPECT_TRUE(display.peerTypingCleared);
    EXPECT_FALSE(conversation->PeerTyping());
    EXPECT_EQ(conversation->SelectedIndex(), 1);
}

TEST_F(ChatConversationTest, SentLineOfAnUnknownAccountShowsAFullLineWithoutNames)
{
    conversation->AddMember(Member(QStringLiteral("a")), nullptr);
    // Network 2 has no own account. Both lines get kind 2 with no continuation, and the owner
    // formats as "|" (empty id and name), yet both lines are archived.
    Message first(u"a", kOut, u"x", 2);
    Message second(u"a", kOut, u"y", 2);
    conversation->DisplayMessage(first.message, false);
    conversation->DisplayMessage(second.message, false);
    EXPECT_EQ(kinds, (std::vector<int>{2, 2}));
    EXPECT_EQ(owners, (std::vector<QString>{u"|"_qs, u"|"_qs}));
    EXPECT_EQ(Rows(), 2);
}

TEST_F(ChatConversationTest, ClearingStartsANewArchiveConversation)
{
    conversation->AddMember(Member(QStringLiteral("a")), nullptr);
    Show(u"a", kIn);
    const int32_t first = conversation->ArchiveConversationId();
    EXPECT_GE(first, 0);
    // Clearing drops the archive conversation id to -1; the next line starts a new template run
    // and a second index row.
    conversation->Clear();
    EXPECT_EQ(conversation->ArchiveConversationId(), -1);
    kinds.clear();
    Show(u"a", kIn);
    EXPECT_EQ(kinds, std::vector<int>{1}) << "the cleared view starts a new run";
    EXPECT_NE(conversation->ArchiveConversationId(), first);
    EXPECT_EQ(RawInt("select count(*) from zaq_chat_index"), 2);
}

TEST_F(ChatConversationTest, LastActivityFollowsArchivedLinesOnTheClock)
{
    // Starts at the clock value at construction, 5000. A warning line leaves it there; only an
    // archived line moves it to the current clock.
    EXPECT_EQ(conversation->LastActivity(), 5000);
    conversation->AddMember(Member(QStringLiteral("a")), nullptr);
    clock = 9000;
    Show(u"a", zaqMessageWarning);
    EXPECT_EQ(conversation->LastActivity(), 5000);
    Show(u"a", kIn);
    EXPECT_EQ(conversation->LastActivity(), 9000);
}

TEST_F(ChatConversationTest, FailedArchiveWriteIsReportedAndTheNextLineArchives)
{
    conversation->AddMember(Member(QStringLiteral("a")), nullptr);
    // The trigger refuses exactly the row whose text is boom, so this write fails inside the
    // archive while other rows go through.
    RawExecute("CREATE TRIGGER refuse BEFORE INSERT ON zaq_chat_data WHEN NEW.entry_text = 'boom' "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    Message failing(u"a", kIn, u"boom");
    const CChatConversation::Display display = conversation->DisplayMessage(failing.message, false);
    EXPECT_TRUE(display.html) << "the line stays shown";
    EXPECT_EQ(Rows(), 0);
    // Neither the line nor its conversation row stays, so the failed write leaves no index row
    // without lines.
    EXPECT_EQ(RawInt("select count(*) from zaq_chat_index"), 0) << "the bracket rolled the conversation back";
    EXPECT_TRUE(log.LinesWithTag(QStringLiteral("ARSQ")).join(u'\n').contains(u"refused"));
    bool toldUser = false;
    // The failure must also reach a log line at level -2 naming the error.
    for (const LogLine& line : log.lines)
        toldUser = toldUser || (line.level == -2 && line.text.contains(u"refused"));
    EXPECT_TRUE(toldUser);

    Show(u"a", kIn, u"dalej");
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(RawInt("select count(*) from zaq_chat_index"), 1);
    // The next line gets a fresh index row, and its data row joins to it.
    EXPECT_EQ(RawInt("select count(*) from zaq_chat_data d join zaq_chat_index i on d.index_id = i.index_id"), 1)
        << "the line belongs to a conversation that exists";
}

TEST_F(ChatConversationTest, PreloadShowsTheLastConversationOldestFirstThenTheBanner)
{
    int32_t id = -1;
    const std::u16string contactId = u"ala", netClass = u"TLEN";
    // Three lines an hour old go into one archive conversation; preload then asks for up to five.
    for (const char16_t* text : {u"l1", u"l2", u"l3"}) {
        Message line(contactId.c_str(), kIn, text);
        line.message.time = QDateTime::currentSecsSinceEpoch() - 3600;
        archive.WriteChatLine(id, line.message);
    }
    store->SetInt(QStringLiteral("Chat/PreloadCount"), 5);
    conversation->AddMember(Member(QStringLiteral("ala")), nullptr);
    conversation->SelectMember(Member(QStringLiteral("ala")));
    const std::vector<CChatConversation::Display> shown = conversation->PreloadHistory();
    std::vector<QString> html;
    for (const auto& display : shown)
        html.push_back(display.html.value_or(QString()));
    ASSERT_EQ(html.size(), 4u);
    // Shown oldest first: l1 starts a run with kind 1 and l2 and l3 continue it with kind 3, all
    // with escape 1. The banner follows as kind 7 with escape 0.
    EXPECT_EQ(html[0], u"<p>1:l1:1</p>");
    EXPECT_EQ(html[1], u"<p>3:l2:1</p>");
    EXPECT_EQ(html[2], u"<p>3:l3:1</p>");
    EXPECT_EQ(html[3], QStringLiteral("<p>7:%1:0</p>").arg(CChatConversation::kPreloadBanner));
    EXPECT_EQ(Rows(), 3) << "preloaded lines are not archived again";
    // Preloading neither rewrites the lines nor opens an archive conversation.
    EXPECT_EQ(conversation->ArchiveConversationId(), -1);
}

TEST_F(ChatConversationTest, PreloadBannerIsLeftOutForAnotherSelectedMember)
{
    int32_t id = -1;
    Message line(u"ala", kIn, u"l1");
    line.message.time = QDateTime::currentSecsSinceEpoch() - 60;
    archive.WriteChatLine(id, line.message);
    store->SetInt(QStringLiteral("Chat/PreloadCount"), 5);
    conversation->AddMember(Member(QStringLiteral("ala")), nullptr);
    conversation->AddMember(Member(QStringLiteral("ola")), nullptr);
    // With no member selected, preload still yields the line and its banner.
    const auto shown = conversation->PreloadHistory();
    ASSERT_EQ(shown.size(), 2u);
    conversation->SelectMember(Member(QStringLiteral("ola")));
    // Once ola is selected, an html info line from ala passed with true as the second argument is
    // not shown.
    EXPECT_FALSE(
        conversation->DisplayMessage(Message(u"ala", zaqMessageInfo | zaqMessageHtml, u"banner").message, true).html);
}

TEST_F(ChatConversationTest, ApostropheInAContactIdPreloadsOnlyItsOwnLines)
{
    const int64_t recent = QDateTime::currentSecsSinceEpoch() - 60;
    int32_t other = -1, own = -1;
    Message foreign(u"bob", kIn, u"cudza");
    // bob's line is newer, so a match that ignored the contact would pick it first.
    foreign.message.time = recent + 10;
    archive.WriteChatLine(other, foreign.message);
    Message mine(u"o'brien", kIn, u"moja");
    mine.message.time = recent;
    archive.WriteChatLine(own, mine.message);

    store->SetInt(QStringLiteral("Chat/PreloadCount"), 5);
    // The second id holds quotes and a condition; it must match as a plain value and find no
    // lines.
    for (const QString& contactId : {QStringLiteral("o'brien"), QStringLiteral("x' OR '1'='1")}) {
        conversation = std::make_unique<CChatConversation>(Sources());
        conversation->AddMember(Member(contactId), nullptr);
        std::vector<QString> texts;
        for (const auto& display : conversation->PreloadHistory())
            texts.push_back(display.html.value_or(QString()));
        if (contactId == u"o'brien") {
            ASSERT_EQ(texts.size(), 2u) << "its line and the banner";
            EXPECT_EQ(texts[0], u"<p>1:moja:1</p>");
        } else {
            EXPECT_TRUE(texts.empty()) << "a quoted condition matches nobody else's lines";
        }
    }
}

TEST_F(ChatConversationTest, SendResultDecidesRowAndInput)
{
    RegisterProtocol();
    conversation->AddMember(Member(QStringLiteral("a")), nullptr);
    conversation->SelectMember(Member(QStringLiteral("a")));
    struct Case
    {
        zaqResult protocol;
        int hook;
        CChatConversation::SendResult result;
        int64_t rows;
    };
    // Protocol result 1 refuses the send and hook result 1 consumes it; only Sent archives a row
    // and fills shown.
    const Case cases[] = {
        {0, 0, CChatConversation::SendResult::Sent, 1},
        {1, 0, CChatConversation::SendResult::Refused, 0},
        {0, 1, CChatConversation::SendResult::Consumed, 0},
    };
    for (const Case& test : cases) {
        RawExecute("delete from zaq_chat_data");
        calls.sendResult = test.protocol;
        calls.beforeProcess = test.hook;
        CChatConversation::Display shown;
        EXPECT_EQ(conversation->Send(QStringLiteral("odp"), &shown), test.result) << test.protocol;
        EXPECT_EQ(Rows(), test.rows) << test.protocol;
        EXPECT_EQ(shown.html.has_value(), test.result == CChatConversation::SendResult::Sent);
    }
    // Three cases give only two protocol calls, because a consumed send never reaches the
    // protocol. Each call carries contact a, text odp, flags 6 and struct size 56.
    EXPECT_EQ(calls.sent, (std::vector<QString>{u"a odp 6 56"_qs, u"a odp 6 56"_qs}));
    EXPECT_EQ(RawInt("select count(*) from zaq_chat_data"), 0);
    calls.sendResult = 0;
    calls.beforeProcess = 0;
    conversation->Send(QStringLiteral("odp"), nullptr);
    // The archived row keeps the flags that went to the protocol.
    EXPECT_EQ(RawInt("select entry_flags from zaq_chat_data"), 6);
    // Empty text sends nothing.
    EXPECT_EQ(conversation->Send(QString(), nullptr), CChatConversation::SendResult::Nothing);
}

TEST_F(ChatConversationTest, SendingWithoutProtocolOrMemberKeepsTheText)
{
    conversation->AddMember(Member(QStringLiteral("a")), nullptr);
    // With no member selected nothing is sent; with a member but no registered protocol the send
    // is refused and nothing is archived.
    EXPECT_EQ(conversation->Send(QStringLiteral("x"), nullptr), CChatConversation::SendResult::Nothing);
    conversation->SelectMember(Member(QStringLiteral("a")));
    EXPECT_EQ(conversation->Send(QStringLiteral("x"), nullptr), CChatConversation::SendResult::Refused);
    EXPECT_EQ(Rows(), 0);
}

TEST_F(ChatConversationTest, TypingNoticesGoOutOnceAndStopAfterTheTimeoutUnlessSent)
{
    RegisterProtocol();
    conversation->AddMember(Member(QStringLiteral("a")), nullptr);
    conversation->SelectMember(Member(QStringLiteral("a")));
    // true gives no notice; the first false sends lParam 1 and the next false sends none. The
    // first timeout then sends 0 and the second sends nothing.
    EXPECT_FALSE(conversation->OnInputKeyReleased(true));
    EXPECT_TRUE(conversation->OnInputKeyReleased(false));
    EXPECT_FALSE(conversation->OnInputKeyReleased(false));
    conversation->OnTypingTimeout();
    conversation->OnTypingTimeout();
    EXPECT_EQ(calls.typing, (std::vector<zaqLParam>{1, 0}));

    calls.typing.clear();
    EXPECT_TRUE(conversation->OnInputKeyReleased(false));
    // Sending clears the own typing state, so the later timeout sends no 0.
    conversation->Send(QStringLiteral("x"), nullptr);
    EXPECT_FALSE(conversation->OwnTyping());
    conversation->OnTypingTimeout();
    EXPECT_EQ(calls.typing, std::vector<zaqLParam>{1}) << "sending withdraws the typing state without a notice";
}

TEST_F(ChatConversationTest, MembersOfARemovedNetworkLeave)
{
    conversation->AddMember(Member(QStringLiteral("a"), QStringLiteral("TLEN"), 1), nullptr);
    conversation->AddMember(Member(QStringLiteral("b"), QStringLiteral("GG"), 1), nullptr);
    conversation->AddMember(Member(QStringLiteral("c"), QStringLiteral("TLEN"), 2), nullptr);
    conversation->SelectMember(Member(QStringLiteral("b"), QStringLiteral("GG")));
    // Returns the members left. Removing TLEN 1 leaves b and c (2); "tlen" matches nothing (still
    // 2); GG 1 leaves 1; TLEN 2 leaves 0. The selected member b survives the first removal.
    EXPECT_EQ(conversation->RemoveNetworkMembers(QStringLiteral("TLEN"), 1), 2);
    EXPECT_EQ(conversation->SelectedMember()->contact.contactId, u"b");
    EXPECT_EQ(conversation->RemoveNetworkMembers(QStringLiteral("tlen"), 2), 2) << "the net class matches with case";
    EXPECT_EQ(conversation->RemoveNetworkMembers(QStringLiteral("GG"), 1), 1);
    EXPECT_EQ(conversation->RemoveNetworkMembers(QStringLiteral("TLEN"), 2), 0);
}

} // namespace
