// Two accounts (two copies of corvet.plug) in the running program talking through our own Tlen server: presences
// with Polish descriptions, chat and normal messages both ways, typing notices and alerts, a message kept for an
// account that is offline, the roster cache that fills the contact list before any connection, and a profile that
// nobody else may read while they run.
#include "CorvetHostFixture.h"

#include "AvatarHttpServer.h"
#include "EventManager.h"
#include "FileModes.h"
#include "FileTransferServices.h"
#include "TreeNode.h"

#include "zaq/zaqMessage.h"
#include "zaq/zaqTransfer.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

// A protocol event as the other plug-ins see it through "ZAQ/OnProtocolEvent".
struct SeenEvent
{
    // The account that received the event.
    int32_t netId;
    int32_t type;
    int32_t phase;
    QString contactId;
    // Filled only for contact-status events; 0 for every other kind.
    int32_t status;
    // The presence description, or the message text.
    QString text;
    QString subject;
    // The resource name from the presence or message contact; empty when the record has none.
    QString resource;
    uint32_t flags;
    // The message time as carried in the record; a later test compares it with std::time.
    int64_t time;
    // The raw lParam, kept for every kind of event. For a typing notice it is the value the sender
    // passed (1 in the test).
    zaqLParam data;
};

// Filled by RecordProtocolEvent and cleared in SetUp. A pointer returned by WaitForEvent is used
// only until the next event is recorded.
std::vector<SeenEvent> g_seen;

// A null pointer gives an empty QString.
QString Text(const char16_t* text)
{
    return text != nullptr ? QString::fromUtf16(text) : QString();
}

// Records presences, messages and typing notices; incoming messages are vetoed in phase 1 as an ignore plug-in
// would, so that no conversation window opens in this test.
int32_t RecordProtocolEvent(zaqWParam wParam, zaqLParam lParam, void*)
{
    const auto* event = reinterpret_cast<const zaqProtocolEvent*>(wParam);
    // The contact id, status and texts start out empty; data keeps lParam for every event kind.
    SeenEvent seen{event->netId, event->type, event->phase, {}, 0, {}, {}, {}, 0, 0, lParam};
    if (event->contact != nullptr)
        seen.contactId = Text(event->contact->contactId);
    if (event->type == zaqEventContactStatus) {
        const auto* presence = reinterpret_cast<const zaqPresence*>(lParam);
        seen.status = presence->status;
        seen.text = Text(presence->description);
        seen.resource = presence->resource != nullptr ? Text(presence->resource->name) : QString();
    } else if (event->type == zaqEventMessageIn || event->type == zaqEventMessageOut) {
        const auto* message = reinterpret_cast<const zaqMessage*>(lParam);
        // For messages, the contact id is taken from the message record and replaces the one from
        // the event.
        seen.contactId = Text(message->contact.contactId);
        seen.text = Text(message->text);
        seen.subject = Text(message->subject);
        seen.resource = message->contact.resource != nullptr ? Text(message->contact.resource->name) : QString();
        seen.flags = message->flags;
        seen.time = message->time;
    } else if (event->type != zaqEventPeerTyping) {
        return 0;
    }
    g_seen.push_back(seen);
    // Returning 1 in the Before phase vetoes an incoming message; every other event is let
    // through.
    return event->type == zaqEventMessageIn && event->phase == zaqPhaseBefore ? 1 : 0;
}

class CorvetTalkTest : public CorvetHostTest
{
protected:
    void SetUp() override
    {
        CorvetHostTest::SetUp();
        g_seen.clear();
        QString error;
        // Two server accounts, each with the other in its roster, with Polish display names and
        // groups.
        ASSERT_TRUE(accounts.Parse("<accounts><account user='alice' password='tajne'>"
                                   "<item jid='bob@tlen.pl' name='Bob Nowak' group='Znajomi'/></account>"
                                   "<account user='bob' password='haslo'>"
                                   "<item jid='alice@tlen.pl' name='Alicja Żółw' group='Rodzina'/></account>"
                                   "</accounts>",
                                   &error))
            << error.toStdString();
        // Two copies of the plug-in under different file names, each logging into its own account.
        // NetIdOf(0) and NetIdOf(1) follow this order of registration.
        AddPlugin(QStringLiteral("corvet.plug"), QStringLiteral("alice@tlen.pl"), QStringLiteral("tajne"));
        AddPlugin(QStringLiteral("corvet_work.plug"), QStringLiteral("bob@tlen.pl"), QStringLiteral("haslo"));
    }
    void StartWithHook()
    {
        Start();
        // The hook is in place before either account logs in.
        g_pEventManager->HookEvent(ZAQ_EVENT_PROTOCOL_EVENT, RecordProtocolEvent);
        alice = NetIdOf(0);
        bob = NetIdOf(1);
    }

    static void SetStatusWith(int32_t netId, int32_t status, const char16_t* description)
    {
        zaqPresence presence{};
        presence.size = sizeof(zaqPresence);
        presence.status = status;
        presence.description = description;
        // The same service as the fixture's SetStatus, but with a description.
        const std::u16string service = QStringLiteral("TLEN/%1/PFStatusSet").arg(netId).toStdU16String();
        g_pFunctionManager->CallService(service.c_str(), reinterpret_cast<zaqWParam>(&presence), 0);
    }
    static zaqResult Call(int32_t netId, const char* function, zaqWParam wParam, zaqLParam lParam = 0)
    {
        const std::u16string service =
            QStringLiteral("TLEN/%1/%2").arg(netId).arg(QLatin1String(function)).toStdU16String();
        return g_pFunctionManager->CallService(service.c_str(), wParam, lParam);
    }
    static zaqResult SendMessage(int32_t netId, const char16_t* to, const char16_t* text, const char16_t* subject,
                                 uint32_t flags)
    {
        // The record is zeroed, so every field not set below is null or 0.
        zaqMessage message{};
        message.size = sizeof(zaqMessage);
        message.contact.contactId = to;
        message.contact.netClass = u"TLEN";
        message.contact.netId = netId;
        message.text = text;
        message.subject = subject;
        message.flags = flags;
        return Call(netId, "PFMessageSend", reinterpret_cast<zaqWParam>(&message));
    }
    // The first recorded event that matches, waiting for it.
    static const SeenEvent* WaitForEvent(const std::function<bool(const SeenEvent&)>& match)
    {
        // Each poll scans g_seen from the start, so the earliest match is returned, even one
        // recorded before this call.
        const SeenEvent* found = nullptr;
        const bool seen = QTest::qWaitFor(
            [&] {
                for (const SeenEvent& seen : g_seen)
                    if (match(seen)) {
                        found = &seen;
                        return true;
                    }
                return false;
            },
            kWaitMs);
        // Returns null if nothing matches before kWaitMs runs out.
        return seen ? found : nullptr;
    }
    // Both accounts go online with status 1. The wait covers each account's roster line in the
    // server journal and then both protocol entries reporting status 1.
    void LogInBoth()
    {
        SetStatus(alice, 1);
        SetStatus(bob, 1);
        ASSERT_TRUE(WaitForJournal(QStringLiteral(" roster alice 1")));
        ASSERT_TRUE(WaitForJournal(QStringLiteral(" roster bob 1")));
        ASSERT_TRUE(QTest::qWaitFor([] { return StatusOf(0) == 1 && StatusOf(1) == 1; }, kWaitMs));
    }

    static int PluginIndex(const QString& fileName)
    {
        // Returns -1 if no loaded plug-in has that file name.
        for (int index = 0; index < g_pPluginManager->Count(); ++index)
            if (g_pPluginManager->GetPlugin(index).fileName == fileName)
                return index;
        return -1;
    }

    // A small PNG picture, and where alice's avatar cache keeps it.
    static QByteArray Picture()
    {
        // A 16×16 image of one solid colour, encoded as PNG in memory.
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(QColor(0, 90, 40));
        QByteArray picture;
        QBuffer buffer(&picture);
        EXPECT_TRUE(buffer.open(QIODevice::WriteOnly));
        EXPECT_TRUE(image.save(&buffer, "PNG"));
        return picture;
    }
    QString CachedAvatar(const QByteArray& picture) const
    {
        // The cache file name is "L" followed by the hex MD5 of the picture bytes, under the
        // profile's .cache/.tlenAvatar folder.
        return profile + QStringLiteral(".cache/.tlenAvatar/L") +
               QString::fromLatin1(QCryptographicHash::hash(picture, QCryptographicHash::Md5).toHex());
    }

    int32_t alice = 0;
    int32_t bob = 0;
};

TEST_F(CorvetTalkTest, PresencesMessagesTypingAndAlertsBetweenTwoAccounts)
{
    StartWithHook();
    LogInBoth();
    // bob sets status 4 with a description in Polish letters; alice must see it as bob's presence
    // in the After phase.
    SetStatusWith(bob, 4, u"Zaraz wracam, żółw");
    const SeenEvent* away = WaitForEvent([this](const SeenEvent& seen) {
        return seen.netId == alice && seen.type == zaqEventContactStatus && seen.phase == zaqPhaseAfter &&
               seen.status == 4;
    });
    ASSERT_NE(away, nullptr) << journal.join(u'\n').toStdString();
    EXPECT_EQ(away->contactId, QStringLiteral("bob@tlen.pl"));
    EXPECT_EQ(away->text, QStringLiteral("Zaraz wracam, żółw"));
    EXPECT_EQ(away->resource, QStringLiteral("Tlen"));

    // The Polish letters and "<&>" check both text encoding and markup escaping on the way through
    // the server.
    EXPECT_EQ(
        SendMessage(alice, u"bob@tlen.pl", u"Cześć! Zażółć gęślą jaźń <&>", nullptr, zaqMessageChat | zaqMessageSent),
        0);
    const SeenEvent* chat =
        WaitForEvent([this](const SeenEvent& seen) { return seen.netId == bob && seen.type == zaqEventMessageIn; });
    ASSERT_NE(chat, nullptr) << journal.join(u'\n').toStdString();
    EXPECT_EQ(chat->contactId, QStringLiteral("alice@tlen.pl"));
    EXPECT_EQ(chat->text, QStringLiteral("Cześć! Zażółć gęślą jaźń <&>"));
    // The received flags are compared as an exact value.
    EXPECT_EQ(chat->flags, 0x5u);
    EXPECT_EQ(chat->resource, QStringLiteral("Tlen"));

    // Without the chat flag this is a normal message, and it carries a subject.
    EXPECT_EQ(SendMessage(bob, u"alice@tlen.pl", u"Treść listu", u"Temat: łódź", zaqMessageSent), 0);
    const SeenEvent* letter =
        WaitForEvent([this](const SeenEvent& seen) { return seen.netId == alice && seen.type == zaqEventMessageIn; });
    ASSERT_NE(letter, nullptr);
    EXPECT_EQ(letter->text, QStringLiteral("Treść listu"));
    EXPECT_EQ(letter->subject, QStringLiteral("Temat: łódź"));
    EXPECT_EQ(letter->flags, 0x1u);

    zaqContactId bobContact{sizeof(zaqContactId), nullptr, u"bob@tlen.pl", u"TLEN", alice, 0, 0, nullptr};
    // An lParam of 1 turns typing on; bob's event carries this value as data.
    EXPECT_EQ(Call(alice, "PFTNSend", reinterpret_cast<zaqWParam>(&bobContact), 1), 0);
    const SeenEvent* typing =
        WaitForEvent([this](const SeenEvent& seen) { return seen.netId == bob && seen.type == zaqEventPeerTyping; });
    ASSERT_NE(typing, nullptr);
    EXPECT_EQ(typing->contactId, QStringLiteral("alice@tlen.pl"));
    EXPECT_EQ(typing->data, 1);

    EXPECT_EQ(Call(alice, "PFAlertSend", reinterpret_cast<zaqWParam>(&bobContact)), 0);
    const SeenEvent* alert = WaitForEvent([this](const SeenEvent& seen) {
        // The alert is told apart from other incoming messages by its flag value.
        return seen.netId == bob && seen.type == zaqEventMessageIn && seen.flags == 0x484u;
    });
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->phase, zaqPhaseAfter) << "an alert has no phase 1";

    // bob goes to status 7, and alice must see the change.
    SetStatus(bob, 7);
    EXPECT_NE(WaitForEvent([this](const SeenEvent& seen) {
                  return seen.netId == alice && seen.type == zaqEventContactStatus && seen.status == 7;
              }),
              nullptr);
}

TEST_F(CorvetTalkTest, AMessageForAnOfflineAccountArrivesAtItsLoginWithItsTime)
{
    StartWithHook();
    SetStatus(alice, 1);
    ASSERT_TRUE(WaitForJournal(QStringLiteral(" roster alice 1")));
    // The clock is read just before sending. The kept message must carry this time within one
    // second either way.
    const int64_t sent = std::time(nullptr);
    EXPECT_EQ(SendMessage(alice, u"bob@tlen.pl", u"Jesteś?", nullptr, zaqMessageChat | zaqMessageSent), 0);
    // The server keeps the message because bob is still offline.
    ASSERT_TRUE(WaitForJournal(QStringLiteral("kept bob")));
    // More than two seconds pass before bob logs in, so an arrival time would fall outside the
    // one-second margin checked below.
    QTest::qWait(2100);

    SetStatus(bob, 1);
    ASSERT_TRUE(WaitForJournal(QStringLiteral(" delivered bob 1")));
    const SeenEvent* kept =
        WaitForEvent([this](const SeenEvent& seen) { return seen.netId == bob && seen.type == zaqEventMessageIn; });
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->text, QStringLiteral("Jesteś?"));
    EXPECT_GE(kept->time, sent - 1);
    EXPECT_LE(kept->time, sent + 1) << "the time it was sent, not the time it arrived";
}

// An avatar that bob uploaded in an earlier session reaches alice's list when both log in.
TEST_F(CorvetTalkTest, AnAvatarFromAnEarlierSessionReachesTheListAtLogin)
{
    const QByteArray picture = Picture();
    StartWithHook();
    // Set on the server before login, as an upload made in an earlier session would be.
    server->Avatars().SetAvatar(QStringLiteral("bob"), picture);
    LogInBoth();

    const QString cached = CachedAvatar(picture);
    zaqContactId contact{sizeof(zaqContactId), nullptr, u"bob@tlen.pl", u"TLEN", alice, 0, 0, nullptr};
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Looks bob up in the contact list as alice's contact; the wait succeeds once that
            // item points at the cached file.
            const auto* item = reinterpret_cast<const CTreeNode*>(
                g_pFunctionManager->CallService(ZAQ_SERVICE_CTL_FND_CONTACT, reinterpret_cast<zaqWParam>(&contact), 0));
            return item != nullptr && item->avatarPath == cached;
        },
        kWaitMs))
        << journal.join(u'\n').toStdString();
}

// Under the usual umask, what the running program and both copies of the plug-in have made in the profile by the time
// the accounts are logged in (the roster caches, the avatar cache, the settings, the archive) is the owner's only.
TEST_F(CorvetTalkTest, NothingInTheProfileIsOpenToOthersWhileTheAccountsRun)
{
    // Under the usual umask, a file created without an explicit mode would have group or other
    // bits set.
    const UsualUmask usual;
    const QByteArray picture = Picture();
    StartWithHook();
    server->Avatars().SetAvatar(QStringLiteral("bob"), picture);
    LogInBoth();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(CachedAvatar(picture)); }, kWaitMs))
        << "bob's avatar was not cached";

    QStringList open;
    // Walks every entry under the profile, including hidden entries and subdirectories.
    QDirIterator entries(profile, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        // 077 keeps only the group and other bits. Each entry that has any is listed as its octal
        // mode and its path relative to the profile, for example "0644 corvet.roster".
        if ((ModeOf(path) & 077) != 0)
            open << QStringLiteral("%1 %2").arg(ModeOf(path), 4, 8, QLatin1Char('0')).arg(path.mid(profile.size()));
    }
    // These entries must exist, so the scan cannot pass by finding nothing.
    for (const char* made : {"corvet.roster", "corvet_work.roster", ".cache/.tlenAvatar"})
        EXPECT_TRUE(QFileInfo::exists(profile + QLatin1String(made))) << made;
    EXPECT_TRUE(open.isEmpty()) << open.join(u'\n').toStdString();
}

TEST_F(CorvetTalkTest, TheRosterCacheFillsTheListBeforeAnyConnection)
{
    StartWithHook();
    SetStatus(alice, 1);
    ASSERT_TRUE(WaitForJournal(QStringLiteral(" roster alice 1")));
    // bob appears on alice's list once she is logged in.
    ASSERT_TRUE(QTest::qWaitFor([this] { return HasContact(alice, u"bob@tlen.pl"); }, kWaitMs));
    const int index = PluginIndex(QStringLiteral("corvet.plug"));
    ASSERT_GE(index, 0);
    // Once the plug-in is stopped, its roster cache holds exactly bob's entry.
    g_pPluginManager->StopPlugin(index);
    QFile cache(profile + QStringLiteral("corvet.roster"));
    ASSERT_TRUE(cache.open(QIODevice::ReadOnly));
    EXPECT_EQ(cache.readAll(), QStringLiteral("<roster><element name=\"Bob Nowak\" jid=\"bob@tlen.pl\" auth=\"both\" "
                                              "group=\"Znajomi\"/></roster>")
                                   .toUtf8());
    cache.close();

    // The number of server accept lines before the restart.
    const int accepted = static_cast<int>(journal.filter(QStringLiteral(" accept")).size());
    ASSERT_EQ(g_pPluginManager->StartPlugin(index), 1);
    // The restarted copy registers after the work copy, so it is now the second Tlen entry.
    const int32_t again = NetIdOf(1);
    EXPECT_TRUE(HasContact(again, u"bob@tlen.pl")) << "from the cache, offline";
    // The accept count is unchanged, so the restart made no connection.
    EXPECT_EQ(journal.filter(QStringLiteral(" accept")).size(), accepted) << "no connection was made";
}

} // namespace

// A contact's client sends a file offer and a chat message in one packet, which alice's plug-in reads in one piece: the
// message reaches the program before the offer's question is asked, not once the user has answered it.
TEST_F(CorvetTalkTest, AMessageReadWithAFileOfferComesBeforeItsQuestion)
{
    StartWithHook();
    SetStatus(alice, 1);
    ASSERT_TRUE(WaitForJournal(QStringLiteral(" roster alice 1")));
    // Shared so that the copy captured by the question callback and this test use the same list.
    auto messagesAtQuestions = std::make_shared<QStringList>();
    // Each time the question is asked, this records the incoming Before-phase message texts seen
    // so far, joined with '|', and answers no.
    SetFolderQuestion([messagesAtQuestions](const QString&, QString&) {
        QStringList messages;
        for (const SeenEvent& seen : g_seen)
            if (seen.type == zaqEventMessageIn && seen.phase == zaqPhaseBefore)
                messages << seen.text;
        messagesAtQuestions->append(messages.join(u'|'));
        return ZAQ_TRANSFER_ANSWER_NO;
    });
    // The file offer and the chat message go out in one server command, so alice's plug-in reads
    // them together.
    EXPECT_EQ(server->RunCommand(QStringLiteral("send alice <f i='55' f='bob@tlen.pl' e='1' s='5' c='1' n='a.txt'/>"
                                                "<message from='bob@tlen.pl/Tlen' type='chat'><body>za plikiem</body>"
                                                "</message>")),
              QStringLiteral("ok"));
    // Waits for the plug-in's reply to offer 55, which comes after the question has been answered.
    const bool answered = WaitForJournal(QStringLiteral("<f i=\"55\" t=\"bob@tlen.pl\" e=\"4\"/>"));
    // Reset before the assertion, so a failed ASSERT cannot leave the callback installed.
    SetFolderQuestion({});
    ASSERT_TRUE(answered) << journal.join(u'\n').toStdString();
    // Exactly one question was asked, and by then the chat message had already been seen.
    EXPECT_EQ(messagesAtQuestions->join(u'\n').toStdString(), "za plikiem");
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
