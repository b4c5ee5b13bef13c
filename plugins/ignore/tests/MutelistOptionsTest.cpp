// The page "Ignorowanie" in the options window, with mutelist and a second plug-in that has a template 9 of its own
// both loaded by the real plug-in manager.
#include "BuildPaths.h"
#include "HostTable.h"
#include "OptionsDialog.h"
#include "OptionsFixture.h"
#include "PluginManager.h"
#include "SettingsServices.h"
#include "WndOptions.h"

#include "Button.h"
#include "ListBox.h"
#include "Messages.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace {

// The second plug-in's file, copied from ZAQ_PLUGIN_TEST_DIR next to mutelist so that both share
// template id 9.
const QString kNinePlugin = QStringLiteral("zaq_test_template_nine.plug");

class MutelistOptionsTest : public OptionsFixture
{
protected:
    // The settings services point at the profile folder. The add-page service is tied to options
    // before any plug-in starts, so each pluginLoad can add its page. Both plug-in files go into
    // the data root's plugins folder, which ScanAll then searches.
    void SetUp() override
    {
        OptionsFixture::SetUp();
        RegisterSettingsServices({[this] { return profiles->GetProfileDir(); }});
        options = std::make_unique<CWndOptions>();
        RegisterAddOptionsPageService(*options);
        const QString folder = profiles->GetDataRoot() + QStringLiteral("plugins/");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::copy(QString::fromUtf8(MUTELIST_PLUGIN), folder + QStringLiteral("mutelist.plug")));
        ASSERT_TRUE(
            QFile::copy(qEnvironmentVariable("ZAQ_PLUGIN_TEST_DIR") + u'/' + kNinePlugin, folder + kNinePlugin));
    }
    // An open options window is cancelled before the plug-ins are reset, so its pages close while
    // their plug-ins are still loaded. The plug-ins then go before the window object.
    void TearDown() override
    {
        if (options->GetSafeHwnd() != nullptr)
            options->SendMessage(WM_COMMAND, IDCANCEL, 0);
        plugins.reset();
        options.reset();
        OptionsFixture::TearDown();
    }

    // Exactly two plug-ins must be found, and each StartPlugin must answer 1.
    void Start()
    {
        plugins = std::make_unique<CPluginManager>(HostTable());
        plugins->ScanAll();
        ASSERT_EQ(plugins->Count(), 2);
        for (int index = 0; index < plugins->Count(); ++index)
            ASSERT_EQ(plugins->StartPlugin(index), 1);
    }
    // Called before Start, so mutelist loads these bytes when it starts.
    void WriteList(const QByteArray& bytes) const
    {
        QFile file(ListFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray ReadList() const
    {
        QFile file(ListFile());
        // Gives "<missing>" when the file cannot be opened, so a missing file shows plainly in a
        // failed comparison.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    QString ListFile() const { return profiles->GetProfileDir() + QStringLiteral("ignoreList.xml"); }

    // The shown page: the plug-ins' page classes are their own, so the page is found as the panel library's.
    COptionsDialog* Show(const QString& pageId)
    {
        // The options window is created and shown on the first call only, and later calls reuse
        // it.
        if (options->GetSafeHwnd() == nullptr) {
            EXPECT_TRUE(options->Create(CWndOptions::IDD, nullptr));
            options->show();
        }
        // After the page is selected, the first visible COptionsDialog child is taken as the page.
        // The result is null when no such child exists.
        options->GetNavigation().SelectItem(pageId);
        for (QWidget* child : options->findChildren<QWidget*>())
            if (auto* page = dynamic_cast<COptionsDialog*>(child); page != nullptr && page->isVisible())
                return page;
        return nullptr;
    }
    // Reads list box 2004 one line at a time. The result is empty when the control is missing or
    // is not a CListBox.
    static QStringList Keys(const COptionsDialog& page)
    {
        QStringList keys;
        const auto* list = dynamic_cast<const CListBox*>(page.GetDlgItem(2004));
        for (int index = 0; list != nullptr && index < list->GetCount(); ++index) {
            QString text;
            list->GetText(index, text);
            keys << text;
        }
        return keys;
    }

    std::unique_ptr<CWndOptions> options;
    std::unique_ptr<CPluginManager> plugins;
};

} // namespace

// Both plug-ins use dialog id 9. Control 2000 must be a button on mutelist's page and a label on
// the other page, and only mutelist's page has control 2004. This holds in both rounds, including
// after the window is closed and opened again.
TEST_F(MutelistOptionsTest, EachPluginsPageShowsItsOwnTemplateNineInEitherOrder)
{
    Start();
    for (int round = 0; round < 2; ++round) {
        for (const QString& pageId : {QStringLiteral("TestNine/Options"), QStringLiteral("mutelist/Options")}) {
            COptionsDialog* page = Show(pageId);
            ASSERT_NE(page, nullptr) << pageId.toStdString();
            const bool mine = pageId == u"mutelist/Options";
            EXPECT_EQ(dynamic_cast<CButton*>(page->GetDlgItem(2000)) != nullptr, mine) << pageId.toStdString();
            EXPECT_EQ(qobject_cast<QLabel*>(page->GetDlgItem(2000)) != nullptr, !mine) << pageId.toStdString();
            EXPECT_EQ(page->GetDlgItem(2004) != nullptr, mine) << pageId.toStdString();
        }
        // Closed and opened again, both templates are known before either page is made.
        options->SendMessage(WM_COMMAND, IDCANCEL, 0);
    }
}

TEST_F(MutelistOptionsTest, ThePageLoadsSavesAndRemovesTheSelectedKeyAtOnce)
{
    // The file holds b/TLEN, c/GG and A/TLEN, in that order.
    WriteList("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
              "<ignoreList><item>b/TLEN</item><item>c/GG</item><item>A/TLEN</item></ignoreList>");
    Start();
    COptionsDialog* page = Show(QStringLiteral("mutelist/Options"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(options->GetHeadingTitle(), QStringLiteral("Ignorowanie użytkowników"));
    EXPECT_EQ(options->GetHeadingDescription(),
              QStringLiteral("Lista zablokowanych, opcje bota antyspamowego, etc..."));
    // The page shows the keys sorted as A, b, c, which differs from the file order b, c, A.
    EXPECT_EQ(Keys(*page), QStringList({"A/TLEN", "b/TLEN", "c/GG"})) << "sorted, not in list order";
    auto* enabled = dynamic_cast<CButton*>(page->GetDlgItem(2000));
    auto* question = qobject_cast<QPlainTextEdit*>(page->GetDlgItem(2001));
    auto* answer = qobject_cast<QPlainTextEdit*>(page->GetDlgItem(2002));
    ASSERT_TRUE(enabled != nullptr && question != nullptr && answer != nullptr);
    EXPECT_EQ(enabled->GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(answer->toPlainText(), QStringLiteral("mru"));

    auto* list = dynamic_cast<CListBox*>(page->GetDlgItem(2004));
    // Command 2005 with no selection changes nothing, and all 3 keys stay.
    page->SendMessage(WM_COMMAND, 2005, 0);
    EXPECT_EQ(Keys(*page).size(), 3) << "nothing is selected";
    // Index 1 of the sorted list is b/TLEN. Removing it rewrites the file at once, keeping the
    // remaining file order: c/GG, then A/TLEN.
    list->SetCurSel(1);
    page->SendMessage(WM_COMMAND, 2005, 0);
    EXPECT_EQ(Keys(*page), QStringList({"A/TLEN", "c/GG"}));
    EXPECT_EQ(ReadList(), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                     "<ignoreList><item>c/GG</item><item>A/TLEN</item></ignoreList>"));

    // The checkbox starts unchecked and the answer starts as "mru". The new values are applied,
    // and the plug-ins are then stopped before a separate store reads mutelist.config.
    enabled->SetCheck(BST_CHECKED);
    question->setPlainText(QStringLiteral("Ile nóg ma kot?\ncztery"));
    answer->setPlainText(QStringLiteral("4"));
    options->OnApply();
    plugins.reset();
    CSettingsStore saved(profiles->GetProfileDir() + QStringLiteral("mutelist.config"));
    // Load must report more than 0 before the three stored values are checked.
    ASSERT_GT(saved.Load(), 0);
    int32_t on = 0;
    QString text;
    saved.GetInt(QStringLiteral("Ignore/FAKEnable"), 0, on);
    EXPECT_EQ(on, 1);
    saved.GetString(QStringLiteral("Ignore/Message"), {}, text);
    EXPECT_EQ(text, QStringLiteral("Ile nóg ma kot?\ncztery"));
    // The key is read back under the exact name "Ignore/Answare", so the spelling must match what
    // the plug-in stores.
    saved.GetString(QStringLiteral("Ignore/Answare"), {}, text);
    EXPECT_EQ(text, QStringLiteral("4"));
}
