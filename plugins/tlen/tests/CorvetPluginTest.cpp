/*
 * Tests the Tlen plug-in against a fake host, with no server. The tests cover the caption built
 * from the plug-in's file name, the static information record, and what Load registers and Unload
 * takes back. CorvetLoaded gives the host a stored user and a hint-append procedure, loads the
 * plug-in in SetUp, and unloads it in TearDown if an instance is still loaded. Tests that need to
 * watch registration unload first, set host.onCall, and load again. Other tests call the roster
 * store, the hint hook and the authorization callback directly and check the packets the host
 * records as sent, with the session flags set by hand.
 */
#include "FakeHost.h"
#include "FileContents.h"
#include "FileModes.h"

#include "CorvetPlugin.h"

#include "zaq/zaqContactList.h"
#include "zaq/zaqSettings.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

// The caption adds the part of the file name between the first underscore and ".plug"; the
// directory is not part of it. Worked cases: "corvet_work.plug" gives "tlen.pl - work", and
// "/x/plug_ins/a_b_c.plug" gives "b_c". An empty part, as in "corvet_.plug", or a name with no
// underscore gives just "tlen.pl". A name without ".plug", such as "corvet_dom", still gives
// "dom".
TEST(CorvetPlugin, PageCaptionOfCopies)
{
    const struct
    {
        const char* file;
        const char* caption;
    } cases[] = {
        {"/x/plugins/corvet.plug", "tlen.pl"},  {"/x/plugins/corvet_work.plug", "tlen.pl - work"},
        {"/x/plugins/corvet_.plug", "tlen.pl"}, {"/x/plug_ins/a_b_c.plug", "tlen.pl - b_c"},
        {"corvet_dom", "tlen.pl - dom"},
    };
    for (const auto& [file, caption] : cases)
        EXPECT_EQ(CCorvetPlugin::BuildPageCaption(QStringLiteral("tlen.pl"), QString::fromLatin1(file)),
                  QString::fromLatin1(caption))
            << file;
}

TEST(CorvetPlugin, InformationRecord)
{
    // The record is static: two calls return the same pointer.
    const zaqPluginInfo* info = CCorvetPlugin::PluginInfo();
    EXPECT_EQ(info, CCorvetPlugin::PluginInfo());
    EXPECT_EQ(info->size, 120u);
    EXPECT_EQ(info->version, 0x000000030019013Eu);
    EXPECT_EQ(info->reservedVersion, 0x000100000000044Cu);
    EXPECT_EQ(info->type, 1u);
    // The record has no about procedure.
    EXPECT_EQ(info->aboutProc, nullptr);
    EXPECT_EQ(QString::fromUtf16(info->name), QStringLiteral("Protokół tlen.pl"));
}

class CorvetLoaded : public testing::Test
{
protected:
    void SetUp() override
    {
        // The user the plug-in finds stored for its account when it loads.
        host.strings[QStringLiteral("Tlen/User")] = QStringLiteral("ala@tlen.pl");
        // The host's string-append procedure is AppendLine, so every hint line the plug-in adds
        // ends up in hintLines.
        host.procAddress = reinterpret_cast<zaqResult>(&AppendLine);
        // The list is static, so it is cleared for each test.
        hintLines.clear();
        Load();
    }
    void TearDown() override
    {
        // Unloads only if an instance is still loaded.
        if (CCorvetPlugin::Instance() != nullptr)
            CCorvetPlugin::Unload();
    }

    void Load()
    {
        CCorvetPlugin::Load(host.Table());
        // An ASSERT in a helper returns only from Load itself; the calling test goes on running.
        ASSERT_NE(CCorvetPlugin::Instance(), nullptr);
    }
    // Loads the plug-in again, keeping the protocol record it registers with the host.
    zaqProtocol ReloadKeepingProtocol()
    {
        // Value-initialized, so if ProtocolAdd is never called the result is a record of null
        // pointers.
        zaqProtocol protocol{};
        // Copies the protocol record out while ProtocolAdd is being called.
        host.onCall = [&protocol](const QString& service, zaqWParam wParam, zaqLParam) {
            if (service == QStringLiteral("ZAQ/ProtocolAdd"))
                protocol = *reinterpret_cast<const zaqProtocol*>(wParam);
        };
        CCorvetPlugin::Unload();
        Load();
        // Reset because the lambda captures a local that goes away when this function returns.
        host.onCall = nullptr;
        return protocol;
    }
    // Keeps the text and returns the host string unchanged.
    static zaqHostString AppendLine(zaqHostString string, const char16_t* text)
    {
        hintLines << QString::fromUtf16(text);
        return string;
    }

    FakeHost host;
    // Static because AppendLine is a plain function pointer and has no fixture object to reach.
    static inline QStringList hintLines;
};

TEST_F(CorvetLoaded, UnloadTakesBackEveryServiceHookAndTimer)
{
    // Each service is registered exactly once, under "TLEN/7/" plus its name. 7 is this account's
    // netId: the hint test gets an answer for 7 and nothing for 8.
    for (const char* function : {"PFStatusSet", "PFMessageSend", "PFInitSendFile", "PFInitSendPicture", "PFTNSend",
                                 "PFRawSend", "PFAlertSend"})
        EXPECT_EQ(host.services.count(QStringLiteral("TLEN/7/") + QLatin1String(function)), 1u) << function;
    // Exactly three hooks, in order: hint requests, avatar changes, menu rebuilds. The hint test
    // relies on the hint hook being first.
    ASSERT_EQ(host.hooks.size(), 3u);
    EXPECT_EQ(host.hooks[0].first, QStringLiteral("ZAQ/OnHintDataRequest"));
    EXPECT_EQ(host.hooks[1].first, QStringLiteral("ZAQ/OnAvatarChanged"));
    EXPECT_EQ(host.hooks[2].first, QStringLiteral("ZAQ/OnMenuRebuild"));
    // The timer key holds both its name and its period, 45000.
    EXPECT_TRUE(host.timers.contains(QStringLiteral("Tlen/Timer/7 45000")));
    EXPECT_FALSE(host.strings.value(QStringLiteral("protoUUID")).isEmpty()) << "a new UUID is stored at once";

    CCorvetPlugin::Unload();
    EXPECT_TRUE(host.services.empty());
    // After unload each hook entry is still in the list, but its procedure is null.
    EXPECT_EQ(host.hooks[0].second, nullptr);
    EXPECT_EQ(host.hooks[1].second, nullptr);
    EXPECT_EQ(host.hooks[2].second, nullptr);
    EXPECT_TRUE(host.destroyedTimers.contains(QStringLiteral("Tlen/Timer/7")));
    // The reconnect timer is destroyed too, although the check before the unload only looked for
    // the periodic timer.
    EXPECT_TRUE(host.destroyedTimers.contains(QStringLiteral("TLEN/7/Reconn")));
    for (const char* service : {"NetLib/Destroy", "ZAQ/ProtocolDel", "ZAQ/CTL/DeleteAll", "ZAQ/Settings/Write",
                                "ZAQ/Settings/Destroy", "ZAQ/Conf/DestroyAll"})
        EXPECT_TRUE(host.calls.contains(QString::fromLatin1(service))) << service;
}

TEST_F(CorvetLoaded, TheUuidStaysFromLoadToLoad)
{
    // The UUID stored by the load in SetUp.
    const QString uuid = host.strings.value(QStringLiteral("protoUUID"));
    CCorvetPlugin::Unload();
    Load();
    EXPECT_EQ(host.strings.value(QStringLiteral("protoUUID")), uuid);
}

// The roster cache tells whom the user talks with: one left readable by others (by an older copy, or by hand) is
// the owner's alone from the load on, with what it holds.
TEST_F(CorvetLoaded, AnExistingRosterCacheIsTightenedToTheOwnerAtLoad)
{
    CCorvetPlugin::Unload();
    // Under UsualUmask the file written below is created with mode 0644, as the next assertion
    // requires.
    const UsualUmask usual;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("corvet.roster"));
    WriteFile(path, "<roster><element name=\"Ola\" jid=\"ola@tlen.pl\" auth=\"both\" group=\"Znajomi\"/></roster>");
    ASSERT_EQ(ModeOf(path), 0644u);
    // Answers the config-file path service. For the "roster" suffix it copies the temporary path,
    // including its terminating zero (size + 1 units), into the request buffer and answers with
    // the path length. Any other suffix is answered with 0.
    host.onCall = [this, &path](const QString& service, zaqWParam wParam, zaqLParam) {
        if (service != QString::fromUtf16(ZAQ_SERVICE_SETTINGS_GET_MY_CONFIG_FILE))
            return;
        auto* request = reinterpret_cast<zaqPathRequest*>(wParam);
        const bool roster = request->suffix != nullptr && QString::fromUtf16(request->suffix) == u"roster";
        if (roster)
            std::copy_n(path.utf16(), path.size() + 1, request->buffer);
        host.answers[service] = roster ? path.size() : 0;
    };
    Load();
    // Load narrows the cache's mode to 0600, and the contact in the file is still read.
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_NE(CCorvetPlugin::Instance()->Roster().Find(QStringLiteral("ola@tlen.pl")), nullptr) << "and read whole";
}

TEST_F(CorvetLoaded, StatusMenuInOrderThenTheDescriptionItem)
{
    QStringList items;
    // Records each menu item id in the order Load adds it.
    host.onCall = [&items](const QString& service, zaqWParam wParam, zaqLParam) {
        if (service == QStringLiteral("ZAQ/Menu/Add"))
            items << QString::fromUtf16(reinterpret_cast<const zaqMenuItem*>(wParam)->itemId);
    };
    CCorvetPlugin::Unload();
    Load();
    host.onCall = nullptr;
    EXPECT_EQ(items, QStringList({QStringLiteral("TLEN/7/Presence/Available"), QStringLiteral("TLEN/7/Presence/Chat"),
                                  QStringLiteral("TLEN/7/Presence/DND"), QStringLiteral("TLEN/7/Presence/Away"),
                                  QStringLiteral("TLEN/7/Presence/XA"), QStringLiteral("TLEN/7/Presence/Invisible"),
                                  QStringLiteral("TLEN/7/Presence/Unavailable"), QStringLiteral("SEPARATOR"),
                                  QStringLiteral("TLEN/7/Presence/Descr")}));
}

TEST_F(CorvetLoaded, HintsTellMissingAuthorizationOfTheirOwnAccountOnly)
{
    CRosterStore& roster = CCorvetPlugin::Instance()->Roster();
    // ola has no authorization at all, while ewa is waiting and hidden; each of these states gives
    // its own hint line.
    roster.Entry(QStringLiteral("ola@tlen.pl")).subscription = QStringLiteral("none");
    roster.Entry(QStringLiteral("ewa@tlen.pl")).subscription = QStringLiteral("wait");
    roster.Entry(QStringLiteral("ewa@tlen.pl")).hidden = QStringLiteral("true");
    // The first hook is the hint hook, as the unload test checks.
    const zaqHookProc hook = host.hooks.front().second;
    const auto ask = [hook](const char16_t* contactId, int32_t netId) {
        zaqContactId contact{sizeof(zaqContactId), nullptr, contactId, u"TLEN", netId, 0, 0, nullptr};
        // A hint request for the main window that names the given contact on the given account.
        zaqHintRequest request{sizeof(zaqHintRequest), zaqHintContact, u"HL/MainWnd", &contact, nullptr};
        EXPECT_EQ(hook(reinterpret_cast<zaqWParam>(&request), 0, nullptr), 0);
    };
    ask(u"ola@tlen.pl", 7);
    // Each hint line ends with "\r\n".
    EXPECT_EQ(hintLines, QStringList{QStringLiteral("<b>Brak autoryzacji.</b>\r\n")});
    hintLines.clear();
    // The same contact id on netId 8, which belongs to another account, gives no hint lines.
    ask(u"ola@tlen.pl", 8);
    EXPECT_TRUE(hintLines.isEmpty()) << "another account's contact";
    ask(u"ewa@tlen.pl", 7);
    EXPECT_EQ(hintLines, QStringList({QStringLiteral("<b>Oczekiwanie na autoryzację.</b>\r\n"),
                                      QStringLiteral("<b>Ukryty.</b>\r\n")}));
    // A null request is answered with 0.
    EXPECT_EQ(hook(0, 0, nullptr), 0) << "a null request";
}

TEST_F(CorvetLoaded, RosterPacketsGoOutOnlyWhileLoggedIn)
{
    CCorvetPlugin& plugin = *CCorvetPlugin::Instance();
    CRosterStore& roster = plugin.Roster();
    // Before login, SendRosterSet answers 0, OnRemoveContact answers 1, and nothing is sent. After
    // login these answers swap: 1 and 0.
    EXPECT_EQ(roster.SendRosterSet(QStringLiteral("ola@tlen.pl"), QStringLiteral("Ola"), QString()), 0);
    EXPECT_EQ(roster.OnRemoveContact(QStringLiteral("ola@tlen.pl")), 1);
    EXPECT_TRUE(host.sent.empty());

    // Both flags are set by hand; no server is involved.
    plugin.Session().streamOpen = true;
    plugin.Session().loggedIn = true;
    EXPECT_EQ(roster.SendRosterSet(QStringLiteral("ola@tlen.pl"), QStringLiteral("Ola Żak"), QString()), 1);
    // The name is form-encoded in ISO-8859-2: the space becomes '+' and "Ż" becomes %AF. The iq
    // ids count up from 1 after each load.
    EXPECT_EQ(host.sent.back(),
              QByteArray("<iq id=\"1\" type=\"set\"><query xmlns=\"jabber:iq:roster\"><item "
                         "jid=\"ola@tlen.pl\" name=\"Ola+%AFak\"><group></group></item></query></iq>"));
    EXPECT_EQ(roster.OnRemoveContact(QStringLiteral("ola@tlen.pl")), 0);
    EXPECT_EQ(host.sent.back(), QByteArray("<iq id=\"2\" type=\"set\"><query xmlns=\"jabber:iq:roster\"><item "
                                           "jid=\"ola@tlen.pl\" subscription=\"remove\"/></query></iq>"));
    EXPECT_EQ(roster.SendPresenceTo(QStringLiteral("ola@tlen.pl"), QStringLiteral("subscribed")), 1);
    EXPECT_EQ(host.sent.back(), QByteArray("<presence to=\"ola@tlen.pl\" type=\"subscribed\"/>"));
}

// Every service and callback the plug-in gives the host answers a null record without acting, even logged in.
TEST_F(CorvetLoaded, NullRecordsAreAnsweredWithoutActing)
{
    // Reloads to capture the protocol record. The session is then marked logged in and as having
    // its roster, so a null record cannot be answered without action just because the plug-in is
    // offline.
    const zaqProtocol protocol = ReloadKeepingProtocol();
    CTlenSession& session = CCorvetPlugin::Instance()->Session();
    session.streamOpen = true;
    session.loggedIn = true;
    session.rosterReceived = true;
    // Cleared after the reload so that only calls made with the null records are seen.
    host.calls.clear();
    host.events.clear();

    ASSERT_FALSE(host.services.empty());
    for (const auto& [name, service] : host.services)
        EXPECT_EQ(service(0, 0, nullptr), name.endsWith(u"/PFMessageSend") ? 1 : 0) << name.toStdString();
    ASSERT_NE(protocol.authAnswer, nullptr);
    ASSERT_NE(protocol.removeContact, nullptr);
    protocol.authAnswer(nullptr, zaqAuthGrant);
    protocol.removeContact(nullptr, 0);
    EXPECT_TRUE(host.sent.empty());
    EXPECT_TRUE(host.events.empty());
    EXPECT_TRUE(host.calls.isEmpty()) << host.calls.join(u',').toStdString();
}

// The host answers an authorization request with one of its four values; any other value is no answer (a window that
// ended without its buttons) and neither grants nor denies.
TEST_F(CorvetLoaded, OnlyTheHostsOwnAuthorizationAnswersGrantOrDeny)
{
    const zaqProtocol protocol = ReloadKeepingProtocol();
    CTlenSession& session = CCorvetPlugin::Instance()->Session();
    session.streamOpen = true;
    session.loggedIn = true;
    ASSERT_NE(protocol.authAnswer, nullptr);
    // Grant sends "subscribed". Grant-and-add also adds the contact with an empty name and then
    // asks for its presence. Deny sends "unsubscribed". Cancelled and the raw values listed after
    // it send nothing.
    const struct
    {
        int32_t answer;
        std::vector<QByteArray> sent;
    } cases[] = {
        {zaqAuthGrant, {"<presence to=\"ola@tlen.pl\" type=\"subscribed\"/>"}},
        {zaqAuthGrantAndAdd,
         {"<presence to=\"ola@tlen.pl\" type=\"subscribed\"/>",
          "<iq id=\"1\" type=\"set\"><query xmlns=\"jabber:iq:roster\"><item jid=\"ola@tlen.pl\" "
          "name=\"\"><group></group>"
          "</item></query></iq>",
          "<presence to=\"ola@tlen.pl\" type=\"subscribe\"/>"}},
        {zaqAuthDeny, {"<presence to=\"ola@tlen.pl\" type=\"unsubscribed\"/>"}},
        {zaqAuthCancelled, {}},
        {-1, {}},
        {0, {}},
        {1, {}},
        {6, {}},
        {7, {}},
    };
    for (const auto& entry : cases) {
        // Cleared for each case so that only this answer's packets are compared.
        host.sent.clear();
        // The contact record carries netId 0, and the grant and deny answers are still acted on.
        zaqContactId contact{sizeof(zaqContactId), nullptr, u"ola@tlen.pl", u"TLEN", 0, 0, 0, nullptr};
        protocol.authAnswer(&contact, entry.answer);
        EXPECT_EQ(host.sent, entry.sent) << entry.answer;
    }
}
