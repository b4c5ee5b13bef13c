#include "ChatHostWindow.h"
#include "ContactRef.h"
#include "MessageIO.h"
#include "ReceiveWindow.h"
#include "RegistryFixture.h"
#include "SettingsStore.h"
#include "TrayIconInfo.h"
#include "WndMessageSend.h"

#include "Messages.h"
#include "ShellNotifyIcon.h"

#include "zaq/zaqChatWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct FakeChatHost : IChatHostWindow
{
    bool HasWindow() const override { return created; }
    void CreateOnDesktop() override { created = true; }
    bool IsVisible() const override { return visible; }
    void ShowWithoutActivating() override
    {
        visible = true;
        ++popUps;
    }
    void ShowAndFocus() override
    {
        visible = true;
        ++focused;
    }
    void ShowIncoming(const zaqMessage& message) override { shown.push_back(QString::fromUtf16(message.text)); }
    void OpenConversation(const zaqContactId& contact, IContactListItem*) override
    {
        opened.push_back(QString::fromUtf16(contact.contactId));
    }
    int CloseMenuTab() override { return 0; }
    int CloseOtherTabs() override { return 0; }
    int CloseSelectedTab() override { return 0; }
    int SetTypingIndicator(const zaqContactId&, int) override { return 0; }
    int RemoveProtocolMembers(const QString&, int32_t) override { return 0; }
    int BindContactItem(const zaqContactId&, IContactListItem*) override { return 0; }
    int DetachContactItem(IContactListItem*) override { return 0; }
    int UpdateChatTitle(IContactListItem*) override { return 0; }
    int AddToMetaChat(const CContactRef&, IContactListItem*) override { return 7; }
    int RefreshHeader() override { return 0; }

    bool created = false;
    bool visible = false;
    int popUps = 0;
    int focused = 0;
    std::vector<QString> shown;
    std::vector<QString> opened;
};

struct FakeReceiveWindow : IReceiveWindow
{
    bool HasWindow() const override { return created; }
    void CreateOnDesktop() override { created = true; }
    bool IsVisible() const override { return visible; }
    void ShowWithoutActivating() override { visible = true; }
    void AddMessage(const zaqMessage& message) override { queued.push_back(QString::fromUtf16(message.text)); }

    bool created = false;
    bool visible = false;
    std::vector<QString> queued;
};

struct TrayCall
{
    DWORD operation;
    uint32_t flags;
    QString tip;
    QString balloonTitle;
    QString balloonText;
    QString iconId;
    bool hasCallback;

    bool operator==(const TrayCall&) const = default;
};

QString Text(const char16_t* text)
{
    return text != nullptr ? QString::fromUtf16(text) : QString();
}

std::vector<int32_t>* g_sounds = nullptr;

int SoundHook(zaqWParam wParam, zaqLParam, void*)
{
    g_sounds->push_back(reinterpret_cast<const zaqSoundEvent*>(wParam)->kind);
    return 0;
}

class MessageIOTest : public RegistryFixture
{
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        store = std::make_unique<CSettingsStore>(folder.filePath("zaq.config"));
        g_pSettingsStore = store.get();
        g_sounds = &sounds;
        g_pEventManager->HookEvent(ZAQ_EVENT_SOUND, SoundHook);
        auto host = std::make_unique<FakeChatHost>();
        auto receive = std::make_unique<FakeReceiveWindow>();
        chatHost = host.get();
        receiveWindow = receive.get();
        CMessageIO::Neighbours neighbours;
        neighbours.trayIcon = [this](DWORD operation, const CTrayIconInfo& info) {
            tray.push_back({operation, info.flags, Text(info.tip), Text(info.balloonTitle), Text(info.balloonText),
                            Text(info.iconId), info.callback != nullptr && info.userData == router.get()});
            return 1;
        };
        neighbours.displayName = [](const QString& contactId, const QString&) {
            return contactId == u"b" ? QStringLiteral("Bolek") : contactId == u"c" ? QStringLiteral("C") : QString();
        };
        router = std::make_unique<CMessageIO>(std::move(host), std::move(receive), std::move(neighbours));
    }
    void TearDown() override
    {
        router.reset();
        g_sounds = nullptr;
        g_pSettingsStore = nullptr;
        RegistryFixture::TearDown();
    }

    void Route(const char16_t* contactId, uint32_t flags, const char16_t* text = u"hej")
    {
        zaqMessage message{};
        message.size = sizeof(zaqMessage);
        message.contact.contactId = contactId;
        message.contact.netClass = u"TLEN";
        message.contact.netId = 1;
        message.text = text;
        message.flags = flags;
        EXPECT_EQ(g_pFunctionManager->CallService(ZAQ_SERVICE_SHOW_MESSAGE, reinterpret_cast<zaqWParam>(&message), 0),
                  0);
    }
    int Click(UINT mouseMessage, void* owner)
    {
        TrayIconNotify notify{sizeof(TrayIconNotify), mouseMessage, u"ZAQ/NewEvents", {0, 0}, nullptr, 0, owner};
        return CMessageIO::OnUnreadIconClick(&notify, 0);
    }

    QTemporaryDir folder;
    std::unique_ptr<CSettingsStore> store;
    std::vector<int32_t> sounds;
    std::vector<TrayCall> tray;
    FakeChatHost* chatHost = nullptr;
    FakeReceiveWindow* receiveWindow = nullptr;
    std::unique_ptr<CMessageIO> router;
};

constexpr uint32_t kChat = zaqMessageChat | zaqMessageReceived;

TEST_F(MessageIOTest, HiddenChatWindowWithNoPopupCountsSendersInTheTrayIcon)
{
    store->SetInt(QStringLiteral("IF/CH/NoPopup"), 1);
    Route(u"a", kChat);
    Route(u"b", kChat);
    Route(u"a", kChat);

    const std::vector<TrayCall> expected{
        {NIM_ADD, 0xD1000000, u"Nowe wiadomości: 1"_qs, u"Nowe wiadomości: 1"_qs, u"Od: a."_qs, u"Image/Message"_qs,
         true},
        {NIM_MODIFY, 0x90000000, u"Nowe wiadomości: 2"_qs, u"Nowe wiadomości: 2"_qs, u"Od: a, Bolek."_qs, QString(),
         false},
        {NIM_MODIFY, 0x90000000, u"Nowe wiadomości: 3"_qs, u"Nowe wiadomości: 3"_qs, u"Od: a, Bolek."_qs, QString(),
         false},
    };
    EXPECT_EQ(tray, expected);
    EXPECT_EQ(router->UnreadCount(), 3);
    EXPECT_EQ(chatHost->shown.size(), 3u);
    EXPECT_FALSE(chatHost->visible);
    EXPECT_EQ(chatHost->popUps, 0);
}

TEST_F(MessageIOTest, NoBalloonAsksForTheTipAlone)
{
    store->SetInt(QStringLiteral("IF/CH/NoPopup"), 1);
    store->SetInt(QStringLiteral("IF/CH/NoBaloon"), 1);
    Route(u"c", kChat);
    Route(u"c", kChat);
    ASSERT_EQ(tray.size(), 2u);
    EXPECT_EQ(tray[0].flags, 0x51000000u);
    EXPECT_EQ(tray[1].flags, 0x10000000u);
    // A one-letter display name does not name the sender; its contact id does.
    EXPECT_EQ(tray[1].balloonText, u"Od: c.");
}

TEST_F(MessageIOTest, HiddenChatWindowPopsUpWithoutFocusAndWithoutTrayIcon)
{
    Route(u"a", kChat);
    EXPECT_TRUE(chatHost->created);
    EXPECT_EQ(chatHost->shown, std::vector<QString>{u"hej"_qs});
    EXPECT_EQ(chatHost->popUps, 1);
    EXPECT_EQ(chatHost->focused, 0);
    EXPECT_TRUE(tray.empty());

    Route(u"a", kChat);
    EXPECT_EQ(chatHost->popUps, 1) << "a visible window keeps its state";
}

TEST_F(MessageIOTest, StatusLinesNeverCreateShowOrCountAWindow)
{
    store->SetInt(QStringLiteral("IF/CH/NoPopup"), 1);
    Route(u"a", zaqMessageChat | zaqMessageError);
    Route(u"a", zaqMessageInfo);
    EXPECT_FALSE(chatHost->created);
    EXPECT_TRUE(chatHost->shown.empty());
    EXPECT_FALSE(receiveWindow->created);
    EXPECT_TRUE(receiveWindow->queued.empty());

    chatHost->created = true;
    receiveWindow->created = true;
    Route(u"a", zaqMessageChat | zaqMessageWarning, u"uwaga");
    Route(u"a", zaqMessageInfo, u"info");
    EXPECT_EQ(chatHost->shown, std::vector<QString>{u"uwaga"_qs});
    EXPECT_EQ(receiveWindow->queued, std::vector<QString>{u"info"_qs});
    EXPECT_FALSE(chatHost->visible);
    EXPECT_FALSE(receiveWindow->visible);
    EXPECT_TRUE(tray.empty());
    EXPECT_TRUE(sounds.empty());
}

TEST_F(MessageIOTest, SingleMessageToAHiddenReceiveWindowSoundsAndShowsIt)
{
    Route(u"a", zaqMessageReceived, u"pierwsza");
    EXPECT_TRUE(receiveWindow->created);
    EXPECT_TRUE(receiveWindow->visible);
    EXPECT_EQ(sounds, std::vector<int32_t>{CMessageIO::kSoundSingleMessage});

    Route(u"a", zaqMessageReceived, u"druga");
    EXPECT_EQ(receiveWindow->queued, (std::vector<QString>{u"pierwsza"_qs, u"druga"_qs}));
    EXPECT_EQ(sounds.size(), 1u) << "a visible window is only queued to";
    EXPECT_FALSE(chatHost->created);
}

TEST_F(MessageIOTest, QuietLineAtCountZeroModifiesButCountsNothing)
{
    store->SetInt(QStringLiteral("IF/CH/NoPopup"), 1);
    Route(u"b", zaqMessageChat | zaqMessageQuiet);
    EXPECT_EQ(router->UnreadCount(), 0);
    ASSERT_EQ(tray.size(), 1u);
    EXPECT_EQ(tray[0].operation, static_cast<DWORD>(NIM_MODIFY));
    EXPECT_EQ(tray[0].tip, u"Nowe wiadomości: 0");

    Route(u"a", kChat);
    ASSERT_EQ(tray.size(), 2u);
    EXPECT_EQ(tray[1].operation, static_cast<DWORD>(NIM_ADD));
    EXPECT_EQ(tray[1].balloonText, u"Od: a, Bolek.") << "the quiet sender is still named";
}

TEST_F(MessageIOTest, TrayClickShowsTheChatWindowAndStartsTheCountAgain)
{
    store->SetInt(QStringLiteral("IF/CH/NoPopup"), 1);
    Route(u"a", kChat);
    Route(u"b", kChat);

    struct Case
    {
        UINT message;
        void* owner;
        bool acts;
    };
    const Case cases[] = {
        {WM_RBUTTONUP, router.get(), false},
        {WM_LBUTTONUP, nullptr, false},
        {WM_LBUTTONUP, router.get(), true},
    };
    for (const Case& test : cases) {
        tray.clear();
        EXPECT_EQ(Click(test.message, test.owner), 0);
        EXPECT_EQ(chatHost->focused, test.acts ? 1 : 0) << test.message;
        EXPECT_EQ(router->UnreadCount(), test.acts ? 0 : 2) << test.message;
        EXPECT_EQ(tray.size(), test.acts ? 1u : 0u) << test.message;
    }
    EXPECT_EQ(tray[0].operation, static_cast<DWORD>(NIM_DELETE));

    chatHost->visible = false;
    tray.clear();
    Route(u"b", kChat);
    ASSERT_EQ(tray.size(), 1u);
    EXPECT_EQ(tray[0].operation, static_cast<DWORD>(NIM_ADD));
    EXPECT_EQ(tray[0].balloonText, u"Od: Bolek.");
}

TEST_F(MessageIOTest, BalloonClickActsAsALeftClick)
{
    store->SetInt(QStringLiteral("IF/CH/NoPopup"), 1);
    Route(u"a", kChat);
    Click(0x405, router.get());
    EXPECT_EQ(router->UnreadCount(), 0);
    EXPECT_EQ(chatHost->focused, 1);
}

TEST_F(MessageIOTest, OpenChatMakesTheWindowAndFocusesIt)
{
    zaqContactId contact{};
    contact.contactId = u"ala";
    contact.netClass = u"TLEN";
    contact.netId = 1;
    EXPECT_EQ(g_pMessageRouter->OpenChat(&contact, nullptr), 1);
    EXPECT_TRUE(chatHost->created);
    EXPECT_EQ(chatHost->opened, std::vector<QString>{u"ala"_qs});
    EXPECT_EQ(chatHost->focused, 1);
}

TEST_F(MessageIOTest, MetaChatTakesMembersOnlyWhenTheWindowExists)
{
    CContactRef member;
    EXPECT_EQ(router->AddToMetaChat(member, nullptr), 0);
    chatHost->created = true;
    EXPECT_EQ(router->AddToMetaChat(member, nullptr), 7);
}

TEST_F(MessageIOTest, SendWindowsAreKeptUntilTheirWindowGoes)
{
    zaqContactId contact{};
    contact.contactId = u"ala";
    contact.netClass = u"TLEN";
    contact.netId = 1;
    router->OpenSendWindow(&contact);
    router->OpenSendWindow(nullptr);
    ASSERT_EQ(router->SendWindowCount(), 2u);
    CWndMessageSend* addressed = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* send = dynamic_cast<CWndMessageSend*>(window);
            send != nullptr && send->isVisible() && send->Recipient()->text() == u"ala")
            addressed = send;
    ASSERT_NE(addressed, nullptr) << "the window addressed to the contact shows";
    addressed->SendMessage(WM_COMMAND, IDCANCEL, 0);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(router->SendWindowCount(), 1u);
}

TEST_F(MessageIOTest, RouterLeavesTheGlobalAndItsServiceWhenDeleted)
{
    EXPECT_EQ(g_pMessageRouter, router.get());
    router.reset();
    EXPECT_EQ(g_pMessageRouter, nullptr);
    EXPECT_EQ(g_pFunctionManager->ServiceExists(ZAQ_SERVICE_SHOW_MESSAGE), 0);
}

} // namespace
