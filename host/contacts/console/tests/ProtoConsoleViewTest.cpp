/*
 * Drives a real console window with a browser view against a small registry of accounts. The tests
 * post packets on the window thread, from a worker thread and through the registry's event
 * handler. They then read the view back with JavaScript through Evaluate. They check the account
 * list, the recording switch, block colours, clearing, hiding, and copying through the context
 * menu.
 */
#include "OtherThread.h"
#include "ProtocolManager.h"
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

#include <chrono>
#include <future>
#include <vector>

namespace {

// The registry's accounts as the console lists them: by display name, the hidden one left out.
class TestRegistry : public CProtocolManager
{
public:
    // Two TLEN accounts and one hidden account; the combo is expected to list only the two visible
    // ones, sorted by name.
    TestRegistry()
    {
        Add(u"TLEN", u"Tlen: dom", 0);
        Add(u"HIDE", u"Ukryte", zaqProtocolHidden);
        Add(u"TLEN", u"Tlen: praca", 0);
    }

private:
    void Add(const char16_t* netClass, const char16_t* name, uint32_t flags)
    {
        zaqProtocol protocol{};
        protocol.size = sizeof(zaqProtocol);
        protocol.netClass = netClass;
        protocol.name = name;
        protocol.flags = flags;
        AddProtocol(&protocol);
    }
};

void Post(CWndProtoConsole& console, const char* text, const char16_t* netClass, int32_t netId, int32_t type)
{
    // The length comes from strlen, so the terminating zero is not part of the packet.
    const zaqRawPacket packet{sizeof(zaqRawPacket), text, static_cast<int32_t>(strlen(text)), zaqPacketText};
    const zaqProtocolEvent event{sizeof(zaqProtocolEvent), netClass, netId, type, zaqPhaseBefore, nullptr};
    // packet and event live in this stack frame, and PostPacket returns only after the console has
    // used them.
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
    // Three accounts are registered and one is hidden, so two items remain.
    ASSERT_EQ(protocols->count(), 2);
    // "Tlen: dom" sorts before "Tlen: praca".
    EXPECT_EQ(protocols->itemText(0), QStringLiteral("Tlen: dom"));
    auto* enabled = qobject_cast<QCheckBox*>(console.GetDlgItem(CWndProtoConsole::IDC_ENABLED));
    EXPECT_FALSE(enabled->isChecked());

    // Posted before recording is ticked, so it must not appear.
    Post(console, "<before/>", u"TLEN", 1, zaqEventDataReceived);
    enabled->setChecked(true);
    Post(console, "<message to='a'>x &amp; y</message>", u"TLEN", 1, zaqEventDataReceived);
    // Net id 2 is not the chosen account, so this packet is filtered out.
    Post(console, "<other-account/>", u"TLEN", 2, zaqEventDataReceived);
    Post(console, "<sent/>", u"TLEN", 1, zaqEventDataSent);

    // The title of the empty page shows that ClearView wrote it at start-up.
    EXPECT_EQ(Evaluate(*browser, QStringLiteral("document.title")).toString(), QStringLiteral("a"));
    // Only the two watched packets appear, in order. The entity reads as typed, because the text
    // was escaped before insertion.
    EXPECT_EQ(Evaluate(*browser, QStringLiteral("document.body.innerText")).toString(),
              QStringLiteral("<message to='a'>x &amp; y</message>\n<sent/>"));
    // Received blocks use 0xFDFDFD, which is rgb(253, 253, 253); sent ones use 0xEAEAEA, which is
    // rgb(234, 234, 234).
    EXPECT_EQ(Evaluate(*browser, QStringLiteral("document.body.children[0].style.backgroundColor")).toString(),
              QStringLiteral("rgb(253, 253, 253)"));
    EXPECT_EQ(Evaluate(*browser, QStringLiteral("document.body.children[1].style.backgroundColor")).toString(),
              QStringLiteral("rgb(234, 234, 234)"));

    QTest::mouseClick(qobject_cast<QPushButton*>(console.GetDlgItem(CWndProtoConsole::IDC_CLEAR)), Qt::LeftButton);
    // Clear removes every block from the body.
    EXPECT_EQ(Evaluate(*browser, QStringLiteral("document.body.children.length")).toInt(), 0);

    // Close only hides the window, and recording goes on while it is hidden.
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

    // The packet is posted from a worker thread, so PostPacket takes the blocking queued path.
    const OtherThread<void> posted =
        OnOtherThread([&] { Post(console, "<from-worker/>", u"TLEN", 1, zaqEventDataReceived); });
    // The worker ends only after the window thread has appended the packet, so waiting for its end
    // is enough.
    ASSERT_TRUE(WaitUntil([&] { return posted.Ended(); })) << "the worker's packet posted";

    CWebBrowser* browser = console.Browser();
    // Selects the whole body; the trailing 0 gives the script a plain result.
    Evaluate(*browser, QStringLiteral("window.getSelection().selectAllChildren(document.body); 0"));
    // The selection may reach the document later, so the test waits for it.
    ASSERT_TRUE(WaitUntil([&] { return !browser->GetDocument()->SelectionText().isEmpty(); }));

    // The test expects this signal to reach OnControlSite, which opens the menu with its single
    // Kopiuj action.
    Q_EMIT browser->findChild<QWebEngineView*>()->customContextMenuRequested(QPoint(10, 10));
    QMenu* menu = console.findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Kopiuj"));
    // Triggering Kopiuj sends ID_COPY, which puts the selected text on the clipboard.
    menu->actions()[0]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("<from-worker/>"));
}

TEST(ProtoConsoleView, TheRegistrysProtocolEventsOfRawTrafficAppearInTheConsole)
{
    TestRegistry registry;
    CWndProtoConsole console(&registry);
    ASSERT_TRUE(console.Create(nullptr));
    console.ShowWindow(SW_SHOW);
    qobject_cast<QCheckBox*>(console.GetDlgItem(CWndProtoConsole::IDC_ENABLED))->setChecked(true);
    // From here on, the registry hands raw traffic to this console.
    registry.SetConsole(&console);

    const QByteArray data("<presence from='anna'/>");
    const zaqRawPacket packet{sizeof(zaqRawPacket), data.constData(), static_cast<int32_t>(data.size()), zaqPacketText};
    const zaqProtocolEvent before{sizeof(zaqProtocolEvent), u"TLEN", 1, zaqEventDataReceived, zaqPhaseBefore, nullptr};
    const zaqProtocolEvent after{sizeof(zaqProtocolEvent), u"TLEN", 1, zaqEventDataReceived, zaqPhaseAfter, nullptr};
    // The same packet is passed in the before and the after phase. The expected text holds it
    // once, so only one phase may show.
    registry.OnProtocolEvent(&before, reinterpret_cast<zaqLParam>(&packet));
    registry.OnProtocolEvent(&after, reinterpret_cast<zaqLParam>(&packet));
    EXPECT_EQ(Evaluate(*console.Browser(), QStringLiteral("document.body.innerText")).toString(),
              QString::fromLatin1(data));
}
