/*
 * Tests the tabbed chat host: how incoming lines open, reuse, hide and drop conversations; tab
 * titles, images and selection; closing tabs by menu, mouse and hot key; typing notices, copying,
 * clearing and preloading from the archive. SetUp creates the function and event managers and
 * hooks the sound and chat-create events into vectors reached through globals. It opens a settings
 * store and an archive in a temporary folder. The host receives its neighbours as callbacks: line
 * formatting, a clock the tests advance by hand, the archive, contact lookups over the fixture's
 * items, an unread-reset counter and a clear confirmation that always agrees. Hot keys read Ctrl
 * and Shift from fixture flags, and TearDown destroys the host before clearing the globals.
 */
#include "ArchiveDatabase.h"
#include "EventManager.h"
#include "FunctionManager.h"
#include "HotKeyManager.h"
#include "InkwellControl.h"
#include "LiveModifiers.h"
#include "RecordingLogView.h"
#include "SettingsStore.h"
#include "TreeNode.h"
#include "WebTestSupport.h"
#include "WndChatChild.h"
#include "WndChatHost.h"

#include "Messages.h"

#include "zaq/zaqChatWindow.h"

#include <QClipboard>
#include <QDateTime>
#include <QTest>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Point at the fixture's vectors during each test, so the plain-function hooks can record into
// them; TearDown sets them back to null.
std::vector<int32_t>* g_sounds = nullptr;
std::vector<QString>* g_created = nullptr;

// Records the kind of each sound event, reached through the pointer in wParam.
int SoundHook(zaqWParam wParam, zaqLParam, void*)
{
    g_sounds->push_back(reinterpret_cast<const zaqSoundEvent*>(wParam)->kind);
    return 0;
}

// Records one line per created chat window: the contact id, the two struct sizes and the listed
// flag, e.g. "ala@x 56 32 1".
int CreateHook(zaqWParam wParam, zaqLParam lParam, void*)
{
    const auto* contact = reinterpret_cast<const zaqContactId*>(wParam);
    const auto* window = reinterpret_cast<const zaqChatWindow*>(lParam);
    g_created->push_back(QStringLiteral("%1 %2 %3 %4")
                             .arg(QString::fromUtf16(contact->contactId))
                             .arg(contact->size)
                             .arg(window->size)
                             .arg(window->listed));
    return 0;
}

// A message whose strings outlive it.
struct Message
{
    // The net id is always 1 and the time 1000; the preload test overwrites the time.
    Message(const char16_t* contactId, uint32_t flags, const char16_t* body = u"hej",
            const char16_t* netClass = u"TLEN")
    {
        message.size = sizeof(zaqMessage);
        message.contact.contactId = contactId;
        message.contact.netClass = netClass;
        message.contact.netId = 1;
        message.text = body;
        message.flags = flags;
        message.time = 1000;
    }
    // Value-initialised, so every field the constructor does not set is zero.
    zaqMessage message{};
};

// Builds a contact-list item whose key is computed from its contact, because the findByKey
// neighbour compares keys.
std::unique_ptr<CTreeNode> Item(int kind, const QString& contactId, const QString& name,
                                const QString& description = QString(), const QString& netClass = u"TLEN"_qs)
{
    auto item = std::make_unique<CTreeNode>();
    item->kind = kind;
    item->contact.contactId = contactId;
    item->contact.netClass = netClass;
    item->contact.netId = 1;
    item->displayName = name;
    item->description = description;
    item->key = item->contact.Key();
    return item;
}

// The identity used to find a conversation: same id and class, and net id 1, as Message and Item
// build.
zaqContactId Identity(const char16_t* contactId, const char16_t* netClass = u"TLEN")
{
    zaqContactId contact{};
    contact.contactId = contactId;
    contact.netClass = netClass;
    contact.netId = 1;
    return contact;
}

class WndChatHostTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CreateFunctionManager();
        CreateEventManager();
        g_sounds = &sounds;
        g_created = &created;
        // The hooks go in before the host exists, so the creation event of the first conversation
        // is caught.
        g_pEventManager->HookEvent(ZAQ_EVENT_SOUND, SoundHook);
        g_pEventManager->HookEvent(ZAQ_EVENT_CHAT_CREATE, CreateHook);
        store = std::make_unique<CSettingsStore>(folder.filePath("zaq.config"));
        g_pSettingsStore = store.get();
        archive.Open(folder.filePath("database.sq3"));
        CWndChatHost::Neighbours neighbours;
        // Each conversation gets these sources. Kind 0 yields the empty page and every other kind
        // a paragraph "kind:text", so a received line shows as "1:hej" in the view.
        neighbours.conversationSources = [this] {
            CChatConversation::Sources sources;
            sources.format = [](int kind, const zaqMessage& message, const zaqContactId*, int) {
                if (kind == 0)
                    return QStringLiteral("<html><body></body></html>");
                return QStringLiteral("<p>%1:%2</p>").arg(kind).arg(QString::fromUtf16(message.text));
            };
            sources.now = [this] { return clock; };
            sources.archive = [this] { return &archive; };
            return sources;
        };
        // Matches only plain contacts, by id and class; meta-contact items are skipped.
        neighbours.findContact = [this](const QString& contactId, const QString& netClass) -> CTreeNode* {
            for (const auto& item : items)
                if (item->kind == IContactListItem::kContact && item->contact.contactId == contactId &&
                    item->contact.netClass == netClass)
                    return item.get();
            return nullptr;
        };
        neighbours.findByKey = [this](const QString& key) -> CTreeNode* {
            for (const auto& item : items)
                if (item->key == key)
                    return item.get();
            return nullptr;
        };
        neighbours.resetUnread = [this] { ++resets; };
        neighbours.now = [this] { return clock; };
        // Clearing is always confirmed, so the clear command runs without asking.
        neighbours.confirmClear = [] { return true; };
        CHotKeyManager::Input input;
        input.ctrlPressed = [this] { return ctrl; };
        input.shiftPressed = [this] { return shift; };
        // The host is reported as the foreground window, so DispatchKey acts on it.
        input.foregroundWindow = [this]() -> HWND { return host.get(); };
        hotKeys = std::make_unique<CHotKeyManager>(input);
        g_pHotKeyManager = hotKeys.get();
        // The neighbours are moved into the host. Their lambdas capture this, so the host is reset
        // in TearDown while the fixture still exists.
        host = std::make_unique<CWndChatHost>(std::move(neighbours));
        host->CreateOnDesktop();
    }
    void TearDown() override
    {
        host.reset();
        g_pHotKeyManager = nullptr;
        hotKeys.reset();
        g_pSettingsStore = nullptr;
        g_sounds = nullptr;
        g_created = nullptr;
        DeleteEventManager();
        DeleteFunctionManager();
    }

    // Shows an incoming line and returns the conversation holding that contact by scanning every
    // conversation. It returns null when none was made, as for a status line with no conversation.
    CWndChatChild* Receive(const char16_t* contactId, uint32_t flags = zaqMessageChat | zaqMessageReceived,
                           const char16_t* body = u"hej", const char16_t* netClass = u"TLEN")
    {
        Message line(contactId, flags, body, netClass);
        host->ShowIncoming(line.message);
        const zaqContactId contact = Identity(contactId, netClass);
        for (const auto& chat : host->Conversations())
            if (chat->Conversation().HasContact(contact))
                return chat.get();
        return nullptr;
    }
    // Reads every tab's text, requesting only TCIF_TEXT.
    QStringList TabTitles() const
    {
        QStringList titles;
        for (int index = 0; index < host->Tabs().GetItemCount(); ++index) {
            TCITEM item;
            item.mask = TCIF_TEXT;
            host->Tabs().GetItem(index, &item);
            titles << item.pszText;
        }
        return titles;
    }
    // Reads a tab's image index; the tests expect 1 for a tab marked by a background line and 0
    // otherwise.
    int TabImage(int index) const
    {
        TCITEM item;
        item.mask = TCIF_IMAGE;
        host->Tabs().GetItem(index, &item);
        return item.iImage;
    }
    RecordingLogView log;
    QTemporaryDir folder;
    std::unique_ptr<CSettingsStore> store;
    CArchiveDatabase archive;
    std::vector<std::unique_ptr<CTreeNode>> items;
    std::vector<int32_t> sounds;
    std::vector<QString> created;
    int resets = 0;
    // The clock both neighbours read; tests add seconds to it to age conversations.
    int64_t clock = 100000;
    bool ctrl = false;
    bool shift = false;
    std::unique_ptr<CHotKeyManager> hotKeys;
    std::unique_ptr<CWndChatHost> host;
};

TEST_F(WndChatHostTest, FreshWindowTakesTheDefaultPlaceAndSavesItsPlaceBack)
{
    CRect rect;
    host->GetWindowRect(&rect);
    // With no saved position the window opens at (50, 50), 400 wide and 480 high.
    EXPECT_EQ(rect, CRect(50, 50, 450, 530));
    host->MoveWindow(60, 70, 500, 400);
    // Destroying the window writes its rectangle under CW/Pos as x, y, width and height.
    host->DestroyWindow();
    int x = 0, y = 0, width = 0, height = 0;
    store->GetInt(QStringLiteral("CW/Pos/X"), 0, x);
    store->GetInt(QStringLiteral("CW/Pos/Y"), 0, y);
    store->GetInt(QStringLiteral("CW/Pos/W"), 0, width);
    store->GetInt(QStringLiteral("CW/Pos/H"), 0, height);
    EXPECT_EQ(QRect(x, y, width, height), QRect(60, 70, 500, 400));
}

TEST_F(WndChatHostTest, TitlesComeFromTheSelectedMembersListItem)
{
    items.push_back(
        Item(IContactListItem::kContact, QStringLiteral("ala@x"), QStringLiteral("Ala"), QStringLiteral("l1\r\nl2")));
    items.push_back(Item(IContactListItem::kContact, QStringLiteral("ola@x"), QStringLiteral("Ola")));
    struct Case
    {
        const char16_t* contactId;
        QString title;
    };
    // A known contact's title is its name, "(# id)" and the description with its line break turned
    // into one space; without a description the dash part is absent. An unknown contact gets the
    // placeholder followed by its id and class.
    const Case cases[] = {
        {u"ala@x", QStringLiteral("Ala (# ala@x) - l1 l2")},
        {u"ola@x", QStringLiteral("Ola (# ola@x)")},
        {u"bob", QStringLiteral("Nieznany kontakt ( bob/TLEN )")},
    };
    for (const Case& test : cases) {
        CWndChatChild* chat = Receive(test.contactId);
        ASSERT_NE(chat, nullptr);
        EXPECT_EQ(CWndChatHost::TitleFor(*chat), test.title);
    }
    // Tabs show the display name, or the bare id for an unknown contact.
    EXPECT_EQ(TabTitles(), (QStringList{u"Ala"_qs, u"Ola"_qs, u"bob"_qs}));
    // The last field is 1 for the two contacts in the list and 0 for the unknown one.
    EXPECT_EQ(created, (std::vector<QString>{u"ala@x 56 32 1"_qs, u"ola@x 56 32 1"_qs, u"bob 56 32 0"_qs}));
    // Each received line raised the same pair of sound events.
    EXPECT_EQ(sounds, (std::vector<int32_t>{6, 8, 6, 8, 6, 8}));
}

TEST_F(WndChatHostTest, ContactAddedToTheListLinksItsOpenConversationAndDeletedLetsGo)
{
    CWndChatChild* chat = Receive(u"bob");
    ASSERT_NE(chat, nullptr);
    host->ShowWindow(SW_SHOW);
    EXPECT_EQ(host->GetWindowText(), u"Nieznany kontakt ( bob/TLEN )");
    items.push_back(Item(IContactListItem::kContact, QStringLiteral("bob"), QStringLiteral("Bob")));
    // Binding returns the number of conversations it linked, 1 here, and the shown window is
    // retitled from the item.
    EXPECT_EQ(host->BindContactItem(Identity(u"bob"), items.back().get()), 1);
    EXPECT_EQ(host->GetWindowText(), u"Bob (# bob)");
    EXPECT_EQ(host->BindContactItem(Identity(u"ewa"), items.back().get()), 0) << "no conversation is made for it";
    EXPECT_EQ(host->Conversations().size(), 1u);
    // Detaching clears the item from the conversation's header.
    host->DetachContactItem(items.back().get());
    EXPECT_EQ(chat->GetHeaderItem(), nullptr);
}

TEST_F(WndChatHostTest, LineReachesTheViewOfItsTab)
{
    CWndChatChild* chat = Receive(u"ala", zaqMessageChat | zaqMessageReceived, u"pierwsza linia");
    ASSERT_NE(chat, nullptr);
    EXPECT_TRUE(WaitUntil([&] {
        return Evaluate(chat->View(), QStringLiteral("document.body.innerHTML"))
            .toString()
            .contains(u"1:pierwsza linia");
    }));
    // A non-negative id shows that the line went into an archive conversation.
    EXPECT_EQ(chat->Conversation().ArchiveConversationId() >= 0, true);
}

TEST_F(WndChatHostTest, ClosedTabReopensItsConversationUntilItIsDiscarded)
{
    CWndChatChild* first = Receive(u"ala");
    ASSERT_EQ(host->Tabs().GetItemCount(), 1);
    host->ShowWindow(SW_SHOW);
    // CloseTab removes the tab but keeps the conversation.
    EXPECT_EQ(host->CloseTab(0), 1);
    EXPECT_FALSE(host->IsWindowVisible()) << "the last tab closed hides the window";
    EXPECT_EQ(host->Conversations().size(), 1u);

    // Two hours is not past the discard age, so DiscardIdle keeps the conversation.
    clock += 7200;
    host->DiscardIdle();
    EXPECT_EQ(Receive(u"ala"), first) << "two hours later the same conversation comes back";
    EXPECT_EQ(host->Tabs().GetItemCount(), 1);

    host->CloseTab(0);
    // Past the discard age, a NoAutoClear of 1 still keeps the conversation; once it is 0,
    // DiscardIdle drops it.
    clock += CWndChatHost::kDiscardAfterSeconds + 1;
    store->SetInt(QStringLiteral("IF/CH/NoAutoClear"), 1);
    host->DiscardIdle();
    EXPECT_EQ(host->Conversations().size(), 1u);
    store->SetInt(QStringLiteral("IF/CH/NoAutoClear"), 0);
    host->DiscardIdle();
    EXPECT_TRUE(host->Conversations().empty());
    sounds.clear();
    // With the conversation gone a new one is made, and its first sound is the opened-by-message
    // kind.
    EXPECT_NE(Receive(u"ala"), nullptr);
    EXPECT_EQ(sounds.front(), CWndChatHost::kSoundOpenedByMessage);
}

TEST_F(WndChatHostTest, StatusLinesOpenNothingButReachAHiddenConversation)
{
    // A status line for a contact with no conversation makes none, so Receive returns null.
    EXPECT_EQ(Receive(u"ala", zaqMessageChat | zaqMessageError), nullptr);
    EXPECT_TRUE(host->Conversations().empty());

    Receive(u"ala");
    host->CloseTab(0);
    // Once a conversation exists but its tab is closed, a status line reaches it without reopening
    // the tab, and its last sender becomes the status marker.
    CWndChatChild* hidden = Receive(u"ala", zaqMessageChat | zaqMessageError, u"błąd");
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(host->Tabs().GetItemCount(), 0) << "the conversation stays without a tab";
    EXPECT_EQ(hidden->Conversation().LastSender(), CChatConversation::kStatusMarker);
}

TEST_F(WndChatHostTest, BackgroundLineMarksItsTabUntilSelected)
{
    Receive(u"a");
    Receive(u"b");
    host->ShowWindow(SW_SHOW);
    host->SelectTab(0);
    // A line for the unselected second tab sets its image to 1; selecting that tab resets it to 0.
    Receive(u"b");
    EXPECT_EQ(TabImage(1), 1);
    host->SelectTab(1);
    EXPECT_EQ(TabImage(1), 0);
}

TEST_F(WndChatHostTest, NextAndPreviousTabWrapAround)
{
    for (const char16_t* contactId : {u"a", u"b", u"c"})
        Receive(contactId);
    host->ShowWindow(SW_SHOW);
    host->SelectTab(2);
    // From the last tab, NextTab wraps to 0, and PrevTab from 0 wraps back to 2.
    host->NextTab();
    EXPECT_EQ(host->Tabs().GetCurSel(), 0);
    host->PrevTab();
    EXPECT_EQ(host->Tabs().GetCurSel(), 2);
}

TEST_F(WndChatHostTest, ClosingOtherTabsBesideTheStripClosesEveryTabAndHides)
{
    for (const char16_t* contactId : {u"a", u"b", u"c"})
        Receive(contactId);
    host->ShowWindow(SW_SHOW);
    // Menu tab -1 stands for a menu opened away from the tabs: closing it closes nothing and
    // returns 0, while closing the others closes every tab.
    host->SetMenuTab(-1);
    EXPECT_EQ(host->CloseMenuTab(), 0);
    EXPECT_EQ(host->Tabs().GetItemCount(), 3);
    EXPECT_EQ(host->CloseOtherTabs(), 1);
    EXPECT_EQ(host->Tabs().GetItemCount(), 0);
    EXPECT_FALSE(host->IsWindowVisible());
    EXPECT_EQ(host->Conversations().size(), 3u) << "closed conversations stay for reuse";
}

TEST_F(WndChatHostTest, ShowingResetsTheUnreadNoticeAndHidingWithRemoveAllClosesEveryTab)
{
    Receive(u"a");
    Receive(u"b");
    resets = 0;
    host->ShowWindow(SW_SHOW);
    EXPECT_GE(resets, 1);
    host->ShowWindow(SW_HIDE);
    EXPECT_EQ(host->Tabs().GetItemCount(), 2) << "without the setting the tabs stay";
    // With RemoveAll set, hiding the window closes every tab yet keeps both conversations.
    store->SetInt(QStringLiteral("IF/CH/RemoveAll"), 1);
    host->ShowWindow(SW_SHOW);
    host->ShowWindow(SW_HIDE);
    EXPECT_EQ(host->Tabs().GetItemCount(), 0);
    EXPECT_EQ(host->Conversations().size(), 2u);
}

TEST_F(WndChatHostTest, StaleMenuTabPastTheLastClosesNothing)
{
    for (const char16_t* contactId : {u"a", u"b", u"c"})
        Receive(contactId);
    host->ShowWindow(SW_SHOW);
    // Index 3 is past the last tab (0 to 2), so both menu commands return 0 and close nothing.
    host->SetMenuTab(3);
    EXPECT_EQ(host->CloseMenuTab(), 0);
    EXPECT_EQ(host->CloseOtherTabs(), 0);
    EXPECT_EQ(host->Tabs().GetItemCount(), 3);

    // From tab 1, closing the others leaves only b.
    host->SetMenuTab(1);
    EXPECT_EQ(host->CloseOtherTabs(), 1);
    EXPECT_EQ(TabTitles(), QStringList{u"b"_qs});
}

TEST_F(WndChatHostTest, RemovedAccountClosesEveryConversationItEmptied)
{
    Receive(u"a");
    Receive(u"b");
    Receive(u"c", zaqMessageChat | zaqMessageReceived, u"hej", u"GG");
    Receive(u"d");
    // Removing the TLEN/1 account drops the three conversations on that account and keeps the GG
    // one. The call returns 1 when it removed something, and 0 on the repeat with nothing left.
    EXPECT_EQ(host->RemoveProtocolMembers(QStringLiteral("TLEN"), 1), 1);
    ASSERT_EQ(host->Conversations().size(), 1u);
    EXPECT_EQ(host->Conversations().front()->Conversation().Members().front().contact.contactId, u"c");
    EXPECT_EQ(TabTitles(), QStringList{u"c"_qs});
    EXPECT_EQ(host->RemoveProtocolMembers(QStringLiteral("TLEN"), 1), 0);
}

TEST_F(WndChatHostTest, SubContactOfAMetaContactLandsInItsTab)
{
    auto meta = Item(IContactListItem::kMetaContact, QStringLiteral("m1"), QStringLiteral("Meta"));
    auto first = Item(IContactListItem::kContact, QStringLiteral("s1"), QStringLiteral("S1"));
    auto second =
        Item(IContactListItem::kContact, QStringLiteral("s2"), QStringLiteral("S2"), QString(), QStringLiteral("GG"));
    // Links both sub-contacts under the meta-contact through parent, firstChild and next, so the
    // conversation can reach each of them.
    meta->firstChild = first.get();
    first->parent = meta.get();
    first->next = second.get();
    second->parent = meta.get();
    items.push_back(std::move(meta));
    items.push_back(std::move(first));
    items.push_back(std::move(second));

    Receive(u"other");
    CWndChatChild* chat = Receive(u"s1");
    ASSERT_NE(chat, nullptr);
    // A line from one sub-contact makes a conversation with both sub-contacts as members, and its
    // tab is titled by the meta-contact.
    EXPECT_EQ(chat->Conversation().Members().size(), 2u) << "every sub-contact is a member";
    EXPECT_EQ(TabTitles(), (QStringList{u"other"_qs, u"Meta"_qs}));
    host->ShowWindow(SW_SHOW);
    host->SelectTab(0);
    // A line from the other sub-contact, on another class, reaches the same conversation and marks
    // its unselected tab; no new tab is made.
    EXPECT_EQ(Receive(u"s2", zaqMessageChat | zaqMessageReceived, u"hej", u"GG"), chat);
    EXPECT_EQ(host->Tabs().GetItemCount(), 2);
    EXPECT_EQ(TabImage(1), 1);
}

TEST_F(WndChatHostTest, TypingNoticeLightsTheMarkUntilALineArrives)
{
    CWndChatChild* chat = Receive(u"ala");
    // SetTypingIndicator returns 0 and turns on TN, the first item on the command bar; the next
    // received line turns both off.
    EXPECT_EQ(host->SetTypingIndicator(Identity(u"ala"), 1), 0);
    EXPECT_TRUE(chat->Conversation().PeerTyping());
    ASSERT_FALSE(chat->CommandBar().Items().empty());
    EXPECT_EQ(chat->CommandBar().Items().front().name, u"TN");
    EXPECT_EQ(chat->CommandBar().Items().front().state, CUICommandBar::kStateOn);
    Receive(u"ala");
    EXPECT_FALSE(chat->Conversation().PeerTyping());
    EXPECT_EQ(chat->CommandBar().Items().front().state, CUICommandBar::kStateNormal);
}

TEST_F(WndChatHostTest, MiddleClickOnATabClosesIt)
{
    Receive(u"a");
    Receive(u"b");
    host->ShowWindow(SW_SHOW);
    CRect tab;
    host->Tabs().GetItemRect(1, &tab);
    POINT inside{tab.CenterPoint().x, tab.CenterPoint().y};
    // The registered message carries a point in the lParam; a point inside tab 1 closes that tab.
    host->SendMessage(RegisterWindowMessage(QStringLiteral("zaqNMMClick")), 0, reinterpret_cast<LPARAM>(&inside));
    EXPECT_EQ(TabTitles(), QStringList{u"a"_qs});
    // A point 300 pixels right of the old tab hits no tab and closes nothing.
    POINT outside{tab.right + 300, tab.top};
    host->SendMessage(RegisterWindowMessage(QStringLiteral("zaqNMMClick")), 0, reinterpret_cast<LPARAM>(&outside));
    EXPECT_EQ(TabTitles(), QStringList{u"a"_qs});
}

TEST_F(WndChatHostTest, TabHotKeysActOnTheChatWindow)
{
    for (const char16_t* contactId : {u"a", u"b", u"c"})
        Receive(contactId);
    host->ShowWindow(SW_SHOW);
    host->SelectTab(2);
    // Builds a key message for the host and returns what DispatchKey gives: 2 when the tests
    // expect the key to be handled, 0 when it is passed on.
    const auto key = [this](UINT message, UINT virtualKey) {
        MSG record;
        record.hwnd = host.get();
        record.message = message;
        record.wParam = virtualKey;
        return hotKeys->DispatchKey(record);
    };
    ctrl = true;
    // Ctrl+Tab acts on key-down; its key-up is passed on.
    EXPECT_EQ(key(WM_KEYDOWN, VK_TAB), 2);
    EXPECT_EQ(host->Tabs().GetCurSel(), 0) << "Ctrl+Tab on the last tab selects the first";
    EXPECT_EQ(key(WM_KEYUP, VK_TAB), 0);
    shift = true;
    EXPECT_EQ(key(WM_KEYDOWN, VK_TAB), 2);
    EXPECT_EQ(host->Tabs().GetCurSel(), 2) << "Ctrl+Shift+Tab on the first selects the last";
    shift = false;
    // Ctrl+W is taken on key-down but closes the selected tab, c, only on key-up.
    EXPECT_EQ(key(WM_KEYDOWN, 'W'), 2);
    EXPECT_EQ(host->Tabs().GetItemCount(), 3) << "closing waits for the release";
    EXPECT_EQ(key(WM_KEYUP, 'W'), 2);
    EXPECT_EQ(TabTitles(), (QStringList{u"a"_qs, u"b"_qs}));
    // A key-up of 0x73 with Ctrl also closes the selected tab, leaving a.
    EXPECT_EQ(key(WM_KEYUP, 0x73), 2);
    EXPECT_EQ(TabTitles(), QStringList{u"a"_qs});
    ctrl = false;
    EXPECT_EQ(key(WM_KEYUP, 'W'), 0) << "W without Ctrl is typing";
}

// Typed quicker than the program reads it: by the time the key is handled Ctrl is up on the keyboard, or already down
// for a digit typed without it; the key's own event decides.
TEST_F(WndChatHostTest, CtrlAndADigitInTheInputSelectsThatTabByTheModifiersItsEventCarried)
{
    for (const char16_t* contactId : {u"a", u"b", u"c"})
        Receive(contactId);
    host->ShowAndFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    // Selects the last tab and focuses its input, then types a digit whose event carries the typed
    // modifiers while LiveModifiersOnKey makes the live keyboard state report other ones. Returns
    // false if the input never takes the focus.
    const auto typeInTheLastTab = [this](Qt::Key digit, Qt::KeyboardModifiers typed, Qt::KeyboardModifiers live) {
        host->SelectTab(2);
        CChatEdit& input = host->Conversations()[2]->Input();
        input.Focus();
        if (!WaitUntil([&] { return input.isAncestorOf(QApplication::focusWidget()); }))
            return false;
        LiveModifiersOnKey quickHand(digit, live);
        QTest::keyClick(input.Editor(), digit, typed);
        return true;
    };
    ASSERT_TRUE(typeInTheLastTab(Qt::Key_1, Qt::ControlModifier, Qt::NoModifier)) << "the input takes the focus";
    EXPECT_EQ(host->Tabs().GetCurSel(), 0) << "Ctrl+1 with Ctrl up by then";
    ASSERT_TRUE(typeInTheLastTab(Qt::Key_2, Qt::NoModifier, Qt::ControlModifier)) << "the input takes the focus";
    EXPECT_EQ(host->Tabs().GetCurSel(), 2) << "2 typed without Ctrl, Ctrl down by then";
    QWidget* editor = host->Conversations()[2]->Input().Editor();
    // Ctrl goes up before the digit does, so the digit's release carries no Ctrl. The press
    // carried Ctrl, and the second tab, index 1, is selected.
    QTest::keyPress(editor, Qt::Key_2, Qt::ControlModifier);
    QTest::sendKeyEvent(QTest::Release, editor, Qt::Key_Control, QString(), Qt::ControlModifier);
    QTest::keyRelease(editor, Qt::Key_2);
    EXPECT_EQ(host->Tabs().GetCurSel(), 1) << "Ctrl+2 with Ctrl let go before the 2";
}

TEST_F(WndChatHostTest, CtrlCCopiesTheInputBoxWhenItHasTheFocusElseTheViewsSelection)
{
    CWndChatChild* chat = Receive(u"ala", zaqMessageChat | zaqMessageReceived, u"linia z widoku");
    ASSERT_NE(chat, nullptr);
    host->ShowAndFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    chat->Input().SetText(QStringLiteral("wpisany tekst"));
    chat->Input().Focus();
    ASSERT_TRUE(WaitUntil([&] { return chat->Input().isAncestorOf(QApplication::focusWidget()); }));
    MSG record;
    record.hwnd = host.get();
    record.message = WM_KEYUP;
    record.wParam = 'C';
    ctrl = true;
    // The Ctrl+C key-up is handled and copies the input box's text, because the input has the
    // focus.
    EXPECT_EQ(hotKeys->DispatchKey(record), 2);
    EXPECT_EQ(QApplication::clipboard()->text(), u"wpisany tekst");

    ASSERT_TRUE(WaitUntil([&] {
        return Evaluate(chat->View(), QStringLiteral("document.body.innerText")).toString().contains(u"linia z widoku");
    }));
    // With the focus moved to the members list, off the input, Ctrl+A selects all in the view and
    // Ctrl+C copies that selection.
    chat->Members().setFocus();
    ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == &chat->Members(); }));
    record.wParam = 'A';
    EXPECT_EQ(hotKeys->DispatchKey(record), 2);
    ASSERT_TRUE(WaitUntil([&] { return chat->View().GetDocument()->SelectionText().contains(u"linia z widoku"); }));
    record.wParam = 'C';
    EXPECT_EQ(hotKeys->DispatchKey(record), 2);
    EXPECT_TRUE(QApplication::clipboard()->text().contains(u"linia z widoku")) << "select-all and copy in the view";
}

TEST_F(WndChatHostTest, UserOpenedConversationSoundsKindSevenAndIsSelected)
{
    Receive(u"a");
    host->ShowWindow(SW_SHOW);
    sounds.clear();
    // Opening by the user sounds the opened-by-user kind once and selects the new tab.
    host->OpenConversation(Identity(u"b"), nullptr);
    EXPECT_EQ(sounds, std::vector<int32_t>{CWndChatHost::kSoundOpenedByUser});
    EXPECT_EQ(host->Tabs().GetCurSel(), 1);
    host->SelectTab(0);
    // Opening b again only reselects its tab; the count of conversations stays 2.
    host->OpenConversation(Identity(u"b"), nullptr);
    EXPECT_EQ(host->Tabs().GetCurSel(), 1) << "an open conversation is raised, not made again";
    EXPECT_EQ(host->Conversations().size(), 2u);
}

TEST_F(WndChatHostTest, ClearingEmptiesTheViewAndStartsANewArchiveConversation)
{
    CWndChatChild* chat = Receive(u"ala", zaqMessageChat | zaqMessageReceived, u"stara linia");
    ASSERT_NE(chat, nullptr);
    ASSERT_TRUE(WaitUntil([&] {
        return Evaluate(chat->View(), QStringLiteral("document.body.innerHTML")).toString().contains(u"stara linia");
    }));
    // The clear command resets the archive conversation id to -1 and empties the view.
    chat->SendMessage(WM_COMMAND, CWndChatChild::ID_CLEAR, 0);
    EXPECT_EQ(chat->Conversation().ArchiveConversationId(), -1);
    EXPECT_TRUE(WaitUntil([&] {
        return !Evaluate(chat->View(), QStringLiteral("document.body.innerHTML")).toString().contains(u"stara");
    }));
}

TEST_F(WndChatHostTest, NewConversationPreloadsTheLastOneWithItsBanner)
{
    int32_t id = -1;
    Message old(u"ala", zaqMessageChat | zaqMessageReceived, u"wczorajsza");
    // The old line is written to the archive an hour back, and PreloadCount 5 lets the new
    // conversation load it.
    old.message.time = QDateTime::currentSecsSinceEpoch() - 3600;
    archive.WriteChatLine(id, old.message);
    store->SetInt(QStringLiteral("Chat/PreloadCount"), 5);
    CWndChatChild* chat = Receive(u"ala", zaqMessageChat | zaqMessageReceived, u"dzisiejsza");
    ASSERT_NE(chat, nullptr);
    QString html;
    EXPECT_TRUE(WaitUntil([&] {
        html = Evaluate(chat->View(), QStringLiteral("document.body.innerHTML")).toString();
        return html.contains(u"dzisiejsza");
    }));
    // The preloaded line, the banner and today's line must appear in the page in that order.
    const qsizetype preloaded = html.indexOf(u"1:wczorajsza");
    const qsizetype banner = html.indexOf(u"końcówka ostatniej rozmowy");
    const qsizetype today = html.indexOf(u"dzisiejsza");
    EXPECT_GE(preloaded, 0);
    EXPECT_GT(banner, preloaded);
    EXPECT_GT(today, banner);
}

// Collects the lParam of each call to the typing-notice service.
std::vector<zaqLParam>* g_typing = nullptr;

zaqResult TypingSend(zaqWParam, zaqLParam lParam, void*)
{
    g_typing->push_back(lParam);
    return 0;
}

TEST_F(WndChatHostTest, KeyReleasesInTheInputSendOneTypingNoticeAndItsTimeoutTheStop)
{
    std::vector<zaqLParam> typing;
    g_typing = &typing;
    // Registers the service under the name used for TLEN net id 1.
    g_pFunctionManager->AddService(u"TLEN/1/PFTNSend", TypingSend);
    CWndChatChild* chat = Receive(u"ala");
    ASSERT_NE(chat, nullptr);
    // The key-released timer sends nothing while the input is empty. With text in it, two ticks
    // send one notice of 1, and the typing timer then sends 0.
    chat->SendMessage(WM_TIMER, CWndChatChild::kKeyReleasedTimer, 0);
    EXPECT_TRUE(typing.empty()) << "an empty input box is no typing";
    chat->Input().SetText(QStringLiteral("pisze"));
    chat->SendMessage(WM_TIMER, CWndChatChild::kKeyReleasedTimer, 0);
    chat->SendMessage(WM_TIMER, CWndChatChild::kKeyReleasedTimer, 0);
    chat->SendMessage(WM_TIMER, CWndChatChild::kTypingTimer, 0);
    EXPECT_EQ(typing, (std::vector<zaqLParam>{1, 0}));
    g_typing = nullptr;
}

// X11 gives Ctrl+1, Ctrl+9 and Ctrl+0 the text of the digit: the chord belongs to the chat window and never types,
// however the keys go up and while it repeats, so no typing notice goes out either. Only the key-up switches the tab.
TEST_F(WndChatHostTest, CtrlAndADigitNeverTypesIntoTheInputNorSendsATypingNotice)
{
    std::vector<zaqLParam> typing;
    g_typing = &typing;
    g_pFunctionManager->AddService(u"TLEN/1/PFTNSend", TypingSend);
    for (const char16_t* contactId : {u"a", u"b", u"c"})
        Receive(contactId);
    host->ShowAndFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    enum class Release
    {
        DigitFirst,
        CtrlFirst
    };
    struct Case
    {
        const char* name;
        Qt::Key digit;
        Release release;
        int repeats;
        int selectedAfter;
    };
    const Case cases[] = {
        {"Ctrl+1", Qt::Key_1, Release::DigitFirst, 0, 0},
        {"Ctrl+2 with Ctrl let go first", Qt::Key_2, Release::CtrlFirst, 0, 1},
        {"Ctrl+1 held until it repeats", Qt::Key_1, Release::DigitFirst, 3, 0},
        {"Ctrl+9 with no ninth tab", Qt::Key_9, Release::DigitFirst, 0, 2},
        {"Ctrl+0", Qt::Key_0, Release::CtrlFirst, 0, 2},
    };
    CWndChatChild& last = *host->Conversations()[2];
    CChatEdit& input = last.Input();
    QWidget* editor = input.Editor();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Each row starts from an empty input with no typing under way, so that it reports only what it typed.
        input.SetText(QString());
        // Firing the typing timer ends any notice left over from the previous row, before typing
        // is cleared.
        last.SendMessage(WM_TIMER, CWndChatChild::kTypingTimer, 0);
        typing.clear();
        host->SelectTab(2);
        input.Focus();
        ASSERT_TRUE(WaitUntil([&] { return input.isAncestorOf(QApplication::focusWidget()); }));
        // The digit's text, e.g. "2" for Key_2, is attached to its events, as X11 delivers it.
        const QString text(QChar(u'0' + (test.digit - Qt::Key_0)));
        // Ctrl goes down first, then the digit with Ctrl and its text.
        QTest::keyPress(editor, Qt::Key_Control, Qt::ControlModifier);
        QTest::simulateEvent(editor, true, test.digit, Qt::ControlModifier, text, false);
        EXPECT_EQ(host->Tabs().GetCurSel(), 2) << "the key-down switches nothing";
        // Each auto-repeat is a release and press pair flagged as repeated.
        for (int repeat = 0; repeat < test.repeats; ++repeat) {
            QTest::simulateEvent(editor, false, test.digit, Qt::ControlModifier, text, true);
            QTest::simulateEvent(editor, true, test.digit, Qt::ControlModifier, text, true);
        }
        // CtrlFirst releases Ctrl before the digit, so the digit's release carries no modifier.
        if (test.release == Release::CtrlFirst) {
            QTest::keyRelease(editor, Qt::Key_Control);
            QTest::simulateEvent(editor, false, test.digit, Qt::NoModifier, text, false);
        } else {
            QTest::simulateEvent(editor, false, test.digit, Qt::ControlModifier, text, false);
            QTest::keyRelease(editor, Qt::Key_Control);
        }
        QCoreApplication::processEvents();
        // Ctrl+9 with only three tabs, and Ctrl+0, keep the last tab selected.
        EXPECT_EQ(host->Tabs().GetCurSel(), test.selectedAfter);
        EXPECT_EQ(input.GetText(), QString());
        EXPECT_TRUE(typing.empty()) << "no typing notice";
    }
    host->SelectTab(2);
    // A digit without Ctrl types, and its typing notice comes through later, hence the wait.
    QTest::keyClick(editor, Qt::Key_1);
    EXPECT_EQ(input.GetText(), u"1"_qs) << "a digit alone types";
    EXPECT_TRUE(WaitUntil([&] { return !typing.empty(); })) << "and is typing";
    g_typing = nullptr;
}

TEST_F(WndChatHostTest, NoHeaderSettingHidesTheHeader)
{
    // The first conversation is made while the setting is 1 and keeps its header hidden after the
    // setting goes back to 0; the second is made with 0.
    store->SetInt(QStringLiteral("IF/CH/NoHeader"), 1);
    CWndChatChild* plain = Receive(u"a");
    store->SetInt(QStringLiteral("IF/CH/NoHeader"), 0);
    CWndChatChild* headed = Receive(u"b");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(headed, nullptr);
    EXPECT_TRUE(plain->Header().isHidden());
    EXPECT_FALSE(headed->Header().isHidden());
}

TEST_F(WndChatHostTest, PickingAnotherMemberRetitlesTheWindow)
{
    auto meta = Item(IContactListItem::kMetaContact, QStringLiteral("m1"), QStringLiteral("Meta"));
    auto first = Item(IContactListItem::kContact, QStringLiteral("s1"), QStringLiteral("Pierwszy"));
    auto second = Item(IContactListItem::kContact, QStringLiteral("s2"), QStringLiteral("Drugi"));
    meta->firstChild = first.get();
    first->parent = meta.get();
    first->next = second.get();
    second->parent = meta.get();
    items.push_back(std::move(meta));
    items.push_back(std::move(first));
    items.push_back(std::move(second));
    CWndChatChild* chat = Receive(u"s1");
    ASSERT_NE(chat, nullptr);
    host->ShowWindow(SW_SHOW);
    host->SelectTab(0);
    EXPECT_EQ(host->GetWindowText(), u"Pierwszy (# s1)");
    // Selecting the second member and sending the combo's CBN_SELCHANGE command retitles the host
    // from that member.
    chat->Members().setCurrentIndex(1);
    chat->SendMessage(WM_COMMAND, MAKEWPARAM(CWndChatChild::IDC_MEMBERS, CBN_SELCHANGE), 0);
    EXPECT_EQ(host->GetWindowText(), u"Drugi (# s2)");
}

} // namespace
