/*
 * Drives the protocol console through a fixed registry of three accounts, one of them hidden. It
 * posts raw text packets as protocol events and reads the rendered log back from the embedded web
 * page. The first test checks the account list, that only the chosen account's traffic appears
 * while recording is on, the alternating row colours, clearing, and logging while the window is
 * hidden. The second test posts from a worker thread and checks that the context menu's single
 * "Kopiuj" action copies the page selection to the clipboard.
 */
#include "ProtocolRegistry.h"
#include "WebBrowser.h"
#include "WebTestSupport.h"
#include "WndProtoConsole.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// The combo's item data keeps the registry index, so entries can be reordered in the combo and
// still name their account.
class TestRegistry : public IProtocolRegistry
{
public:
    struct Account
    {
        QString name;
        QString netClass;
        int32_t netId;
        // Bit 2 marks an account as hidden.
        uint32_t flags;
    };

    int FillProtocolCombo(QComboBox* combo, int skipHidden) override
    {
        combo->clear();
        for (size_t i = 0; i < accounts.size(); ++i)
            if (!(skipHidden == 1 && (accounts[i].flags & 2)))
                combo->addItem(accounts[i].name, static_cast<int>(i));
        // The count includes hidden accounts: with these accounts it answers 3, while only 2 items
        // are added.
        return static_cast<int>(accounts.size());
    }

    bool GetAt(int index, QString* netClass, int32_t* netId) const override
    {
        if (index < 0 || index >= static_cast<int>(accounts.size()))
            return false;
        *netClass = accounts[index].netClass;
        *netId = accounts[index].netId;
        return true;
    }

    // The hidden account sits between the two TLEN accounts. Once it is skipped and the list is
    // sorted, "Tlen: dom" (net id 1) comes first, which is why the tests post to net id 1.
    std::vector<Account> accounts{{QStringLiteral("Tlen: praca"), QStringLiteral("TLEN"), 2, 0},
                                  {QStringLiteral("Ukryte"), QStringLiteral("HIDE"), 3, 2},
                                  {QStringLiteral("Tlen: dom"), QStringLiteral("TLEN"), 1, 0}};
};

// Builds a text packet whose length comes from strlen, and an event for the given account and type
// in the before phase with no further data. Each struct begins with its own size.
void Post(CWndProtoConsole& console, const char* text, const char16_t* netClass, int32_t netId, int32_t type)
{
    const zaqRawPacket packet{sizeof(zaqRawPacket), text, static_cast<int32_t>(strlen(text)), zaqPacketText};
    const zaqProtocolEvent event{sizeof(zaqProtocolEvent), netClass, netId, type, zaqPhaseBefore, nullptr};
    console.PostPacket(&packet, &event);
}

} // namespace

TEST(ProtoConsoleView, ShowsTheChosenAccountsTrafficWhileRecording)
{
    TestRegistry registry;
    CWndProtoConsole console(&registry);
    ASSERT_TRUE(console.Create(nullptr));
    console.ShowWindow(SW_SHOW);
    CWebBrowser* browser = console.Browser();
    ASSERT_NE(browser, nullptr);

    // Hidden accounts are left out; the list is sorted and its first account chosen.
    auto* protocols = qobject_cast<QComboBox*>(console.GetDlgItem(CWndProtoConsole::IDC_PROTOCOL));
    ASSERT_EQ(protocols->count(), 2);
    EXPECT_EQ(protocols->itemText(0), QStringLiteral("Tlen: dom"));
    auto* enabled = qobject_cast<QCheckBox*>(console.GetDlgItem(CWndProtoConsole::IDC_ENABLED));
    // Recording starts off, so the first packet posted below must not appear.
    EXPECT_FALSE(enabled->isChecked());

    Post(console, "<before/>", u"TLEN", 1, zaqEventDataReceived);
    enabled->setChecked(true);
    Post(console, "<message to='a'>x &amp; y</message>", u"TLEN", 1, zaqEventDataReceived);
    // Net id 2 is the other TLEN account, which is not chosen, so its packet is left out.
    Post(console, "<other-account/>", u"TLEN", 2, zaqEventDataReceived);
    Post(console, "<sent/>", u"TLEN", 1, zaqEventDataSent);

    EXPECT_EQ(Evaluate(*browser, QStringLiteral("document.title")).toString(), QStringLiteral("a"));
    // The page shows each packet's raw text, entity unexpanded, one line per packet, received and
    // sent alike.
    EXPECT_EQ(Evaluate(*browser, QStringLiteral("document.body.innerText")).toString(),
              QStringLiteral("<message to='a'>x &amp; y</message>\n<sent/>"));
    // Rows alternate their background: the first is rgb(253, 253, 253) and the second rgb(234,
    // 234, 234).
    EXPECT_EQ(Evaluate(*browser, QStringLiteral("document.body.children[0].style.backgroundColor")).toString(),
              QStringLiteral("rgb(253, 253, 253)"));
    EXPECT_EQ(Evaluate(*browser, QStringLiteral("document.body.children[1].style.backgroundColor")).toString(),
              QStringLiteral("rgb(234, 234, 234)"));

    QTest::mouseClick(qobject_cast<QPushButton*>(console.GetDlgItem(CWndProtoConsole::IDC_CLEAR)), Qt::LeftButton);
    // Clear removes every row from the page body.
    EXPECT_EQ(Evaluate(*browser, QStringLiteral("document.body.children.length")).toInt(), 0);

    // OK only hides the window; recording goes on, so a packet posted while hidden is still
    // appended.
    QTest::mouseClick(qobject_cast<QPushButton*>(console.GetDlgItem(IDOK)), Qt::LeftButton);
    EXPECT_FALSE(console.IsWindowVisible());
    Post(console, "<while-hidden/>", u"TLEN", 1, zaqEventDataReceived);
    EXPECT_EQ(Evaluate(*browser, QStringLiteral("document.body.innerText")).toString(),
              QStringLiteral("<while-hidden/>"));
}

TEST(ProtoConsoleView, WorkerPacketsWaitForTheWindowAndKopiujCopiesTheSelection)
{
    TestRegistry registry;
    CWndProtoConsole console(&registry);
    ASSERT_TRUE(console.Create(nullptr));
    console.ShowWindow(SW_SHOW);
    qobject_cast<QCheckBox*>(console.GetDlgItem(CWndProtoConsole::IDC_ENABLED))->setChecked(true);

    // The worker calls PostPacket from its own thread; the test waits until that call has returned
    // before reading the page.
    std::atomic<bool> posted = false;
    std::thread worker([&] {
        Post(console, "<from-worker/>", u"TLEN", 1, zaqEventDataReceived);
        posted = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return posted.load(); }));
    worker.join();

    CWebBrowser* browser = console.Browser();
    // The script ends with 0 so that Evaluate gets a plain number back rather than undefined.
    Evaluate(*browser, QStringLiteral("window.getSelection().selectAllChildren(document.body); 0"));
    // The selection is polled until the document wrapper reports it, because it does not show up
    // at once.
    ASSERT_TRUE(WaitUntil([&] { return !browser->GetDocument()->SelectionText().isEmpty(); }));

    // Emitting the view's context-menu signal directly opens the console's menu without a real
    // right click.
    Q_EMIT browser->findChild<QWebEngineView*>()->customContextMenuRequested(QPoint(10, 10));
    QMenu* menu = console.findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Kopiuj"));
    menu->actions()[0]->trigger();
    // The clipboard gets the page selection, which is only the worker's packet.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("<from-worker/>"));
}
