// What contacts send and what the user sends them, against a scripted host: presences and subscription requests,
// messages with their delay stamps, alerts, mail notices, adverts, chat and normal messages out, typing notices both
// ways, the contact menu and the roster cache file.
#include "FakeHost.h"

#include "DelayStamp.h"
#include "MessageHandler.h"
#include "MessageSender.h"
#include "RosterStore.h"
#include "TlenSession.h"

#include "FileModes.h"
#include "XmlParser.h"
#include "zaq/zaqContactList.h"
#include "zaq/zaqImages.h"
#include "zaq/zaqMenu.h"
#include "zaq/zaqNotify.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>

namespace {

// The account's network id. It is set in the session's environment and used in every contact and
// menu context below, where kNetId + 1 stands for another account.
constexpr int32_t kNetId = 3;
// The session's clock answers this fixed time, so every undelayed message and every presence
// expects it.
constexpr int64_t kNow = 1700000000;

// A null pointer gives a null QString, matching how the host records missing strings.
QString Text(const char16_t* text)
{
    return text != nullptr ? QString::fromUtf16(text) : QString();
}

// Each test gets a fresh FakeHost, roster and session. The session is already marked open, logged
// in and holding its roster, so received packets go straight to the handlers.
class TlenContactsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The account's own identifier, which the session reads through the settings service.
        host.strings[QStringLiteral("Tlen/User")] = QStringLiteral("ala@tlen.pl");
        CTlenSession::Environment environment;
        environment.netId = kNetId;
        environment.socketId = QStringLiteral("Tlen/Socket/3");
        environment.domain = QStringLiteral("tlen.pl");
        // With a fixed clock, times are compared against kNow instead of the wall clock.
        environment.clock = [] { return kNow; };
        environment.roster = &roster;
        session = std::make_unique<CTlenSession>(std::move(environment));
        // These flags are set directly rather than by a login exchange; tests flip them to check
        // what each guard stops.
        session->streamOpen = true;
        session->loggedIn = true;
        session->rosterReceived = true;
        // Sends every host call to OnCall, which turns the arguments of a few services into
        // readable strings.
        host.onCall = [this](const QString& service, zaqWParam wParam, zaqLParam lParam) {
            OnCall(service, wParam, lParam);
        };
    }

    // Records, as text, the five host services the tests inspect. Other services are left to
    // FakeHost, which only lists their names in calls.
    void OnCall(const QString& service, zaqWParam wParam, zaqLParam lParam)
    {
        if (service == QStringLiteral("ZAQ/CTL/SetContactState")) {
            const auto* presence = reinterpret_cast<const zaqPresence*>(wParam);
            // One line per state change in the form "contact status description"; status 7 with no
            // description ends in "7 ".
            states << QStringLiteral("%1 %2 %3")
                          .arg(Text(presence->contact->contactId))
                          .arg(presence->status)
                          .arg(Text(presence->description));
        } else if (service == QStringLiteral("ZAQ/PFAskForAuth")) {
            asked << Text(reinterpret_cast<const zaqContactId*>(wParam)->contactId);
        } else if (service == QStringLiteral("ZAQ/PFTNSet")) {
            // lParam is 1 while the peer is typing and 0 once it stops, as the typing test
            // expects.
            typing << QStringLiteral("%1 %2")
                          .arg(Text(reinterpret_cast<const zaqContactId*>(wParam)->contactId))
                          .arg(lParam);
        } else if (service == QStringLiteral("ZAQ/ShowStandardNotify")) {
            const auto* popup = reinterpret_cast<const zaqNotify*>(wParam);
            // Joined as title|text|image|kind|address. userData is read as the QString address the
            // popup keeps.
            popups << Text(popup->title) + u'|' + Text(popup->text) + u'|' +
                          Text(static_cast<const char16_t*>(popup->image)) + u'|' + QString::number(popup->imageKind) +
                          u'|' + *static_cast<QString*>(popup->userData);
            // Kept so a test can send a close event back to the plug-in with the same user data.
            popupProc = popup->onClick;
            popupData = popup->userData;
        } else if (service == QStringLiteral("ZAQ/CTL/AddContact")) {
            const auto* contact = reinterpret_cast<zaqContact*>(wParam);
            added << QStringLiteral("%1|%2|%3")
                         .arg(Text(contact->contact.contactId), Text(contact->displayName), Text(contact->group));
        }
    }

    // Packets as the server sends them (ISO-8859-2 text), handed to the dispatcher.
    void Receive(const QByteArray& packets)
    {
        // Latin-1 turns each byte into one character, so the percent-escaped ISO-8859-2 text
        // reaches the parser unchanged. Every element parsed goes to Dispatch in one call.
        session->Dispatch(CXmlParser().ParseText(QString::fromLatin1(packets), false));
    }
    std::vector<FakeHost::Event> Events(int32_t type) const { return host.EventsOfType(type); }
    // Empty when nothing was sent, so tests can compare against an empty array.
    QByteArray LastSent() const { return host.sent.empty() ? QByteArray() : host.sent.back(); }

    FakeHost host;
    // The roster's callbacks reach into session, which SetUp creates later, so they may run only
    // after SetUp.
    CRosterStore roster{kNetId,
                        {[this] { return session->streamOpen && session->loggedIn; },
                         [this] { return session->NextPacketId(); },
                         [this](const QString& text) { return session->Stream().SendText(text); }}};
    std::unique_ptr<CTlenSession> session;
    QStringList states;
    QStringList asked;
    QStringList typing;
    QStringList popups;
    QStringList added;
    zaqNotifyProc popupProc = nullptr;
    void* popupData = nullptr;
};

TEST_F(TlenContactsTest, PresencesReportTheStatusOfTheWordTheDescriptionAndTheResource)
{
    const struct
    {
        const char* packet;
        int32_t status;
        const char* description;
        const char* resource;
    } cases[] = {
        {"<presence from='Ola@Tlen.pl/Pok%F3j'/>", 1, "", "Pokój"},
        {"<presence from='ola@tlen.pl' type='away'><show>dnd</show></presence>", 3, "", ""},
        {"<presence from='ola@tlen.pl' type='xa'><show>d</show></presence>", 5, "", ""},
        {"<presence from='ola@tlen.pl'><show>AWAY</show></presence>", 4, "", ""},
        {"<presence from='ola@tlen.pl' type='unavailable'/>", 7, "", ""},
        {"<presence from='ola@tlen.pl'><show>chat</show><status>Za%BF%F3%B3%E6+g%EA%B6l%B1</status></presence>", 2,
         "Zażółć gęślą", ""},
        {"<presence from='ola@tlen.pl'><show>zzz</show></presence>", 1, "", ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.packet);
        // Cleared for each case, so every packet is judged on its own reports.
        host.events.clear();
        states.clear();
        Receive(test.packet);
        const auto reports = Events(zaqEventContactStatus);
        // Each presence gives a before report, an after report and exactly one contact-list
        // update.
        ASSERT_EQ(reports.size(), 2u);
        EXPECT_EQ(reports[0].phase, zaqPhaseBefore);
        EXPECT_EQ(reports[1].phase, zaqPhaseAfter);
        EXPECT_EQ(reports[1].contactId, QStringLiteral("ola@tlen.pl"));
        EXPECT_EQ(reports[1].status, test.status);
        EXPECT_EQ(reports[1].text, QString::fromUtf8(test.description));
        EXPECT_EQ(reports[1].resource, QString::fromUtf8(test.resource));
        EXPECT_EQ(reports[1].time, kNow);
        EXPECT_EQ(
            states,
            QStringList{QStringLiteral("ola@tlen.pl %1 %2").arg(test.status).arg(QString::fromUtf8(test.description))});
    }
}

TEST_F(TlenContactsTest, TheHiddenMarkerFollowsTheFirstAttributeAndStrangersAddNothing)
{
    roster.Entry(QStringLiteral("ola@tlen.pl")).identifier = QStringLiteral("ola@tlen.pl");
    // Attribute order alone decides here: type before from sets hidden to "true" and reports 1,
    // while from before type clears it and reports 0.
    Receive("<presence type='unavailable' from='ola@tlen.pl'/>");
    EXPECT_EQ(roster.Find(QStringLiteral("ola@tlen.pl"))->hidden, QStringLiteral("true"));
    EXPECT_EQ(Events(zaqEventContactStatus).back().hidden, 1);
    host.events.clear();
    Receive("<presence from='ola@tlen.pl' type='unavailable'/>");
    EXPECT_EQ(roster.Find(QStringLiteral("ola@tlen.pl"))->hidden, QString());
    EXPECT_EQ(Events(zaqEventContactStatus).back().hidden, 0);
    EXPECT_EQ(Events(zaqEventContactStatus).back().status, 7);

    // Presences from contacts not in the roster leave it at its one entry.
    Receive("<presence type='unavailable' from='obcy@tlen.pl'/><presence from='obcy2@tlen.pl'/>");
    EXPECT_EQ(roster.Entries().size(), 1u) << "a stranger's presence adds no entry";
}

TEST_F(TlenContactsTest, TheAnnouncedAvatarsMd5ReachesTheRecordAlsoWithAvatarsOff)
{
    // Avatars are switched off, yet the announced md5 still reaches the avatar record.
    host.ints[QStringLiteral("Tlen/Avatar/Enable")] = 0;
    Receive("<presence from='ola@tlen.pl'><avatar><a type='0' md5='0a1b2c'/></avatar></presence>");
    EXPECT_EQ(Events(zaqEventContactStatus).back().md5, QStringLiteral("0a1b2c"));
    EXPECT_EQ(Events(zaqEventContactStatus).back().status, 1);
    // A presence with no avatar still carries a record, but with a null md5.
    Receive("<presence from='ola@tlen.pl'/>");
    EXPECT_EQ(Events(zaqEventContactStatus).back().md5, QStringLiteral("(null)"));
}

TEST_F(TlenContactsTest, AVetoInPhaseOneStopsAPresenceOrAMessage)
{
    // A nonzero answer in the before phase stops each item: only that phase is raised, and no
    // contact state is set.
    host.vetoes[{zaqEventContactStatus, zaqPhaseBefore}] = 1;
    host.vetoes[{zaqEventMessageIn, zaqPhaseBefore}] = 1;
    Receive("<presence from='ola@tlen.pl'/><message from='ola@tlen.pl'><body>x</body></message>");
    EXPECT_EQ(Events(zaqEventContactStatus).size(), 1u);
    EXPECT_EQ(Events(zaqEventMessageIn).size(), 1u);
    EXPECT_TRUE(states.isEmpty());
}

TEST_F(TlenContactsTest, SubscriptionRequestsAreAnsweredAsTheAccountSays)
{
    const struct
    {
        int32_t authType; // -1: missing
        const char* sent;
        bool asks;
    } cases[] = {
        {-1, nullptr, true},
        {0, nullptr, true},
        {1, "<presence to=\"ola@tlen.pl\" type=\"unsubscribed\"/>", false},
        {2, "<presence to=\"ola@tlen.pl\" type=\"subscribed\"/>", false},
        {3, nullptr, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.authType);
        // Removed first, so a case without the setting does not see the previous case's value.
        host.ints.remove(QStringLiteral("Tlen/AuthType"));
        if (test.authType >= 0)
            host.ints[QStringLiteral("Tlen/AuthType")] = test.authType;
        host.sent.clear();
        asked.clear();
        // The requester's identifier is lower-cased and its resource dropped before the user is
        // asked.
        Receive("<presence from='Ola@tlen.pl/Dom' type='subscribe'/>");
        EXPECT_EQ(asked, test.asks ? QStringList{QStringLiteral("ola@tlen.pl")} : QStringList());
        EXPECT_EQ(LastSent(), test.sent != nullptr ? QByteArray(test.sent) : QByteArray());
    }
    EXPECT_TRUE(Events(zaqEventContactStatus).empty()) << "a request is no status";
    // Subscribed and probe presences raise no status either.
    Receive("<presence from='ola@tlen.pl' type='subscribed'/><presence from='ola@tlen.pl' type='probe'/>");
    EXPECT_TRUE(Events(zaqEventContactStatus).empty());
}

TEST_F(TlenContactsTest, MessagesReachTheHostWithFlagsTextSubjectAndResource)
{
    const struct
    {
        const char* packet;
        uint32_t flags;
        const char* text;
        const char* subject;
        const char* resource;
    } cases[] = {
        {"<message from='ola@tlen.pl/Dom' type='chat'><body>Cze%B6%E6</body></message>", 0x5, "Cześć", "", "Dom"},
        {"<message from='ola@tlen.pl/Praca'><body>Tre%B6%E6</body><subject>Temat+%BF</subject></message>", 0x1, "Treść",
         "Temat ż", "Praca"},
        {"<message from='ola@tlen.pl' type='chat'><body/></message>", 0x5, "", "", ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.packet);
        host.events.clear();
        Receive(test.packet);
        const auto messages = Events(zaqEventMessageIn);
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[0].phase, zaqPhaseBefore);
        EXPECT_EQ(messages[1].phase, zaqPhaseAfter);
        EXPECT_EQ(messages[1].contactId, QStringLiteral("ola@tlen.pl"));
        EXPECT_EQ(messages[1].flags, test.flags);
        EXPECT_EQ(messages[1].text, QString::fromUtf8(test.text));
        EXPECT_EQ(messages[1].subject, QString::fromUtf8(test.subject));
        EXPECT_EQ(messages[1].resource, QString::fromUtf8(test.resource));
        EXPECT_EQ(messages[1].time, kNow);
    }
    // The last case came without a resource, so the remembered resource is now empty.
    EXPECT_EQ(session->lastResources.at(QStringLiteral("ola@tlen.pl")), QString()) << "the last message's resource";
    host.events.clear();
    Receive("<message from='ola@tlen.pl' type='chat'><subject>bez tre%B6ci</subject></message>");
    EXPECT_TRUE(Events(zaqEventMessageIn).empty()) << "no body, no message";
}

// Sets TZ for the whole process while it lives, and tzset makes the C library reread it. On
// destruction the earlier value is restored, or TZ is unset if there was none or it was empty.
class ZoneOfTheProcess
{
public:
    explicit ZoneOfTheProcess(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneOfTheProcess()
    {
        if (m_old.isEmpty())
            unsetenv("TZ");
        else
            setenv("TZ", m_old.constData(), 1);
        tzset();
    }

private:
    QByteArray m_old;
};

TEST_F(TlenContactsTest, DelayStampsNameTheirInstantInUtcWhateverTheZone)
{
    for (const char* zone : {"UTC", "Europe/Warsaw", "America/New_York"}) {
        SCOPED_TRACE(zone);
        const ZoneOfTheProcess local(zone);
        // 17:25:52 UTC on that day is 1238261152 in every zone, so the stamp is read as UTC.
        EXPECT_EQ(DelayStampTime(QStringLiteral("20090328T17:25:52")), 1238261152);
        EXPECT_EQ(DelayStampTime(QStringLiteral("20090328 17x25x52")), 1238261152) << "separators are not read";
        // Day 32 of December and hour 24 roll over: 2010-01-02 00:00 UTC is 1262390400.
        EXPECT_EQ(DelayStampTime(QStringLiteral("20091232T24:00:00")), 1262390400) << "fields normalised";
        // Stamps before 1900 give 0 rather than no value.
        EXPECT_EQ(DelayStampTime(QStringLiteral("18991231T23:59:59")), 0) << "before 1900";
        // A non-digit or a wrong length gives no value at all.
        EXPECT_EQ(DelayStampTime(QStringLiteral("2009032xT17:25:52")), std::nullopt);
        EXPECT_EQ(DelayStampTime(QStringLiteral("20090328T17:25:5")), std::nullopt);
        EXPECT_EQ(DelayStampTime(QStringLiteral("20090328T17:25:520")), std::nullopt);
    }
    const struct
    {
        const char* stamp;
        int64_t time;
    } cases[] = {{"20090328T17:25:52", 1238261152},
                 {"20090328T17:25:5", kNow},
                 {"20090328T17:25:520", kNow},
                 {"2009-328T17:25:52", kNow}};
    for (const auto& [stamp, time] : cases) {
        SCOPED_TRACE(stamp);
        host.events.clear();
        Receive(QByteArray("<message from='ola@tlen.pl'><body>a</body><x xmlns='jabber:x:delay' stamp='") + stamp +
                "'/></message>");
        ASSERT_EQ(Events(zaqEventMessageIn).size(), 2u);
        EXPECT_EQ(Events(zaqEventMessageIn).back().time, time);
    }
    EXPECT_TRUE(host.LogTexts(QStringLiteral("TLEN"))
                    .contains(QStringLiteral("WARNING: Message from ola@tlen.pl with a bad delay stamp")));
}

TEST_F(TlenContactsTest, AnAlertRaisesItsSoundAndALineThatCannotBeVetoed)
{
    // The veto is on the before phase, yet the alert's line still arrives, because it is raised
    // only in the after phase.
    host.vetoes[{zaqEventMessageIn, zaqPhaseBefore}] = 1;
    Receive("<m tp='a' f='Ola@tlen.pl/Dom'/>");
    ASSERT_EQ(host.sounds.size(), 1u);
    EXPECT_EQ(host.sounds[0], std::make_pair(16, QStringLiteral("ola@tlen.pl")));
    // The counts match, so every event the alert created was destroyed again.
    EXPECT_EQ(host.destroyedEvents.size(), host.eventNames.size()) << "the event handle is given back";
    const auto lines = Events(zaqEventMessageIn);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].phase, zaqPhaseAfter);
    EXPECT_EQ(lines[0].flags, 0x484u);
    EXPECT_EQ(lines[0].text, QString::fromUtf16(CMessageHandler::kAlertText));
    EXPECT_EQ(lines[0].contactId, QStringLiteral("ola@tlen.pl"));
}

TEST_F(TlenContactsTest, AlertsGoOutOnlyOnceTheRosterHasCome)
{
    const zaqContactId contact{sizeof(zaqContactId), nullptr, u"ola@tlen.pl", u"TLEN", kNetId, 0, 0, nullptr};
    session->rosterReceived = false;
    // Before the roster has come, the alert is dropped, yet the call still answers 0.
    EXPECT_EQ(session->Messages().SendAlert(&contact), 0);
    EXPECT_TRUE(host.sent.empty());
    session->rosterReceived = true;
    EXPECT_EQ(session->Messages().SendAlert(&contact), 0);
    EXPECT_EQ(LastSent(), QByteArray("<m to=\"ola@tlen.pl\" tp=\"a\"/>"));
}

TEST_F(TlenContactsTest, MailNoticesShowAPopupWithTheLettersAddressUnlessSwitchedOff)
{
    // An answer of 1 tells the plug-in the popup was shown, so the plug-in keeps the address for
    // it.
    host.answers[QStringLiteral("ZAQ/ShowStandardNotify")] = 1;
    Receive("<n f='Jan+Nowak' s='Faktura+%BF' id='12&amp;3#4' fld='inbox'/>");
    ASSERT_EQ(popups.size(), 1);
    // Sender and subject are decoded, while the id's '&' and '#' are escaped again inside the
    // address.
    EXPECT_EQ(popups[0], QStringLiteral("Od: Jan Nowak|Faktura ż|Image/Mail|3|https://poczta.tlen.invalid"
                                        "/?cmd=display&id=12%263%234&fld=inbox"));
    ASSERT_NE(popupProc, nullptr);
    // A close event carrying the popup's own userData, as the host would send it.
    zaqNotifyEvent closed{sizeof(zaqNotifyEvent), zaqNotifyClosed, popupData};
    popupProc(&closed, 0); // frees the address

    host.answers[QStringLiteral("ZAQ/ShowStandardNotify")] = 0;
    Receive("<n f='Jan' s='Stłumione' id='1' fld='inbox'/>"); // not shown: the address is freed at once
    EXPECT_EQ(popups.size(), 2);
    // A nonzero "Tlen/Ev/Mail" switches the notices off.
    host.ints[QStringLiteral("Tlen/Ev/Mail")] = 1;
    Receive("<n f='Jan' s='Znowu' id='1' fld='inbox'/>");
    EXPECT_EQ(popups.size(), 2) << "switched off";
    // Spaces become '+' and '/', '&' and '?' are percent-escaped; an empty folder leaves fld=
    // empty.
    EXPECT_EQ(CMessageHandler::MailAddress(QStringLiteral("http://m"), QStringLiteral("a b/&?"), QString()),
              QStringLiteral("http://m/?cmd=display&id=a+b%2F%26%3F&fld="));
}

TEST_F(TlenContactsTest, AdvertsAreLoggedAndReachNoConversation)
{
    // Messages from the advert sender raise no message. A decoded body whose u element holds a URL
    // is logged under "ADRV", and a body that is not XML logs nothing.
    Receive("<message from='reklama@tlen.pl'><body>%3Cad%3E%3Cu%3Ehttp%3A%2F%2Fa.pl%2Fx%3C%2Fu%3E%3C%2Fad%3E</body>"
            "</message><message from='reklama@tlen.pl'><body>nie+xml</body></message>");
    EXPECT_TRUE(Events(zaqEventMessageIn).empty());
    EXPECT_EQ(host.LogTexts(QStringLiteral("ADRV")),
              QStringList{QStringLiteral("New adrv, URL: \r\n\t\thttp://a.pl/x")});
}

TEST_F(TlenContactsTest, ChatTextGoesInPiecesToTheLastResourceUntilDisconnect)
{
    // A remembered resource makes chat messages go to identifier/resource.
    session->lastResources[QStringLiteral("ola@tlen.pl")] = QStringLiteral("Dom");
    // 4000 characters of 'ż' split into pieces of 1800, 1800 and 400, each sent as its own packet
    // with its own id. Each 'ż' goes out as %BF.
    const std::u16string text = QString(4000, u'ż').toStdU16String();
    zaqMessage message{};
    message.size = sizeof(zaqMessage);
    message.contact.contactId = u"ola@tlen.pl";
    message.contact.netClass = u"TLEN";
    message.contact.netId = kNetId;
    message.text = text.c_str();
    message.flags = zaqMessageChat | zaqMessageSent;
    EXPECT_EQ(session->Sender().MessageSend(&message), 0);
    ASSERT_EQ(host.sent.size(), 3u);
    const int lengths[] = {1800, 1800, 400};
    for (int piece = 0; piece < 3; ++piece) {
        const QByteArray expected = "<message to=\"ola@tlen.pl/Dom\" id=\"" + QByteArray::number(piece + 1) +
                                    "\" type=\"chat\"><body>" + QByteArray("%BF").repeated(lengths[piece]) +
                                    "</body></message>";
        EXPECT_EQ(host.sent[static_cast<size_t>(piece)], expected) << piece;
    }
    const auto events = Events(zaqEventMessageOut);
    // The whole text gives one before/after pair, not one per piece.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].phase, zaqPhaseBefore);
    EXPECT_EQ(events[1].phase, zaqPhaseAfter);
    EXPECT_EQ(events[1].contactId, QStringLiteral("ola@tlen.pl"));

    host.sent.clear();
    host.events.clear();
    message.text = u"";
    EXPECT_EQ(session->Sender().MessageSend(&message), 0);
    EXPECT_TRUE(host.sent.empty()) << "empty text sends nothing";
    EXPECT_EQ(Events(zaqEventMessageOut).size(), 2u) << "and still reports the message sent";

    // Disconnect empties the remembered resources. streamOpen is set again so the closed stream
    // does not stop the send, and packet ids go on from 3 to 4.
    session->Disconnect();
    session->streamOpen = true;
    message.text = u"x";
    EXPECT_EQ(session->Sender().MessageSend(&message), 0);
    EXPECT_EQ(LastSent(), QByteArray("<message to=\"ola@tlen.pl\" id=\"4\" type=\"chat\"><body>x</body></message>"))
        << "Disconnect forgets the resources";
}

TEST_F(TlenContactsTest, ChatPiecesNeverSplitASurrogatePair)
{
    const QString face = QString::fromUtf8("😀");
    // 1799 'a', a surrogate pair and 1800 'b'. The pair does not fit in the first 1800 units, so
    // the first piece stops at 1799. The pair opens the second piece, which fills its 1800 units
    // with 1798 'b', and the last 2 'b' follow.
    const QString text = QString(1799, u'a') + face + QString(1800, u'b');
    const std::vector<QString> pieces = CMessageSender::ChatPieces(text);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].size(), 1799);
    EXPECT_EQ(pieces[1], face + QString(1798, u'b'));
    EXPECT_EQ(pieces[2], QStringLiteral("bb"));
    EXPECT_TRUE(CMessageSender::ChatPieces(QString()).empty());
}

TEST_F(TlenContactsTest, HostileResourcesAndNamesStayInsideTheirAttributes)
{
    const QString hostile = QStringLiteral("x'\"<&/>");
    // The resource arrives escaped in the attribute and is stored decoded. It is escaped again on
    // the way out, so parsing the sent packet gives it back unchanged.
    Receive("<message from=\"ola@tlen.pl/x'&quot;&lt;&amp;/&gt;\" type='chat'><body>a</body></message>");
    ASSERT_EQ(session->lastResources.at(QStringLiteral("ola@tlen.pl")), hostile);
    EXPECT_EQ(session->Sender().SendChatMessage(QStringLiteral("ola@tlen.pl"), QStringLiteral("b")), 0);
    const std::vector<CXmlElement> sent = CXmlParser().ParseText(QString::fromLatin1(LastSent()), false);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].GetAttribute(QStringLiteral("to"), QString()), QStringLiteral("ola@tlen.pl/") + hostile);

    EXPECT_EQ(roster.SendRosterSet(QStringLiteral("ola@tlen.pl"), hostile, hostile), 1);
    const std::vector<CXmlElement> set = CXmlParser().ParseText(QString::fromLatin1(LastSent()), false);
    ASSERT_EQ(set.size(), 1u);
    const CXmlElement item = set[0].GetChild(QStringLiteral("query")).GetChild(QStringLiteral("item"));
    // The roster name is percent-escaped instead, so none of the special characters reach the XML
    // as they are.
    EXPECT_EQ(item.GetAttribute(QStringLiteral("name"), QString()), QStringLiteral("x%27%22%3C%26%2F%3E"));
}

TEST_F(TlenContactsTest, NormalMessagesGoWholeWithBodyThenSubjectAndRefusalsAnswerOne)
{
    session->lastResources[QStringLiteral("ola@tlen.pl")] = QStringLiteral("Dom");
    zaqMessage message{};
    message.size = sizeof(zaqMessage);
    message.contact.contactId = u"ola@tlen.pl";
    message.text = u"Tre\u015B\u0107";
    message.subject = u"";
    message.flags = zaqMessageSent;
    EXPECT_EQ(session->Sender().MessageSend(&message), 0);
    // A normal message goes to the bare identifier even though a resource is remembered, with the
    // body before an empty subject.
    EXPECT_EQ(LastSent(),
              QByteArray("<message to=\"ola@tlen.pl\" id=\"1\"><body>Tre%B6%E6</body><subject/></message>"));

    host.sent.clear();
    message.flags = zaqMessageChat;
    // Each refusal answers 1 and sends nothing: a message without the sent flag, a null message, a
    // vetoed one, and one while not logged in.
    EXPECT_EQ(session->Sender().MessageSend(&message), 1) << "not the user's own message";
    EXPECT_EQ(session->Sender().MessageSend(nullptr), 1);
    message.flags = zaqMessageSent;
    host.vetoes[{zaqEventMessageOut, zaqPhaseBefore}] = 1;
    EXPECT_EQ(session->Sender().MessageSend(&message), 1) << "vetoed";
    host.vetoes.clear();
    session->loggedIn = false;
    EXPECT_EQ(session->Sender().MessageSend(&message), 1) << "not logged in";
    EXPECT_TRUE(host.sent.empty());
}

TEST_F(TlenContactsTest, TypingNoticesBothWays)
{
    const zaqContactId contact{sizeof(zaqContactId), nullptr, u"ola@tlen.pl", u"TLEN", kNetId, 0, 0, nullptr};
    session->rosterReceived = false;
    // Before the roster has come, the notice is dropped but still answers 0.
    EXPECT_EQ(session->Sender().SendTypingNotice(&contact, true), 0);
    EXPECT_TRUE(host.sent.empty()) << "dropped before the roster";
    session->rosterReceived = true;
    EXPECT_EQ(session->Sender().SendTypingNotice(&contact, true), 0);
    EXPECT_EQ(LastSent(), QByteArray("<m to=\"ola@tlen.pl\" tp=\"t\"/>"));
    EXPECT_EQ(session->Sender().SendTypingNotice(&contact, false), 0);
    EXPECT_EQ(LastSent(), QByteArray("<m to=\"ola@tlen.pl\" tp=\"u\"/>"));
    // Two sent notices give two reports, and the first of them is in the after phase.
    EXPECT_EQ(Events(zaqEventOwnTypingSent).size(), 2u);
    EXPECT_EQ(Events(zaqEventOwnTypingSent)[0].phase, zaqPhaseAfter);

    // Only 't' and 'u' take effect; 'p', a missing tp and an unknown tp set nothing.
    Receive("<m tp='t' f='Ola@Tlen.pl/Dom'/><m tp='u' f='ola@tlen.pl'/><m tp='p' f='ola@tlen.pl'/>"
            "<m f='ola@tlen.pl'/><m tp='x' f='ola@tlen.pl'/>");
    EXPECT_EQ(typing, QStringList({QStringLiteral("ola@tlen.pl 1"), QStringLiteral("ola@tlen.pl 0")}));
    const auto peer = Events(zaqEventPeerTyping);
    ASSERT_EQ(peer.size(), 2u);
    // The peer-typing event carries 1 or 0 as its data.
    EXPECT_EQ(peer[0].data, 1);
    EXPECT_EQ(peer[1].data, 0);
    EXPECT_EQ(peer[0].contactId, QStringLiteral("ola@tlen.pl"));
}

// Menu callback: list is the QStringList given in rebuild.list, and each offered item name is
// appended to it.
void AddToList(zaqHostStringList list, const char16_t* text)
{
    static_cast<QStringList*>(list)->append(QString::fromUtf16(text));
}

TEST_F(TlenContactsTest, ContactMenuItemsFollowSelectionPlaceAndLogin)
{
    // Contacts of this account; other belongs to kNetId + 1, for which no items are offered.
    zaqContactId two[2] = {{0, nullptr, u"ola@tlen.pl", u"TLEN", kNetId, 0, 0, nullptr},
                           {0, nullptr, u"ewa@tlen.pl", u"TLEN", kNetId, 0, 0, nullptr}};
    zaqContactId other{0, nullptr, u"ola@tlen.pl", u"TLEN", kNetId + 1, 0, 0, nullptr};
    const struct
    {
        zaqContactId* contacts;
        int32_t count;
        const char16_t* location;
        bool loggedIn;
        const char* items;
    } cases[] = {
        {two, 1, u"ZAQ/Loc/MainWND", true, "Archive Message Edit Chat Delete SendFile SendPicture"},
        {two, 2, u"ZAQ/Loc/MainWND", true, "Message Edit Chat Delete SendFile SendPicture"},
        {two, 1, u"ZAQ/Loc/ChatWND", true, "Archive Message Edit Delete SendFile SendPicture"},
        {two, 1, u"ZAQ/Loc/MainWND", false, "Archive Message Edit"},
        {two, 2, u"ZAQ/Loc/MainWND", false, "Message Edit"},
        {&other, 1, u"ZAQ/Loc/MainWND", true, ""},
        {two, 0, u"ZAQ/Loc/MainWND", true, ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.items);
        session->loggedIn = test.loggedIn;
        zaqMenuContext context{};
        context.size = sizeof(zaqMenuContext);
        context.location = test.location;
        context.count = test.count;
        context.contacts = test.contacts;
        QStringList shown;
        zaqMenuRebuild rebuild{};
        rebuild.size = sizeof(zaqMenuRebuild);
        rebuild.context = &context;
        rebuild.list = &shown;
        session->Sender().OnContactMenuRebuild(&rebuild, &AddToList);
        // The items are joined with spaces after their shared "ZAQ/Contact/" prefix is dropped.
        EXPECT_EQ(shown.join(u' ').remove(QStringLiteral("ZAQ/Contact/")), QString::fromLatin1(test.items));
    }
}

TEST_F(TlenContactsTest, TheRosterCacheKeepsNamesGroupsAndSubscriptionsAsUtf8)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("corvet.roster"));
    // Puts an entry straight into the roster, with identifier, name, group and subscription.
    const auto put = [this](const char* jid, const QString& name, const QString& group, const char* subscription) {
        RosterEntry& entry = roster.Entry(QString::fromLatin1(jid));
        entry.identifier = QString::fromLatin1(jid);
        entry.name = name;
        entry.group = group;
        entry.subscription = QString::fromLatin1(subscription);
    };
    put("ola@tlen.pl", QStringLiteral("Ola Żółć"), QStringLiteral("Zażółć"), "both");
    put("bez@tlen.pl", QString(), QStringLiteral("Kontakty"), "none");
    put("znaki@tlen.pl", QStringLiteral("&<\"'>"), QStringLiteral("a&b"), "wait");
    roster.Entry(QStringLiteral("lookup@tlen.pl")); // no identifier: not written
    ASSERT_TRUE(roster.SaveRosterCache(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    file.close();
    // Entries are written sorted by identifier, so the nameless entry comes first, and a missing
    // name is written as the jid. The attribute order is name, jid, auth, group.
    EXPECT_TRUE(content.startsWith("<roster><element name=\"bez@tlen.pl\" jid=\"bez@tlen.pl\" auth=\"none\" "
                                   "group=\"Kontakty\"/>"))
        << content.toStdString();
    EXPECT_TRUE(content.contains(QStringLiteral("name=\"Ola Żółć\"").toUtf8()));
    EXPECT_FALSE(content.contains("lookup@tlen.pl"));

    // Loading the written cache restores the three entries and reports each to
    // "ZAQ/CTL/AddContact", with the name or, when the name is empty, the identifier.
    CRosterStore loaded(kNetId, {});
    loaded.LoadRosterCache(path);
    ASSERT_EQ(loaded.Entries().size(), 3u);
    const RosterEntry* special = loaded.Find(QStringLiteral("znaki@tlen.pl"));
    ASSERT_NE(special, nullptr);
    // Escaped characters come back as they were written.
    EXPECT_EQ(special->name, QStringLiteral("&<\"'>"));
    EXPECT_EQ(special->group, QStringLiteral("a&b"));
    EXPECT_EQ(special->subscription, QStringLiteral("wait"));
    EXPECT_TRUE(added.contains(QStringLiteral("ola@tlen.pl|Ola Żółć|Zażółć")));
    EXPECT_TRUE(added.contains(QStringLiteral("bez@tlen.pl|bez@tlen.pl|Kontakty")));
}

TEST_F(TlenContactsTest, TheRosterCacheReaderTakesChildrenOfAnyNameAndKeepsADamagedFileAside)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("corvet.roster"));
    const auto write = [&path](const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // Root and child names are not checked. Children with an empty or missing jid are skipped, and
    // the jid is lower-cased to form the key.
    write("<lista><kontakt jid='Ola@tlen.pl' name='Ola' group='G' auth='both'/><x jid='' name='pusty'/>"
          "<y name='bez jid'/></lista>");
    CRosterStore store(kNetId, {});
    store.LoadRosterCache(path);
    ASSERT_EQ(store.Entries().size(), 1u);
    EXPECT_EQ(store.Entries().begin()->first, QStringLiteral("ola@tlen.pl"));

    // An unfinished element: the file loads nothing and is moved to the name with ".damaged"
    // added.
    write("<roster><element jid='ewa@tlen.pl' name='Ewa'");
    CRosterStore damaged(kNetId, {});
    damaged.LoadRosterCache(path);
    EXPECT_TRUE(damaged.Entries().empty());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(QFile::exists(path + QStringLiteral(".damaged"))) << "kept aside, not overwritten later";
}

TEST_F(TlenContactsTest, AMissingCacheFileIsMadeEmptyForTheOwnerOnlyAndLoadsNoContacts)
{
    const UsualUmask usual;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("corvet.roster"));
    CRosterStore store(kNetId, {});
    // A missing file is created empty, with owner-only mode 0600.
    store.LoadRosterCache(path);
    EXPECT_TRUE(store.Entries().empty());
    EXPECT_EQ(QFileInfo(path).size(), 0) << "made, and empty";
    EXPECT_EQ(ModeOf(path), 0600u) << "the session runs with this file until it ends";
    // An empty file loads no contacts and is not taken as damaged.
    store.LoadRosterCache(path);
    EXPECT_TRUE(store.Entries().empty());
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".damaged"))) << "an empty file is not damaged";
}

TEST_F(TlenContactsTest, AFailedCacheWriteIsLoggedAndLeavesTheOldFile)
{
    QTemporaryDir folder;
    // A folder where the file should be: nothing can be renamed over it.
    const QString path = folder.filePath(QStringLiteral("corvet.roster"));
    // A folder with a child in it stands where the file should be, so the saved file cannot
    // replace it.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/keep")));
    roster.Entry(QStringLiteral("ola@tlen.pl")).identifier = QStringLiteral("ola@tlen.pl");
    EXPECT_FALSE(roster.SaveRosterCache(path));
    EXPECT_TRUE(QDir(path + QStringLiteral("/keep")).exists());
    // The error is logged at level 0 under "TLEN", and its text names the path.
    bool logged = false;
    for (const FakeHost::LogLine& line : host.log)
        logged = logged || (line.tag == QStringLiteral("TLEN") && line.level == 0 &&
                            line.text.startsWith(QStringLiteral("ERROR: Roster cache (") + path));
    EXPECT_TRUE(logged);
    // A missing parent folder also makes the save fail.
    EXPECT_FALSE(roster.SaveRosterCache(folder.filePath(QStringLiteral("missing/corvet.roster"))));
}

} // namespace
