// The account's options page and the contact properties page of corvet.plug in the running program, logged in to our
// own Tlen server: the page as the options window shows it, and a new contact added through the properties window.
#include "CorvetHostFixture.h"

#include "OptionsDialog.h"
#include "PropertiesManager.h"
#include "WndOptions.h"
#include "WndProperties.h"
#include "ZAQDlg.h"

#include "Messages.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// The page window of a plug-in: a class of the plug-in's own, so found as the panel library's page base.
COptionsDialog* VisiblePage(QWidget& window)
{
    for (QWidget* child : window.findChildren<QWidget*>())
        if (auto* page = dynamic_cast<COptionsDialog*>(child); page != nullptr && page->isVisible())
            return page;
    return nullptr;
}

class CorvetPagesHostTest : public CorvetHostTest
{
protected:
    // The options window opened on the account's page: the page, or null.
    COptionsDialog* ShowAccountPage()
    {
        CWndOptions& options = *g_pMainWnd->m_pWndOptions;
        if (!options.Create(CWndOptions::IDD, nullptr))
            return nullptr;
        options.show();
        options.GetNavigation().SelectItem(QStringLiteral("Tlen/Options/%1").arg(NetIdOf(0)));
        return VisiblePage(options);
    }
};

TEST_F(CorvetPagesHostTest, OptionsPageShowsTheLoggedInSession)
{
    AddPlugin(QStringLiteral("corvet.plug"), QStringLiteral("alice@tlen.pl"), QStringLiteral("tajne hasło"));
    Start();
    LogIn();
    COptionsDialog* page = ShowAccountPage();
    ASSERT_NE(page, nullptr);
    CWndOptions& options = *g_pMainWnd->m_pWndOptions;
    EXPECT_EQ(options.GetHeadingTitle(), QStringLiteral("Protokół tlen.pl"));
    const auto* state = qobject_cast<QPlainTextEdit*>(page->GetDlgItem(7015));
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->toPlainText(), QStringLiteral("Stan: FLAG_ENCRYPTION_ACTIVATED; FLAG_AUTHORIZED; "
                                                   "FLAG_ROSTER_DOWNLOADED; FLAG_CONNECTED; "));
    const auto* user = qobject_cast<QLineEdit*>(page->GetDlgItem(7000));
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->text(), QStringLiteral("alice@tlen.pl"));
    const auto* password = qobject_cast<QLineEdit*>(page->GetDlgItem(7001));
    ASSERT_NE(password, nullptr);
    EXPECT_FALSE(password->text().contains(QStringLiteral("tajne")));
    // Closed as the user closes it: every page is destroyed first.
    options.SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(options.GetSafeHwnd(), nullptr);
}

// Best-server detection is asked at load, on its own worker: the server answering it runs on the program's event loop,
// so its answer arrives only when load has not waited for it.
TEST_F(CorvetPagesHostTest, OptionsPageShowsTheAddressDetectedAtLoadBeforeAnyConnection)
{
    AddPlugin(QStringLiteral("corvet.plug"), QStringLiteral("alice@tlen.pl"), QStringLiteral("tajne hasło"));
    Start();
    RecordingLogView log;
    ASSERT_TRUE(QTest::qWaitFor(
        [&log] {
            return !log.LinesWithTag(QStringLiteral("TLEN"))
                        .filter(QStringLiteral("Server found: 127.0.0.1 (1 in db, our IP: 127.0.0.1)"))
                        .isEmpty();
        },
        kWaitMs))
        << journal.join(u'\n').toStdString();
    EXPECT_EQ(journal.filter(QStringLiteral("http /4starters.php?u=alice%40tlen.pl&")).size(), 1);
    EXPECT_TRUE(journal.filter(QStringLiteral(" login alice")).isEmpty()) << "no connection was asked for";
    COptionsDialog* page = ShowAccountPage();
    ASSERT_NE(page, nullptr);
    const auto* external = qobject_cast<QLineEdit*>(page->GetDlgItem(7023));
    ASSERT_NE(external, nullptr);
    EXPECT_EQ(external->text(), QStringLiteral("Twoj IP zewn.: 127.0.0.1"));
}

TEST_F(CorvetPagesHostTest, NewContactGoesToTheServersRosterAndIsAskedForAuthorization)
{
    AddPlugin(QStringLiteral("corvet.plug"), QStringLiteral("alice@tlen.pl"), QStringLiteral("tajne hasło"));
    Start();
    LogIn();
    const std::u16string netClass = u"TLEN";
    zaqContactId contact{sizeof(zaqContactId), nullptr, u"", netClass.c_str(), NetIdOf(0), 0, 0, nullptr};
    OpenContactProperties(contact, zaqPropertiesAddContact, QStringLiteral("Dodaj kontakt..."));
    ASSERT_FALSE(g_pPropertiesManager->Windows().empty());
    CWndProperties& window = *g_pPropertiesManager->Windows().back();
    COptionsDialog* page = VisiblePage(window);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->GetDlgItem(6003)->isEnabled());
    EXPECT_FALSE(page->GetDlgItem(6004)->isEnabled());
    qobject_cast<QLineEdit*>(page->GetDlgItem(7018))->setText(QStringLiteral("carol@tlen.pl"));
    qobject_cast<QLineEdit*>(page->GetDlgItem(7017))->setText(QStringLiteral("Karolina"));
    window.OnAdd();
    ASSERT_TRUE(WaitForJournal(QStringLiteral("jid=\"carol@tlen.pl\" name=\"Karolina\"")))
        << journal.join(u'\n').toStdString();
    ASSERT_TRUE(WaitForJournal(QStringLiteral("<presence to=\"carol@tlen.pl\" type=\"subscribe\"/>")));
    const QStringList received = journal.filter(QStringLiteral(" recv "));
    const qsizetype set = received.indexOf(QRegularExpression(QStringLiteral(".*carol@tlen.pl\" name.*")));
    const qsizetype subscribe = received.indexOf(QRegularExpression(QStringLiteral(".*type=\"subscribe\".*")));
    EXPECT_LT(set, subscribe);
}

} // namespace

// The program makes its own application object.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
