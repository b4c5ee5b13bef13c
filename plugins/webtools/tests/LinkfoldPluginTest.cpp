// linkfold.plug loaded by the real plug-in manager beside the test protocol plug-in (and mutelist), with the host's
// menus, settings services, protocol registry and options window; the conversation's line service is recorded.
#include "BuildPaths.h"
#include "FreePort.h"
#include "HostMenus.h"
#include "HostTable.h"
#include "LoopbackConnect.h"
#include "LoopbackHttpServer.h"
#include "MenuManager.h"
#include "MenuTestSupport.h"
#include "OptionsDialog.h"
#include "OptionsFixture.h"
#include "PluginFolders.h"
#include "PluginManager.h"
#include "ProtocolManager.h"
#include "SettingsServices.h"
#include "StatesMapper.h"
#include "WndOptions.h"

#include "Button.h"
#include "ComboBox.h"
#include "FileDialog.h"
#include "Messages.h"

#include "zaq/zaqChatWindow.h"
#include "zaq/zaqMessage.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Texts passed to the show-message service during one test; SetUp empties it and RecordShown fills
// it.
QStringList g_shown;

// Registered as the host's show-message service: wParam carries a zaqMessage whose UTF-16 text is
// recorded, and every call answers 1.
zaqResult RecordShown(zaqWParam wParam, zaqLParam, void*)
{
    const auto* message = reinterpret_cast<const zaqMessage*>(wParam);
    g_shown << QString::fromUtf16(message->text);
    return 1;
}

// Fetches `path` from the loopback port and answers only the status line, or "<no connection>"
// when connecting fails, so tests can compare whole strings such as "HTTP/1.1 403 Forbidden".
QByteArray StatusOf(uint16_t port, const QString& path)
{
    const int socket = ConnectToLoopback(port);
    if (socket < 0)
        return "<no connection>";
    const QByteArray request = "GET " + path.toUtf8() + " HTTP/1.1\r\n\r\n";
    ::send(socket, request.constData(), static_cast<size_t>(request.size()), MSG_NOSIGNAL);
    QByteArray answer;
    char buffer[4096];
    // Reads until the server closes the connection, a read fails, or nothing arrives for 60
    // seconds.
    for (;;) {
        pollfd wait{socket, POLLIN, 0};
        if (::poll(&wait, 1, 60000) <= 0)
            break;
        const ssize_t count = ::recv(socket, buffer, sizeof(buffer), 0);
        if (count <= 0)
            break;
        answer.append(buffer, count);
    }
    ::close(socket);
    // Headers and body after the first \r\n are cut off.
    return answer.left(answer.indexOf("\r\n"));
}

// The ids of this process's threads that carry its own name: the plain threads, not Qt's named ones.
QStringList PlainThreads()
{
    // Each thread's name comes from its procfs comm file; one that can't be opened reads as empty.
    const auto nameOf = [](const QString& task) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        return comm.open(QIODevice::ReadOnly) ? comm.readAll() : QByteArray();
    };
    // The main thread's task id is the process id, so this reads the name the plain threads share.
    const QByteArray own = nameOf(QString::number(::getpid()));
    QStringList threads;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (nameOf(task) == own)
            threads << task;
    return threads;
}

// A client that sends `request` and then reads nothing: a download stalls once the socket's buffers fill.
int StalledClient(uint16_t port, const QByteArray& request)
{
    // The receive buffer is shrunk before connecting so the server's writes of a large file block
    // after a few kilobytes; the socket is left open and unread for the caller to close.
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int small = 4096;
    ::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    ::send(socket, request.constData(), static_cast<size_t>(request.size()), MSG_NOSIGNAL);
    return socket;
}

// True when a listener may bind `port` on every interface again.
bool PortIsFree(uint16_t port)
{
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(probe, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    // Both bind and listen must succeed; the probe is closed either way, so the port is left as it
    // was.
    const bool bound =
        ::bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 && ::listen(probe, 1) == 0;
    ::close(probe);
    return bound;
}

// Fixture running the real plug-in manager: each test writes linkfold.config through Configure,
// then calls Start, and reads the plug-ins' effects back from the journal, the log, g_shown and
// the menus.
class LinkfoldPluginTest : public OptionsFixture
{
protected:
    void SetUp() override
    {
        OptionsFixture::SetUp();
        g_shown.clear();
        // Set before any plug-in loads, and removed in TearDown.
        qputenv("ZAQ_TEST_PROTOCOL_JOURNAL", JournalPath().toUtf8());
        qputenv("ZAQ_TEST_PROTOCOL_SCRIPT", ScriptPath().toUtf8());
        RegisterSettingsServices({[this] { return profiles->GetProfileDir(); }});
        g_pFunctionManager->AddService(ZAQ_SERVICE_SHOW_MESSAGE, RecordShown);
        // These host globals point at fixture-owned objects; TearDown nulls each before freeing
        // it.
        map = std::make_unique<CStatesMapper>(profiles->GetProfileDir() + QStringLiteral(".db/statusMap.xml"));
        g_pStatesMapper = map.get();
        protocols = std::make_unique<CProtocolManager>();
        g_pProtocolManager = protocols.get();
        menus = std::make_unique<CMenuManager>();
        AddHostMenus(*menus, {});
        options = std::make_unique<CWndOptions>();
        RegisterAddOptionsPageService(*options);
        folder = profiles->GetDataRoot() + QStringLiteral("plugins/");
        ASSERT_TRUE(QDir().mkpath(folder));
        // Plug-ins are copied into the profile's plugins folder, where Start's scan finds them.
        Install(QString::fromUtf8(LINKFOLD_PLUGIN), QStringLiteral("linkfold.plug"));
        Install(qEnvironmentVariable("ZAQ_PLUGIN_TEST_DIR") + QStringLiteral("/zaq_test_protocol.plug"),
                QStringLiteral("zaq_test_protocol.plug"));
        QFile script(ScriptPath());
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The file is closed and flushed when `script` leaves scope at the end of SetUp, before
        // any test calls Start.
        script.write("account TLEN Tlen uuid-a 0\n");
        // By default the echo page is HTML with no address in it, so detection fails; a test that
        // wants a detected address serves another answer before Start.
        echo.ServeFile("/getIP.php", "<html>no address</html>");
        ASSERT_TRUE(QDir().mkpath(home.ConfigHome() + QStringLiteral("/zaq")));
        QSettings config(home.ConfigHome() + QStringLiteral("/zaq/zaq.conf"), QSettings::IniFormat);
        // Linkfold/EchoUrl in zaq.conf points the plug-in's address lookup at the loopback echo
        // server.
        config.setValue(QStringLiteral("Linkfold/EchoUrl"), QString::fromStdString(echo.Address("/getIP.php")));
        config.sync();
        // The file the file dialog hands over when sharing; the large-download test replaces its
        // content.
        file = home.Path() + QStringLiteral("/do-wyslania.txt");
        QFile shared(file);
        ASSERT_TRUE(shared.open(QIODevice::WriteOnly));
        shared.write("plik");
    }
    // Runs in the reverse order of SetUp: the plug-ins are unloaded first, while the menus,
    // options window and protocol manager they registered with still exist.
    void TearDown() override
    {
        CFileDialog::SetChooser({});
        // An options window a test left open is cancelled before it is destroyed.
        if (options->GetSafeHwnd() != nullptr)
            options->SendMessage(WM_COMMAND, IDCANCEL, 0);
        plugins.reset();
        options.reset();
        menus->DestroyBuiltMenus();
        RemoveHostMenus();
        menus.reset();
        g_pProtocolManager = nullptr;
        protocols.reset();
        g_pStatesMapper = nullptr;
        map.reset();
        qunsetenv("ZAQ_TEST_PROTOCOL_JOURNAL");
        qunsetenv("ZAQ_TEST_PROTOCOL_SCRIPT");
        OptionsFixture::TearDown();
    }

    void Install(const QString& from, const QString& name) const
    {
        ASSERT_TRUE(QFile::copy(from, folder + name)) << from.toStdString();
    }
    // Loads the existing file first, so keys set by earlier calls stay; a QVariant holding an int
    // is stored as an int, anything else as a string.
    void Configure(const std::vector<std::pair<QString, QVariant>>& values) const
    {
        CSettingsStore settings(profiles->GetProfileDir() + QStringLiteral("linkfold.config"));
        settings.Load();
        for (const auto& [key, value] : values) {
            if (value.typeId() == QMetaType::Int)
                settings.SetInt(key, value.toInt());
            else
                settings.SetString(key, value.toString());
        }
        settings.Save();
    }
    // The server on a free port, its links naming 127.0.0.1; answers the port.
    uint16_t ConfigureServerOnLoopback() const
    {
        const uint16_t port = FreePort();
        Configure({{QStringLiteral("Http/Enable"), 1},
                   {QStringLiteral("Http/Port"), int(port)},
                   {QStringLiteral("Url/HostType"), 1},
                   {QStringLiteral("Url/UserHost"), QStringLiteral("127.0.0.1")}});
        return port;
    }
    // Scans the plugins folder and starts every plug-in found, each of which must answer 1;
    // `count` is 2 for linkfold and the test protocol, 3 when a test also installs mutelist.
    void Start(int count = 2)
    {
        plugins = std::make_unique<CPluginManager>(HostTable());
        plugins->ScanAll();
        ASSERT_EQ(plugins->Count(), count);
        for (int index = 0; index < plugins->Count(); ++index)
            ASSERT_EQ(plugins->StartPlugin(index), 1);
    }
    static zaqResult Run(const QString& line)
    {
        // The UTF-16 copy lives until the call returns, since the service gets only its pointer.
        const std::u16string text = line.toStdU16String();
        return g_pFunctionManager->CallService(u"TestProtocol/Run", reinterpret_cast<zaqWParam>(text.c_str()), 0);
    }
    QStringList Menu(const char* location, const MenuSelection& selection)
    {
        CUIMenu* menu = menus->BuildMenu("ZAQ/Menu/Contact", location, 0, selection);
        return menu != nullptr ? MenuTexts(menu->GetSafeHmenu()) : QStringList{"<none>"};
    }
    // Shares the file through the conversation's item, the file dialog answered with `path`.
    void Share(FakeListItem& contact, const QString& path)
    {
        int asked = 0;
        CFileDialog::SetChooser([&asked, path](const CFileDialog&) {
            ++asked;
            return QStringList{path};
        });
        // A zero id means the item wasn't found; the tests build the conversation's menu before
        // sharing.
        const int32_t command = menus->GetCommandId("ZAQ/Menu/Contact", "RIR/Send");
        ASSERT_NE(command, 0);
        menus->ProcessCommand(command, 0, "ZAQ/Loc/ChatWND", {&contact});
        // Cleared at once so later dialogs aren't answered with `path`.
        CFileDialog::SetChooser({});
        EXPECT_EQ(asked, 1) << "the item asks for the file";
    }
    QStringList SentLinks() const
    {
        QStringList links;
        // From each PFMessageSend journal line the link is taken as the seventh space-separated
        // field and everything after it.
        for (const QString& line : PluginFolders::ReadJournal(JournalPath()))
            if (line.startsWith(u"PFMessageSend "))
                links << line.section(u' ', 6);
        return links;
    }
    QStringList Warnings() const
    {
        QStringList texts;
        // Only log lines of level -2 are kept; tests compare them with the plug-in's messages to
        // the user.
        for (const LogLine& line : log.lines)
            if (line.level == -2)
                texts << line.text;
        return texts;
    }
    QString JournalPath() const { return home.Path() + QStringLiteral("/journal.txt"); }
    QString ScriptPath() const { return home.Path() + QStringLiteral("/script.txt"); }

    // Serves the page that Linkfold/EchoUrl names; tests change its answer with ServeFile.
    LoopbackHttpServer echo;
    QString folder;
    QString file;
    std::unique_ptr<CStatesMapper> map;
    std::unique_ptr<CProtocolManager> protocols;
    std::unique_ptr<CMenuManager> menus;
    std::unique_ptr<CWndOptions> options;
    std::unique_ptr<CPluginManager> plugins;
};

} // namespace

TEST_F(LinkfoldPluginTest, TheItemShowsOnlyInAConversationsMenuForOneContactWhileTheServerIsOn)
{
    Configure({{QStringLiteral("Http/Enable"), 1}, {QStringLiteral("Http/Port"), int(FreePort())}});
    Start();
    EXPECT_TRUE(log.LinesWithTag(QStringLiteral("WIBI")).join(u'\n').contains(u"Linkfold 7 is loading..."));
    FakeListItem one{"abc", "TLEN", 1}, two{"xyz", "TLEN", 1};
    // Only the conversation window with exactly one contact gets the item; the main window and a
    // two-contact selection give empty menus.
    EXPECT_EQ(Menu("ZAQ/Loc/ChatWND", {&one}), QStringList{"Wyslij plik (srv http)..."});
    EXPECT_EQ(Menu("ZAQ/Loc/MainWND", {&one}), QStringList{});
    EXPECT_EQ(Menu("ZAQ/Loc/ChatWND", {&one, &two}), QStringList{});
}

TEST_F(LinkfoldPluginTest, WithTheUsersHostUnsetTheLinkNamesAllInterfacesOnTheDefaultPort)
{
    Configure({{QStringLiteral("Url/HostType"), 1}});
    Start();
    FakeListItem abc{"abc", "TLEN", 1};
    Menu("ZAQ/Loc/ChatWND", {&abc});
    Share(abc, file);
    ASSERT_EQ(SentLinks().size(), 1);
    // The id between /file/ and the final slash is 36 lowercase hex digits and dashes.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^http://0\\.0\\.0\\.0:81/file/[0-9a-f-]{36}/$"))
                    .match(SentLinks().front())
                    .hasMatch())
        << SentLinks().front().toStdString();
    EXPECT_EQ(g_shown, SentLinks()) << "the sent link is shown as the user's own line";
}

TEST_F(LinkfoldPluginTest, OneFileSharedTwiceGivesTwoLinksEachGoodOnce)
{
    const uint16_t port = ConfigureServerOnLoopback();
    Start();
    FakeListItem abc{"abc", "TLEN", 1};
    Menu("ZAQ/Loc/ChatWND", {&abc});
    // One chooser answers both shares, without the count that Share checks.
    CFileDialog::SetChooser([this](const CFileDialog&) { return QStringList{file}; });
    const int32_t command = menus->GetCommandId("ZAQ/Menu/Contact", "RIR/Send");
    menus->ProcessCommand(command, 0, "ZAQ/Loc/ChatWND", {&abc});
    menus->ProcessCommand(command, 0, "ZAQ/Loc/ChatWND", {&abc});
    CFileDialog::SetChooser({});
    const QStringList links = SentLinks();
    ASSERT_EQ(links.size(), 2);
    EXPECT_NE(links[0], links[1]);
    for (const QString& link : links) {
        // Each link answers 200 the first time and 404 after, so one download uses a link up.
        EXPECT_EQ(StatusOf(port, QUrl(link).path()), "HTTP/1.1 200 OK") << link.toStdString();
        EXPECT_EQ(StatusOf(port, QUrl(link).path()), "HTTP/1.1 404 Not Found") << "used up";
    }
}

TEST_F(LinkfoldPluginTest, ARefusedMessageIsWithdrawnAndTheUserIsTold)
{
    const uint16_t port = ConfigureServerOnLoopback();
    Start();
    FakeListItem abc{"abc", "TLEN", 1};
    Menu("ZAQ/Loc/ChatWND", {&abc});
    // The test protocol gets the command "refuse 1" before sharing; the link still reaches the
    // journal, but the file behind it is withdrawn.
    Run(QStringLiteral("refuse 1"));
    Share(abc, file);
    ASSERT_EQ(SentLinks().size(), 1);
    EXPECT_TRUE(g_shown.isEmpty());
    EXPECT_EQ(StatusOf(port, QUrl(SentLinks().front()).path()), "HTTP/1.1 404 Not Found") << "withdrawn";
    EXPECT_EQ(Warnings(), QStringList{"Nie udało się wysłać odnośnika do pliku."});
}

TEST_F(LinkfoldPluginTest, WithoutADetectedAddressNoLinkGoesAndTheUserIsTold)
{
    Start();
    FakeListItem abc{"abc", "TLEN", 1};
    // With the default HTML echo answer, detection logs its failure under NTSV; waiting for it
    // makes the share run after detection has ended.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return log.LinesWithTag(QStringLiteral("NTSV")).contains(QStringLiteral("Some problems, ups?")); },
        60000));
    Menu("ZAQ/Loc/ChatWND", {&abc});
    Share(abc, file);
    EXPECT_TRUE(SentLinks().isEmpty()) << "no link without a host: the echo answered a page";
    EXPECT_EQ(Warnings().last(), QStringLiteral("Nie znam adresu zewnętrznego: wpisz host w opcjach Linkfold 7."));
}

TEST_F(LinkfoldPluginTest, TheDetectedAddressGoesIntoTheLink)
{
    // Spaces and a line end around the address are accepted, and the trimmed address goes into the
    // link.
    echo.ServeFile("/getIP.php", " 203.0.113.7\n");
    const uint16_t port = FreePort();
    Configure({{QStringLiteral("Http/Enable"), 1}, {QStringLiteral("Http/Port"), int(port)}});
    Start();
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            return log.LinesWithTag(QStringLiteral("NTSV")).contains(QStringLiteral("Our external IP is: 203.0.113.7"));
        },
        60000));
    FakeListItem abc{"abc", "TLEN", 1};
    Menu("ZAQ/Loc/ChatWND", {&abc});
    Share(abc, file);
    ASSERT_EQ(SentLinks().size(), 1);
    // With no host type configured the link carries the detected address and the configured port.
    EXPECT_TRUE(SentLinks().front().startsWith(QStringLiteral("http://203.0.113.7:%1/file/").arg(port)))
        << SentLinks().front().toStdString();
}

TEST_F(LinkfoldPluginTest, APortInUseIsToldAndThePageSavesAValidPortAndRestartsTheServer)
{
    // Binding port 0 lets the system choose a free port; the socket keeps listening there so the
    // plug-in's own listener can't bind it.
    const int taken = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(::bind(taken, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(taken, 1), 0);
    socklen_t length = sizeof(address);
    ::getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length);
    const int busyPort = ntohs(address.sin_port);
    Configure({{QStringLiteral("Http/Enable"), 1}, {QStringLiteral("Http/Port"), busyPort}});
    Start();
    // Exactly one warning, naming the busy port before the rest of its text.
    ASSERT_EQ(Warnings().size(), 1);
    EXPECT_TRUE(
        Warnings().front().startsWith(QStringLiteral("Serwer HTTP nie może nasłuchiwać na porcie %1: ").arg(busyPort)))
        << Warnings().front().toStdString();
    FakeListItem abc{"abc", "TLEN", 1};
    EXPECT_EQ(Menu("ZAQ/Loc/ChatWND", {&abc}), QStringList{}) << "no link while nothing listens";
    ::close(taken);

    // With `taken` closed, the port is free for the restart that Apply triggers below.
    ASSERT_TRUE(options->Create(CWndOptions::IDD, nullptr));
    options->show();
    options->GetNavigation().SelectItem(QStringLiteral("RIR/Options"));
    COptionsDialog* page = nullptr;
    // The visible COptionsDialog child is the page just selected; hidden pages are skipped.
    for (QWidget* child : options->findChildren<QWidget*>())
        if (auto* found = dynamic_cast<COptionsDialog*>(child); found != nullptr && found->isVisible())
            page = found;
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(options->GetHeadingTitle(), QStringLiteral("Linkfold 7"));
    // Controls by dialog id: 2000 the enable box, 2001 the port, 2002 the host type, 2003 the
    // user's host.
    auto* enabled = dynamic_cast<CButton*>(page->GetDlgItem(2000));
    auto* port = qobject_cast<QLineEdit*>(page->GetDlgItem(2001));
    auto* hostType = dynamic_cast<CComboBox*>(page->GetDlgItem(2002));
    auto* userHost = qobject_cast<QLineEdit*>(page->GetDlgItem(2003));
    ASSERT_TRUE(enabled != nullptr && port != nullptr && hostType != nullptr && userHost != nullptr);
    EXPECT_EQ(enabled->GetCheck(), static_cast<int>(BST_CHECKED));
    EXPECT_EQ(port->text(), QString::number(busyPort));
    EXPECT_EQ(hostType->GetCurSel(), 0);
    EXPECT_TRUE(port->isEnabled());
    EXPECT_FALSE(userHost->isEnabled()) << "the detected address needs no host";
    // Choosing host type 1 and sending the combo's selection-change notice enables the host field,
    // as a user's choice would.
    hostType->SetCurSel(1);
    page->SendMessage(WM_COMMAND, MAKEWPARAM(2002, CBN_SELCHANGE), 0);
    EXPECT_TRUE(userHost->isEnabled());

    // An empty port is refused with a warning.
    port->setText(QString());
    options->OnApply();
    EXPECT_EQ(Warnings().last(), QStringLiteral("Nieprawidłowy numer portu."));
    // Polled for up to 60 seconds until a request for / is answered 403.
    EXPECT_TRUE(QTest::qWaitFor([busyPort] { return StatusOf(busyPort, QStringLiteral("/")).contains("403"); }, 60000))
        << "the stored port stays, and the server now listens on it";

    // A valid port is saved and the server moves: the new port answers 403 to /, the old one
    // refuses connections, and the menu item returns.
    const uint16_t newPort = FreePort();
    port->setText(QString::number(newPort));
    options->OnApply();
    EXPECT_EQ(StatusOf(newPort, QStringLiteral("/")), "HTTP/1.1 403 Forbidden");
    EXPECT_EQ(StatusOf(busyPort, QStringLiteral("/")), "<no connection>");
    EXPECT_EQ(Menu("ZAQ/Loc/ChatWND", {&abc}), QStringList{"Wyslij plik (srv http)..."});

    // Unchecking the enable box and sending its click notice greys out the other three controls;
    // Apply then stops the server.
    enabled->SetCheck(BST_UNCHECKED);
    page->SendMessage(WM_COMMAND, MAKEWPARAM(2000, BN_CLICKED), 0);
    EXPECT_FALSE(port->isEnabled());
    EXPECT_FALSE(hostType->isEnabled());
    EXPECT_FALSE(userHost->isEnabled());
    options->OnApply();
    EXPECT_EQ(StatusOf(newPort, QStringLiteral("/")), "<no connection>");
}

TEST_F(LinkfoldPluginTest, BesideMutelistBothPagesShowTheirOwnControls)
{
    // mutelist makes three plug-ins, hence Start(3).
    Install(QString::fromUtf8(MUTELIST_PLUGIN), QStringLiteral("mutelist.plug"));
    Start(3);
    ASSERT_TRUE(options->Create(CWndOptions::IDD, nullptr));
    options->show();
    // Two rounds, with the window cancelled and created again between them, check the pages once
    // they have been rebuilt.
    for (int round = 0; round < 2; ++round) {
        for (const QString& pageId : {QStringLiteral("RIR/Options"), QStringLiteral("mutelist/Options")}) {
            options->GetNavigation().SelectItem(pageId);
            COptionsDialog* page = nullptr;
            for (QWidget* child : options->findChildren<QWidget*>())
                if (auto* found = dynamic_cast<COptionsDialog*>(child); found != nullptr && found->isVisible())
                    page = found;
            ASSERT_NE(page, nullptr);
            const bool linkfold = pageId == u"RIR/Options";
            // Id 2002 is Linkfold's host-type combo and 2004 exists only on mutelist's page, so
            // each page must show only its own controls.
            EXPECT_EQ(dynamic_cast<CComboBox*>(page->GetDlgItem(2002)) != nullptr, linkfold) << pageId.toStdString();
            EXPECT_EQ(page->GetDlgItem(2004) != nullptr, !linkfold) << pageId.toStdString();
        }
        options->SendMessage(WM_COMMAND, IDCANCEL, 0);
        ASSERT_TRUE(options->Create(CWndOptions::IDD, nullptr));
        options->show();
    }
}

TEST_F(LinkfoldPluginTest, UnloadingUnderLoadEndsEveryThreadAndFreesThePort)
{
    const uint16_t port = ConfigureServerOnLoopback();
    QFile large(file);
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    // 64 << 20 is 67,108,864 bytes, far more than the stalled client's small buffer can take, so
    // the download can't finish.
    ASSERT_TRUE(large.resize(64 << 20)) << "sparse: the server reads zeros";
    large.close();
    // Taken before Start, so any plain thread added afterwards belongs to the plug-in or to this
    // test.
    const QStringList before = PlainThreads();
    Start();
    FakeListItem abc{"abc", "TLEN", 1};
    Menu("ZAQ/Loc/ChatWND", {&abc});
    Share(abc, file);
    ASSERT_EQ(SentLinks().size(), 1);

    // A download stalled mid-file, clients that sent half a request, and clients asking for other paths.
    std::vector<int> clients;
    // The one shared link gets a client that asks for the whole file and reads nothing.
    for (const QString& link : SentLinks())
        clients.push_back(StalledClient(port, "GET " + QUrl(link).path().toUtf8() + " HTTP/1.1\r\n\r\n"));
    // Eight clients send headers without the closing blank line, so the server waits on them for
    // the rest.
    for (int index = 0; index < 8; ++index)
        clients.push_back(StalledClient(port, "GET /file/x/ HTTP/1.1\r\nHost:"));
    std::atomic<bool> unloaded{false};
    std::vector<std::thread> askers;
    // Four threads keep requesting /debug/ until the plug-in is stopped, so requests are in flight
    // while it unloads.
    for (int index = 0; index < 4; ++index)
        askers.emplace_back([port, &unloaded] {
            while (!unloaded)
                StatusOf(port, QStringLiteral("/debug/"));
        });
    // Nine is the stalled download plus the eight half requests; the askers' threads carry the
    // process name too and may add to the count.
    ASSERT_TRUE(QTest::qWaitFor([&] { return PlainThreads().size() >= before.size() + 9; }, 60000))
        << "the server's connection threads are running";

    // Only linkfold is stopped, found by file name; the test protocol stays loaded.
    for (int index = 0; index < plugins->Count(); ++index)
        if (plugins->GetPlugin(index).fileName == u"linkfold.plug")
            plugins->StopPlugin(index);
    unloaded = true;
    for (std::thread& asker : askers)
        asker.join();
    // Taken after the askers are joined, so their threads are gone, and before the clients close,
    // so no plug-in thread could end just because its client left.
    const QStringList after = PlainThreads();
    for (const int client : clients)
        ::close(client);

    for (const QString& thread : after)
        EXPECT_TRUE(before.contains(thread)) << "thread " << thread.toStdString() << " outlived the plug-in";
    EXPECT_EQ(StatusOf(port, QStringLiteral("/")), "<no connection>");
    // Nothing answers on the port any more, and a new listener can bind it on every interface.
    EXPECT_TRUE(PortIsFree(port));
}
