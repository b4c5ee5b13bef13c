// A chat line from a protocol plug-in to the screen and the archive, and the reply back, in one running program.
#include "BuildPaths.h"
#include "ChatEdit.h"
#include "ContactCtrl.h"
#include "FunctionManager.h"
#include "MessageIO.h"
#include "MessageRecvWindow.h"
#include "PluginFolders.h"
#include "ProgramRunSetup.h"
#include "SettingsStore.h"
#include "TemporaryHome.h"
#include "TrayManager.h"
#include "TreeNode.h"
#include "UICommandBar.h"
#include "WebTestSupport.h"
#include "WndChatChild.h"
#include "WndChatHost.h"
#include "WndMessageRecv.h"
#include "ZAQApp.h"
#include "ZAQDlg.h"

#include "Messages.h"
#include "ShellNotifyIcon.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <memory>
#include <vector>

using namespace PluginFolders;

namespace {

// A single integer from the profile's archive, read through a connection of the test's own.
int64_t ArchiveInt(const QString& file, const char* sql)
{
    // Non-fatal checks let a failed open or prepare still reach finalize and close;
    // sqlite3_finalize accepts a null statement.
    sqlite3* handle = nullptr;
    EXPECT_EQ(sqlite3_open_v2(file.toUtf8().constData(), &handle, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(handle);
    // Returns -1 when the query yields no row, so a missing value never reads as a count of 0.
    const int64_t value = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
    sqlite3_finalize(statement);
    sqlite3_close(handle);
    return value;
}

// Runs the real application object inside the test process, in a temporary home where profile
// "Jan" has the test protocol plug-in turned on.
class ChatEndToEnd : public testing::Test
{
protected:
    void SetUp() override
    {
        // Must run before Start: it resets the scripted profile answers and the start-up failure
        // flag, and sets XDG_RUNTIME_DIR.
        PrepareProgramRun(RuntimeDir());
        // The trailing slash matters, because Archive() and the settings file name are appended to
        // this path directly.
        profile = home.DataHome() + QStringLiteral("/zaq/profiles/Jan/");
        ASSERT_TRUE(QDir().mkpath(profile));
        const QString plugins = home.DataHome() + QStringLiteral("/zaq/plugins/");
        ASSERT_TRUE(QDir().mkpath(plugins));
        // The built test plug-in is copied under the name that the plug-in settings below turn on
        // for the profile.
        ASSERT_TRUE(
            QFile::copy(QString::fromUtf8(TEST_PROTOCOL_PLUGIN), plugins + QStringLiteral("zaq_test_protocol.plug")));
        WritePlugSettings(profile, {{QStringLiteral("zaq_test_protocol.plug"), QStringLiteral("1")}});
        const QString script = home.Path() + QStringLiteral("/script.txt");
        QFile scriptFile(script);
        ASSERT_TRUE(scriptFile.open(QIODevice::WriteOnly));
        // The script the protocol plug-in runs when it loads: one account and the contacts the
        // tests talk to.
        scriptFile.write("account TLEN Tlen uuid-a 0\ninfo 0 ja@test serwer\ncontacts 0 2 1\n");
        scriptFile.close();
        // Both variables must be set before Start, because the plug-in is loaded during
        // InitInstance.
        qputenv("ZAQ_TEST_PROTOCOL_SCRIPT", script.toUtf8());
        qputenv("ZAQ_TEST_PROTOCOL_JOURNAL", Journal().toUtf8());
    }
    void TearDown() override
    {
        // `app` stays null when a test failed before Start, and then there is nothing to exit.
        if (app != nullptr)
            app->ExitInstance();
        // The engine's views leave parts of themselves to the event loop, which runs once more before the end.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The application object is destroyed only after the deferred deletions have been
        // delivered.
        app.reset();
        // The variables are cleared so that the next test starts from its own values.
        qunsetenv("ZAQ_TEST_PROTOCOL_SCRIPT");
        qunsetenv("ZAQ_TEST_PROTOCOL_JOURNAL");
        qunsetenv("XDG_RUNTIME_DIR");
    }

    // argv points into m_program, and both are members, so they stay valid for the application
    // object's whole life.
    void Start()
    {
        m_argv = {m_program.data()};
        m_argc = 1;
        app = std::make_unique<CZAQApp>(m_argc, m_argv.data());
        // In a helper, a failed ASSERT only returns from Start, so the calling test goes on to its
        // own null checks.
        ASSERT_TRUE(app->InitInstance());
    }
    // The line goes to the plug-in's service as a pointer to null-terminated UTF-16 text, valid
    // only until this call returns.
    static void Run(const QString& line)
    {
        const std::u16string text = line.toStdU16String();
        g_pFunctionManager->CallService(u"TestProtocol/Run", reinterpret_cast<zaqWParam>(text.c_str()), 0);
    }
    // Null when the router is not a CMessageIO or its chat host is not a CWndChatHost.
    static CWndChatHost* ChatHost()
    {
        auto* router = dynamic_cast<CMessageIO*>(g_pMessageRouter);
        return router != nullptr ? dynamic_cast<CWndChatHost*>(router->GetChatHost()) : nullptr;
    }
    QString Archive() const { return profile + QStringLiteral(".archive/database.sq3"); }
    QString Journal() const { return home.Path() + QStringLiteral("/protocol.txt"); }
    QString RuntimeDir() const { return home.Path() + QStringLiteral("/run"); }

    TemporaryHome home;
    QString profile;
    std::unique_ptr<CZAQApp> app;

private:
    QByteArray m_program = "zaq";
    std::vector<char*> m_argv;
    int m_argc = 0;
};

TEST_F(ChatEndToEnd, ChatLineOpensATabIsArchivedAndTheReplyGoesBackThroughTheProtocol)
{
    Start();
    // An incoming line from kontakt0@test on account 0.
    Run(QStringLiteral("chat 0 kontakt0@test dzien dobry"));

    CWndChatHost* host = ChatHost();
    ASSERT_NE(host, nullptr);
    ASSERT_EQ(host->Tabs().GetItemCount(), 1);
    EXPECT_TRUE(host->IsWindowVisible()) << "the hidden window pops up";
    CWndChatChild* chat = host->TabConversation(0);
    ASSERT_NE(chat, nullptr);
    // The view renders asynchronously, so its page text is read through script and polled until
    // the line shows.
    EXPECT_TRUE(WaitUntil([&] {
        return Evaluate(chat->View(), QStringLiteral("document.body.innerText")).toString().contains(u"dzien dobry");
    }));
    // The received line is archived exactly once with flags 5 for that contact.
    EXPECT_EQ(ArchiveInt(Archive(), "select count(*) from zaq_chat_data where entry_text = 'dzien dobry' "
                                    "and contact_id = 'kontakt0@test' and entry_flags = 5"),
              1);

    // A typing notice from the same contact must switch on the first item of the chat's command
    // bar.
    Run(QStringLiteral("typing 0 kontakt0@test 1"));
    ASSERT_FALSE(chat->CommandBar().Items().empty());
    EXPECT_EQ(chat->CommandBar().Items().front().state, CUICommandBar::kStateOn) << "the typing mark lights";

    // Key clicks go to the active window, so the host must be active and the input focused first.
    host->ShowAndFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host));
    chat->Input().Focus();
    // The QByteArray holds the 9 letters without the terminating null, so exactly "odpowiedz" is
    // typed.
    for (const char character : QByteArray("odpowiedz"))
        QTest::keyClick(host->windowHandle(), character);
    QTest::keyClick(host->windowHandle(), Qt::Key_Return);

    EXPECT_TRUE(WaitUntil([&] {
        // The reply reaches the protocol as a send call for kontakt0@test carrying the typed text.
        return ReadJournal(Journal()).contains(u"PFMessageSend TLEN 1 kontakt0@test 6 0 odpowiedz"_qs);
    })) << ReadJournal(Journal()).join(u'\n').toStdString();
    // After sending, the input is emptied and the reply is shown in the same view.
    EXPECT_TRUE(chat->Input().GetText().isEmpty());
    EXPECT_TRUE(WaitUntil([&] {
        return Evaluate(chat->View(), QStringLiteral("document.body.innerText")).toString().contains(u"odpowiedz");
    }));
    // The sent reply is archived with flags 6, unlike the received line's 5.
    EXPECT_EQ(ArchiveInt(Archive(), "select count(*) from zaq_chat_data where entry_text = 'odpowiedz' and "
                                    "entry_flags = 6"),
              1);
    // With exactly one distinct index_id, the received and the sent line share one archive
    // conversation.
    EXPECT_EQ(ArchiveInt(Archive(), "select count(distinct index_id) from zaq_chat_data"), 1)
        << "both lines belong to one conversation";
}

TEST_F(ChatEndToEnd, PolishLettersOfTheProtocolArriveAsTheyAreAndADoubleClickOpensTheContactsChat)
{
    Start();
    // Polish letters must survive the trip from the plug-in through UTF-16 to the page and the
    // UTF-8 archive.
    Run(QStringLiteral("chat 0 kontakt0@test dzień dobry, żółwiu"));
    CWndChatHost* host = ChatHost();
    ASSERT_NE(host, nullptr);
    ASSERT_EQ(host->Tabs().GetItemCount(), 1);
    EXPECT_TRUE(WaitUntil([&] {
        return Evaluate(host->TabConversation(0)->View(), QStringLiteral("document.body.innerText"))
            .toString()
            .contains(u"dzień dobry, żółwiu");
    }));
    EXPECT_EQ(ArchiveInt(Archive(), "select count(*) from zaq_chat_data where entry_text = 'dzień dobry, żółwiu'"), 1);

    CContactCtrl& list = g_pMainWnd->ContactList();
    // The list is painted once into an image before the contact's rectangle is read; the image
    // itself is never examined.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(g_pMainWnd));
    QImage picture(list.size(), QImage::Format_ARGB32);
    list.PaintInto(picture);
    const CTreeNode* contact = list.FindContact(QStringLiteral("kontakt1@test"), QStringLiteral("TLEN"));
    ASSERT_NE(contact, nullptr);
    ASSERT_FALSE(contact->itemRect.isEmpty());
    // Double-clicking the middle of kontakt1's row must open a second tab and ask the protocol to
    // start a chat.
    QTest::mouseDClick(&list, Qt::LeftButton, Qt::NoModifier, contact->itemRect.center());

    EXPECT_TRUE(WaitUntil([&] { return host->Tabs().GetItemCount() == 2; }));
    EXPECT_TRUE(ReadJournal(Journal()).join(u'\n').contains(u"PFInitChat TLEN 1 kontakt1@test"))
        << ReadJournal(Journal()).join(u'\n').toStdString();
    EXPECT_TRUE(host->IsWindowVisible());
    EXPECT_TRUE(WaitUntil([&] {
        return Evaluate(host->TabConversation(1)->View(), QStringLiteral("document.body.innerText"))
            .toString()
            .contains(u"Rozmowa rozpoczęta");
    }));
    // The opening notice shows in the tab but adds no archive row for kontakt1@test.
    EXPECT_EQ(ArchiveInt(Archive(), "select count(*) from zaq_chat_data where contact_id = 'kontakt1@test'"), 0)
        << "the opening line is quiet";
}

TEST_F(ChatEndToEnd, SingleMessageFillsTheReceiveWindowAndIsArchived)
{
    Start();
    // A single message, as opposed to a chat line, from kontakt1@test.
    Run(QStringLiteral("message 0 kontakt1@test prosze oddzwon"));

    auto* router = dynamic_cast<CMessageIO*>(g_pMessageRouter);
    ASSERT_NE(router, nullptr);
    auto* receive = dynamic_cast<CMessageRecvWindow*>(router->GetReceiveWindow());
    ASSERT_NE(receive, nullptr);
    ASSERT_NE(receive->Window(), nullptr);
    EXPECT_TRUE(receive->IsVisible());
    // The receive window's text control holds the message text exactly.
    EXPECT_EQ(receive->Window()->ControlText(CWndMessageRecv::IDC_TEXT), u"prosze oddzwon");
    EXPECT_EQ(ArchiveInt(Archive(), "select count(*) from zaq_message_data where contact_id = 'kontakt1@test'"), 1);
    ASSERT_NE(ChatHost(), nullptr);
    // The chat host exists but has built no window.
    EXPECT_FALSE(ChatHost()->HasWindow()) << "a single message opens no chat window";
}

TEST_F(ChatEndToEnd, WithNoPopupTheTrayCountsUnreadLinesAndItsClickShowsTheChat)
{
    {
        // The store is written and closed in its own scope, before Start reads the profile's
        // zaq.config.
        CSettingsStore store(profile + QStringLiteral("zaq.config"));
        store.SetInt(QStringLiteral("IF/CH/NoPopup"), 1);
        store.Save();
    }
    Start();
    // Two lines from two contacts, with no chat window popping up.
    Run(QStringLiteral("chat 0 kontakt0@test pierwsza"));
    Run(QStringLiteral("chat 0 kontakt1@test druga"));
    CWndChatHost* host = ChatHost();
    ASSERT_NE(host, nullptr);
    EXPECT_FALSE(host->IsWindowVisible());
    CTrayManager* tray = g_pMainWnd->TrayManager();
    ASSERT_NE(tray, nullptr);
    const NOTIFYICONDATAW* icon = tray->GetIconData(QStringLiteral("ZAQ/NewEvents"));
    ASSERT_NE(icon, nullptr);
    // The tray tip counts both lines, and its balloon names both senders in order.
    EXPECT_EQ(QString::fromUtf16(icon->szTip), u"Nowe wiadomości: 2");
    EXPECT_EQ(QString::fromUtf16(icon->szInfo), u"Od: Kontakt 0, Kontakt 1.");

    // Simulates releasing the left button over the icon.
    EXPECT_TRUE(tray->OnTrayMessage(CTrayManager::kTrayMessage, icon->uID, WM_LBUTTONUP));
    EXPECT_TRUE(host->IsWindowVisible());
    // Showing the chat clears the new-events icon and resets the unread count to 0.
    EXPECT_EQ(tray->GetIconData(QStringLiteral("ZAQ/NewEvents")), nullptr);
    EXPECT_EQ(dynamic_cast<CMessageIO*>(g_pMessageRouter)->UnreadCount(), 0);
}

} // namespace
