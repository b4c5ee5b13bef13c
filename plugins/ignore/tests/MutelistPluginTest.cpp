// mutelist.plug and the test protocol plug-in, both loaded by the real plug-in manager, with the host's menus,
// settings services and protocol registry.
#include "BuildPaths.h"
#include "EventManager.h"
#include "FunctionManager.h"
#include "HostMenus.h"
#include "HostTable.h"
#include "LogService.h"
#include "MenuManager.h"
#include "MenuTestSupport.h"
#include "PluginFolders.h"
#include "PluginManager.h"
#include "ProfileManager.h"
#include "ProtocolManager.h"
#include "RecordingLogView.h"
#include "SettingsServices.h"
#include "SettingsStore.h"
#include "StatesMapper.h"
#include "TemporaryHome.h"

#include "zaq/zaqMessage.h"
#include "zaq/zaqProtocol.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The test protocol plug-in copied from ZAQ_PLUGIN_TEST_DIR. Its scripted accounts and journal
// stand in for a real network.
const QString kProtocolFile = QStringLiteral("zaq_test_protocol.plug");
const QString kMutelistFile = QStringLiteral("mutelist.plug");
// The text of the incoming line that mutelist raises after a message is sent to a blocked contact.
const QString kNotice =
    QStringLiteral("Wysyłasz wiadomość do zablokowanego użytkownika. Wiesz, że nie otrzymasz odpowiedzi?");

struct SeenEvent
{
    // The numeric type and phase from the event, with the flags and text from the message it
    // carries.
    int32_t type;
    int32_t phase;
    uint32_t flags;
    QString text;
};
// Filled by RecordEvent, and once by hand in the notice test to mark where the conversation shows
// the sent line.
std::vector<SeenEvent> g_seen;

// Keeps only events of type 5 or 6 that carry both an event and a message. It always answers 0.
int32_t RecordEvent(zaqWParam wParam, zaqLParam lParam, void*)
{
    const auto* event = reinterpret_cast<const zaqProtocolEvent*>(wParam);
    const auto* message = reinterpret_cast<const zaqMessage*>(lParam);
    if (event != nullptr && message != nullptr && (event->type == 5 || event->type == 6))
        g_seen.push_back({event->type, event->phase, message->flags, QString::fromUtf16(message->text)});
    return 0;
}

class MutelistPluginTest : public testing::Test
{
protected:
    // The two environment variables tell the test protocol where to write its journal and read its
    // script, so they are set before it loads. Profile "Jan" is created, loaded and selected, so
    // GetProfileDir names its folder for the settings services, the states map and the list file.
    // The protocol manager, states mapper and menus become globals before any plug-in starts.
    void SetUp() override
    {
        g_seen.clear();
        qputenv("ZAQ_TEST_PROTOCOL_JOURNAL", JournalPath().toUtf8());
        qputenv("ZAQ_TEST_PROTOCOL_SCRIPT", ScriptPath().toUtf8());
        ASSERT_TRUE(QDir().mkpath(programDir));
        CreateFunctionManager();
        CreateEventManager();
        RegisterLogService();
        profiles = std::make_unique<CProfileManager>(programDir);
        g_pProfileManager = profiles.get();
        CProfileInfo request;
        request.name = QStringLiteral("Jan");
        request.flags = CProfileInfo::kCreateInUserRoot;
        ASSERT_EQ(profiles->CreateProfile(request), 1);
        profiles->LoadProfiles();
        profiles->SelectProfile(0);
        RegisterSettingsServices({[this] { return profiles->GetProfileDir(); }});
        map = std::make_unique<CStatesMapper>(profiles->GetProfileDir() + QStringLiteral(".db/statusMap.xml"));
        g_pStatesMapper = map.get();
        protocols = std::make_unique<CProtocolManager>();
        g_pProtocolManager = protocols.get();
        menus = std::make_unique<CMenuManager>();
        AddHostMenus(*menus, {});
        protocols->SetAccountMenus(menus.get());
        const QString folder = profiles->GetDataRoot() + QStringLiteral("plugins/");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(
            QFile::copy(qEnvironmentVariable("ZAQ_PLUGIN_TEST_DIR") + u'/' + kProtocolFile, folder + kProtocolFile));
        ASSERT_TRUE(QFile::copy(QString::fromUtf8(MUTELIST_PLUGIN), folder + kMutelistFile));
        // Two Tlen accounts. The journal lines name them netId 1 and netId 2, matching script
        // indexes 0 and 1.
        WriteScript("account TLEN Tlen uuid-a 0\naccount TLEN Tlen uuid-b 0\n");
        // The recorder is hooked last and removed in TearDown after the plug-ins stop.
        recorder = HostTable()->hookEvent(ZAQ_EVENT_PROTOCOL_EVENT, RecordEvent);
    }
    void TearDown() override
    {
        // The plug-ins stop first, while the menus, protocols and managers they call still exist.
        // Each global is cleared before its object is destroyed, and the environment is cleared
        // last.
        plugins.reset();
        HostTable()->unhookEvent(recorder);
        protocols->SetAccountMenus(nullptr);
        RemoveHostMenus();
        menus.reset();
        g_pProtocolManager = nullptr;
        protocols.reset();
        g_pStatesMapper = nullptr;
        map.reset();
        g_pProfileManager = nullptr;
        profiles.reset();
        DeleteEventManager();
        DeleteFunctionManager();
        qunsetenv("ZAQ_TEST_PROTOCOL_JOURNAL");
        qunsetenv("ZAQ_TEST_PROTOCOL_SCRIPT");
    }

    void WriteScript(const QByteArray& script) const
    {
        QFile file(ScriptPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(script);
    }
    void Start()
    {
        plugins = std::make_unique<CPluginManager>(HostTable());
        plugins->ScanAll();
        ASSERT_EQ(plugins->Count(), 2);
        for (int index = 0; index < plugins->Count(); ++index)
            ASSERT_EQ(plugins->StartPlugin(index), 1);
    }
    // The temporary u16string lasts until the end of the full expression, so the pointer stays
    // valid for the whole CallService call.
    static zaqResult Run(const QString& line)
    {
        return g_pFunctionManager->CallService(u"TestProtocol/Run",
                                               reinterpret_cast<zaqWParam>(line.toStdU16String().c_str()), 0);
    }
    // As a conversation sends: "halo" to abc on the first Tlen account, through the protocol's "PFMessageSend".
    static zaqResult SendHaloToAbc()
    {
        const std::u16string id = u"abc", netClass = u"TLEN", text = u"halo";
        zaqMessage message{};
        message.size = sizeof(zaqMessage);
        message.contact.contactId = id.c_str();
        message.contact.netClass = netClass.c_str();
        message.contact.netId = 1;
        message.text = text.c_str();
        message.flags = zaqMessageSent | zaqMessageChat;
        return g_pFunctionManager->CallService(u"TLEN/1/PFMessageSend", reinterpret_cast<zaqWParam>(&message), 0);
    }
    QStringList ContactMenu(const MenuSelection& selection)
    {
        CUIMenu* menu = menus->BuildMenu("ZAQ/Menu/Contact", "ZAQ/Loc/MainWND", 0, selection);
        return menu != nullptr ? MenuTexts(menu->GetSafeHmenu()) : QStringList{"<none>"};
    }
    // The menu is built first because command ids come from building it. An id of 0 fails the
    // assert before any command is processed.
    void Choose(const QString& itemId, FakeListItem& contact)
    {
        ContactMenu({&contact});
        const int32_t command = menus->GetCommandId("ZAQ/Menu/Contact", itemId);
        ASSERT_NE(command, 0);
        menus->ProcessCommand(command, 0, "ZAQ/Loc/MainWND", {&contact});
    }
    // A line matches only if it starts with the call name followed by a space, so "message" does
    // not match a longer word.
    QStringList JournalOf(const QString& call) const
    {
        return PluginFolders::ReadJournal(JournalPath())
            .filter(QRegularExpression(QStringLiteral("^") + call + QStringLiteral(" ")));
    }
    QByteArray ReadList() const
    {
        QFile file(ListFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    QString ListFile() const { return profiles->GetProfileDir() + QStringLiteral("ignoreList.xml"); }
    QString JournalPath() const { return home.Path() + QStringLiteral("/journal.txt"); }
    QString ScriptPath() const { return home.Path() + QStringLiteral("/script.txt"); }

    TemporaryHome home;
    RecordingLogView log;
    const QString programDir = home.Path() + QStringLiteral("/program/");
    std::unique_ptr<CProfileManager> profiles;
    std::unique_ptr<CStatesMapper> map;
    std::unique_ptr<CProtocolManager> protocols;
    std::unique_ptr<CMenuManager> menus;
    std::unique_ptr<CPluginManager> plugins;
    zaqHookHandle recorder = 0;
};

} // namespace

// One menu block vetoes "abc" on both accounts (veto 1 on TLEN 1 and TLEN 2), while "Abc" passes
// with veto 0, so key matching keeps case. With the question off, nothing is sent to the stranger.
// Unblocking lets "abc" through and rewrites the file with an empty root.
TEST_F(MutelistPluginTest, ABlockVetoesTheKeyOnEveryAccountAtOnceOnDiskButNotAnotherCase)
{
    Start();
    EXPECT_TRUE(log.LinesWithTag(QStringLiteral("IGNR")).join(u'\n').contains(u"mutelist plugin is loading..."));
    FakeListItem abc{"abc", "TLEN", 1};
    EXPECT_EQ(ContactMenu({&abc}), QStringList{"Zablokuj kontakt"});
    Choose(QStringLiteral("mutelist/BlockMenu"), abc);
    EXPECT_EQ(ContactMenu({&abc}), QStringList{"Odblokuj kontakt"}) << "a blocked contact offers the unblock item";

    // The file is read while mutelist is still running.
    EXPECT_EQ(ReadList(), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                     "<ignoreList><item>abc/TLEN</item></ignoreList>"))
        << "the block reaches the disk before the plug-in stops";

    Run(QStringLiteral("chat 0 abc jeden"));
    Run(QStringLiteral("chat 1 abc dwa"));
    Run(QStringLiteral("chat 0 Abc trzy"));
    EXPECT_EQ(
        JournalOf(QStringLiteral("message")),
        QStringList({"message TLEN 1 abc 5 veto 1", "message TLEN 2 abc 5 veto 1", "message TLEN 1 Abc 5 veto 0"}));
    EXPECT_TRUE(JournalOf(QStringLiteral("PFMessageSend")).isEmpty()) << "the question is off and nobody is asked";

    Choose(QStringLiteral("mutelist/UnBlockMenu"), abc);
    Run(QStringLiteral("chat 0 abc cztery"));
    EXPECT_EQ(JournalOf(QStringLiteral("message")).last(), "message TLEN 1 abc 5 veto 0");
    EXPECT_EQ(ReadList(), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ignoreList/>"));
    // Built menus are destroyed before TearDown removes the menu manager.
    menus->DestroyBuiltMenus();
}

// A contact of class "SMS" and a selection of two contacts both get a menu with no items.
TEST_F(MutelistPluginTest, NoItemForAnSmsContactOrTwoContactsAndASecondBlockAddsNothing)
{
    Start();
    FakeListItem sms{"+48600100200", "SMS", 1}, one{"one", "TLEN", 1}, two{"two", "TLEN", 1};
    EXPECT_EQ(ContactMenu({&sms}), QStringList{});
    EXPECT_EQ(ContactMenu({&one, &two}), QStringList{});
    Choose(QStringLiteral("mutelist/BlockMenu"), one);
    // The menu is rebuilt so that the unblock command id below belongs to a current build.
    ContactMenu({&one});
    menus->ProcessCommand(menus->GetCommandId("ZAQ/Menu/Contact", "mutelist/UnBlockMenu"), 0, "ZAQ/Loc/MainWND",
                          {&one});
    // Blocking a key that is already blocked adds no second item, and after the stop the file
    // holds one/TLEN once.
    Choose(QStringLiteral("mutelist/BlockMenu"), one);
    Choose(QStringLiteral("mutelist/BlockMenu"), one);
    plugins.reset();
    EXPECT_EQ(ReadList(), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                     "<ignoreList><item>one/TLEN</item></ignoreList>"));
    menus->DestroyBuiltMenus();
}

// The send still answers 0 and reaches the protocol's PFMessageSend. g_seen must then hold the
// outgoing before and after events, then the marker pushed by hand after the send, and then the
// notice as an incoming after-phase event. The notice therefore arrives later than the send call
// itself.
TEST_F(MutelistPluginTest, SendingToABlockedContactStillSendsAndRaisesTheNoticeBelowTheSentLine)
{
    Start();
    FakeListItem abc{"abc", "TLEN", 1};
    Choose(QStringLiteral("mutelist/BlockMenu"), abc);
    g_seen.clear();
    EXPECT_EQ(SendHaloToAbc(), 0) << "the message is sent";
    // As the conversation does once the protocol answers that it sent the line.
    g_seen.push_back({0, 0, 0, QStringLiteral("the sent line shown")});
    EXPECT_EQ(JournalOf(QStringLiteral("PFMessageSend")), QStringList{"PFMessageSend TLEN 1 abc 6 0 halo"});
    // qWaitFor keeps processing events for up to 30 s until the fourth entry appears. The size
    // check after it shows that no fifth entry arrived.
    ASSERT_TRUE(QTest::qWaitFor([] { return g_seen.size() >= 4; }, 30000));
    ASSERT_EQ(g_seen.size(), 4u);
    EXPECT_EQ(g_seen[0].type, zaqEventMessageOut);
    EXPECT_EQ(g_seen[0].phase, zaqPhaseBefore);
    EXPECT_EQ(g_seen[1].type, zaqEventMessageOut);
    EXPECT_EQ(g_seen[1].phase, zaqPhaseAfter);
    EXPECT_EQ(g_seen[2].text, QStringLiteral("the sent line shown"))
        << "the notice answers the line, so it comes after it";
    EXPECT_EQ(g_seen[3].type, zaqEventMessageIn);
    EXPECT_EQ(g_seen[3].phase, zaqPhaseAfter);
    // The notice carries this exact raw flag value.
    EXPECT_EQ(g_seen[3].flags, 0x104u);
    EXPECT_EQ(g_seen[3].text, kNotice);
    menus->DestroyBuiltMenus();
}

// The plug-ins stop before any events are processed, so only the two outgoing events of the send
// are recorded. The notice that was still waiting never arrives.
TEST_F(MutelistPluginTest, ANoticeStillWaitingWhenThePluginStopsIsDropped)
{
    Start();
    FakeListItem abc{"abc", "TLEN", 1};
    Choose(QStringLiteral("mutelist/BlockMenu"), abc);
    g_seen.clear();
    EXPECT_EQ(SendHaloToAbc(), 0);
    menus->DestroyBuiltMenus();
    plugins.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(g_seen.size(), 2u) << "no notice from a plug-in that has stopped";
}

// A null event, an event whose contact pointer is null, and a message with every pointer null each
// get 0 from the protocol-hooks service.
TEST_F(MutelistPluginTest, ANullEventOrMessageAnswersZero)
{
    Start();
    zaqProtocolEvent event{sizeof(zaqProtocolEvent), u"TLEN", 1, zaqEventMessageIn, zaqPhaseBefore, nullptr};
    zaqMessage empty{};
    empty.size = sizeof(zaqMessage);
    empty.flags = zaqMessageChat | zaqMessageReceived;
    EXPECT_EQ(g_pFunctionManager->CallService(ZAQ_SERVICE_CALL_PROTOCOL_HOOKS, 0, 0), 0);
    EXPECT_EQ(g_pFunctionManager->CallService(ZAQ_SERVICE_CALL_PROTOCOL_HOOKS, reinterpret_cast<zaqWParam>(&event), 0),
              0);
    EXPECT_EQ(g_pFunctionManager->CallService(ZAQ_SERVICE_CALL_PROTOCOL_HOOKS, reinterpret_cast<zaqWParam>(&event),
                                              reinterpret_cast<zaqLParam>(&empty)),
              0);
}

// Two status changes on both accounts are journalled with veto 0, so neither is taken for a
// message.
TEST_F(MutelistPluginTest, EventsThatCarryNoMessagePassWithoutTheirDataReadAsOne)
{
    Start();
    // An own status change hands the hooks a presence, whose fields would make a message's contact of garbage.
    Run(QStringLiteral("own 0 2 opis"));
    Run(QStringLiteral("own 1 7"));
    EXPECT_EQ(JournalOf(QStringLiteral("own")), (QStringList{"own TLEN 1 2 veto 0", "own TLEN 2 7 veto 0"}));
}

// The unclosed file is written before Start. The log says it was kept aside, a ".damaged" copy
// exists, and "abc" is no longer blocked.
TEST_F(MutelistPluginTest, ADamagedFileIsKeptAsideAndTheListStartsEmpty)
{
    QFile file(ListFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<ignoreList><item>abc/TLEN</item>");
    file.close();
    Start();
    EXPECT_TRUE(log.LinesWithTag(QStringLiteral("IGNR")).join(u'\n').contains(u"kept aside"));
    EXPECT_TRUE(QFile::exists(ListFile() + QStringLiteral(".damaged")));
    Run(QStringLiteral("chat 0 abc jeden"));
    EXPECT_EQ(JournalOf(QStringLiteral("message")), QStringList{"message TLEN 1 abc 5 veto 0"});
}

TEST_F(MutelistPluginTest, AStrangerIsAskedThroughTheProtocolAndABlockedSenderNever)
{
    {
        // This inner scope closes the store before Start, so mutelist loads with the question
        // already switched on.
        CSettingsStore store(profiles->GetProfileDir() + QStringLiteral("mutelist.config"));
        store.SetInt(QStringLiteral("Ignore/FAKEnable"), 1);
        store.Save();
    }
    Start();
    FakeListItem blocked{"zly", "TLEN", 1};
    Choose(QStringLiteral("mutelist/BlockMenu"), blocked);
    // Both senders are vetoed, but only the stranger on the second account gets the question. That
    // question goes out through TLEN 2.
    Run(QStringLiteral("chat 0 zly hej"));
    Run(QStringLiteral("chat 1 obcy hej"));
    EXPECT_EQ(JournalOf(QStringLiteral("message")),
              QStringList({"message TLEN 1 zly 5 veto 1", "message TLEN 2 obcy 5 veto 1"}));
    EXPECT_EQ(JournalOf(QStringLiteral("PFMessageSend")),
              QStringList{"PFMessageSend TLEN 2 obcy 6 1 Aby wykluczyć, że jesteś botem, napisz mi proszę, czy lew "
                          "jest kotem?"})
        << "the reply goes through the sender's account, marked as automatic, never to the blocked sender";
    menus->DestroyBuiltMenus();
}
