/*
 * Loads a test options plug-in through the real plug-in manager, beside the host pages. It checks
 * that the options window adds and removes the plug-in's pages as the plug-in starts, refuses and
 * stops, and that the plugins page lists, describes and acts on it. SetUp copies the plug-in file
 * from the folder named by ZAQ_PLUGIN_TEST_DIR into the profile's plugins folder before scanning,
 * so exactly one plug-in is found. Open creates and shows the window, and PluginsPage selects the
 * plugins node and searches the window's children for that page. TearDown releases the plug-in
 * manager before the window and clears the refusal variable.
 */
#include "HostOptionPages.h"
#include "HostTable.h"
#include "OptionsFixture.h"
#include "PluginManager.h"
#include "WndOptPlugins.h"
#include "WndOptions.h"

#include "ListCtrl.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace {

const QString kPluginFile = QStringLiteral("zaq_test_options_plugin.plug");

// The options plug-in loaded by the real plug-in manager beside the host's pages, with the options window open.
class OptionsPluginTest : public OptionsFixture
{
protected:
    void SetUp() override
    {
        OptionsFixture::SetUp();
        options = std::make_unique<CWndOptions>();
        // The host pages are added before any plug-in is scanned or started.
        AddHostOptionPages(*options);
        const QString folder = profiles->GetDataRoot() + QStringLiteral("plugins/");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(
            QFile::copy(qEnvironmentVariable("ZAQ_PLUGIN_TEST_DIR") + u'/' + kPluginFile, folder + kPluginFile));
        plugins = std::make_unique<CPluginManager>(HostTable());
        g_pPluginManager = plugins.get();
        plugins->ScanAll();
        ASSERT_EQ(plugins->Count(), 1);
    }
    void TearDown() override
    {
        g_pPluginManager = nullptr;
        plugins.reset();
        // A window handle exists only if the test called Open.
        if (options->GetSafeHwnd() != nullptr)
            options->DestroyWindow();
        options.reset();
        // Clears the variable that makes the plug-in refuse to start, so it does not carry into
        // the next test.
        qunsetenv("ZAQ_TEST_OPTIONS_REFUSE");
        OptionsFixture::TearDown();
    }

    void Open()
    {
        ASSERT_TRUE(options->Create(CWndOptions::IDD, nullptr));
        options->show();
    }
    bool HasEntry(const QString& id) const
    {
        for (const CWndOptions::Entry& entry : options->GetEntries())
            if (entry.id == id)
                return true;
        return false;
    }
    CWndOptPlugins* PluginsPage()
    {
        options->GetNavigation().SelectItem(QStringLiteral("ZAQ/Group/Plugz"));
        // The window classes have no meta-object of their own, so Qt's lookup by type cannot tell them apart.
        for (QWidget* child : options->findChildren<QWidget*>())
            if (auto* page = dynamic_cast<CWndOptPlugins*>(child))
                return page;
        return nullptr;
    }

    std::unique_ptr<CWndOptions> options;
    std::unique_ptr<CPluginManager> plugins;
};

} // namespace

TEST_F(OptionsPluginTest, AShownPageOfAPluginStoppedFromThePluginsPageLosesPageAndNode)
{
    // StartPlugin must return 1. The plug-in then has two entries, its own page and a borrowed
    // one.
    ASSERT_EQ(plugins->StartPlugin(0), 1);
    ASSERT_TRUE(HasEntry(QStringLiteral("TestOptions/Page")));
    ASSERT_TRUE(HasEntry(QStringLiteral("TestOptions/Borrowed")));
    Open();
    options->GetNavigation().SelectItem(QStringLiteral("TestOptions/Page"));
    const QPointer<QLabel> label = options->findChild<QLabel*>(QStringLiteral("TestOptionsPage"));
    ASSERT_FALSE(label.isNull());
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(options->GetHeadingTitle(), QStringLiteral("Wtyczka testowa"));

    // Selecting the plugins page hides the plug-in's page while it is still alive, which is the
    // case the stop must handle.
    CWndOptPlugins* page = PluginsPage();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(label->isHidden());
    CListCtrl* list = page->List();
    ASSERT_EQ(list->GetItemCount(), 1);
    list->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    // The stop goes through the page's command handler and acts on the selected row.
    page->SendMessage(WM_COMMAND, CWndOptPlugins::ID_STOP, 0);

    EXPECT_EQ(plugins->GetPlugin(0).GetState(), CPluginEntry::kInactive);
    EXPECT_FALSE(HasEntry(QStringLiteral("TestOptions/Page")));
    EXPECT_FALSE(HasEntry(QStringLiteral("TestOptions/Borrowed"))) << "its procedure lies in the released code";
    EXPECT_EQ(options->GetNavigation().FindItem(QStringLiteral("TestOptions/Page")), nullptr);
    // The QPointer turns null when the label is deleted, which proves the page was destroyed and
    // not merely hidden.
    EXPECT_TRUE(label.isNull()) << "the shown page was destroyed";
    EXPECT_EQ(page->List()->GetItemText(0, 2), QStringLiteral("Nieaktywny"));
}

TEST_F(OptionsPluginTest, APluginThatRefusedToStartLosesItsPagesWhenReleased)
{
    // With the variable set, StartPlugin returns 0 and the plug-in stays loaded with its pages
    // registered. StopPlugin must still remove them.
    qputenv("ZAQ_TEST_OPTIONS_REFUSE", "1");
    EXPECT_EQ(plugins->StartPlugin(0), 0);
    ASSERT_EQ(plugins->GetPlugin(0).GetState(), CPluginEntry::kLoaded);
    EXPECT_TRUE(HasEntry(QStringLiteral("TestOptions/Page")));
    plugins->StopPlugin(0);
    EXPECT_FALSE(HasEntry(QStringLiteral("TestOptions/Page")));
    EXPECT_FALSE(HasEntry(QStringLiteral("TestOptions/Borrowed")));
}

TEST_F(OptionsPluginTest, ThePluginsPageGroupsAndDescribesThePlugin)
{
    Open();
    CWndOptPlugins* page = PluginsPage();
    ASSERT_NE(page, nullptr);
    CListCtrl* list = page->List();
    ASSERT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(list->GetItemText(0, 0), QStringLiteral("zaq_test_options_plugin"));
    EXPECT_EQ(list->GetItemText(0, 3), QStringLiteral("Ręcznie"));
    // The row goes to group 2, whose header is "Inne".
    EXPECT_EQ(list->GetItemGroupId(0), 2) << "type 12 is listed among the others";
    EXPECT_EQ(list->GetGroupHeader(list->GroupShowing(0)), QStringLiteral("Inne"));

    list->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    const QString details = page->findChild<QPlainTextEdit*>()->toPlainText();
    EXPECT_TRUE(details.contains(QStringLiteral("Wersja:\t1.2.3 (Build: 4)"))) << details.toStdString();
    EXPECT_TRUE(details.startsWith(QStringLiteral("Nazwa:\tOpcje testowe\n")));

    // Auto start refills the list, and the selection is restored to the same row.
    page->SendMessage(WM_COMMAND, CWndOptPlugins::ID_AUTO_START, 0);
    EXPECT_EQ(list->GetItemText(0, 3), QStringLiteral("Auto"));
    EXPECT_EQ(list->GetNextItem(-1, LVNI_SELECTED), 0) << "the row stays selected after the refill";
    // The web-page command goes through the environment's openUrl, which the fixture records in
    // opened.
    page->SendMessage(WM_COMMAND, CWndOptPlugins::ID_WEB_PAGE, 0);
    EXPECT_EQ(opened, QList<QUrl>({QUrl(QStringLiteral("https://example.invalid/"))}));
}

TEST(PluginsPage, OnlyHttpAndHttpsAddressesAreOpened)
{
    const struct
    {
        const char* address;
        bool opened;
    } cases[] = {{"http://example.invalid/a", true},
                 {"HTTPS://example.invalid", true},
                 {"file:///etc/passwd", false},
                 {"javascript:alert(1)", false},
                 {"/usr/bin/xterm", false},
                 {"http://", false},
                 {"", false}};
    for (const auto& entry : cases)
        EXPECT_EQ(CWndOptPlugins::IsWebAddress(QString::fromLatin1(entry.address)), entry.opened) << entry.address;
}
