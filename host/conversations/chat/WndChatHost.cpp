/*
 * Keeps every conversation child of the tabbed chat window, showing the open ones as tabs whose
 * item parameter holds the child's pointer, while m_conversations owns all children, including
 * those whose tab was closed. Incoming messages and open requests go through FindOrCreateChat,
 * which searches the tabs, then every conversation, and only then builds a child with CreateChat
 * and appends a tab. Switching tabs always pairs HideSelected, SetCurSel and ShowSelected, so only
 * the selected child is visible and sized to the display area. Closing a tab keeps its
 * conversation until the discard timer removes it after long idleness. Hot keys reach the host
 * through its pointer stored as each key's userData.
 */
#include "WndChatHost.h"

#include "ChatEdit.h"
#include "EventManager.h"
#include "GraphEntry.h"
#include "LogSink.h"
#include "GraphManager.h"
#include "HotKeyManager.h"
#include "MenuManager.h"
#include "MessageIO.h"
#include "SettingsStore.h"
#include "TreeNode.h"
#include "UIMenu.h"
#include "WndChatChild.h"

#include "Bitmap.h"
#include "Messages.h"
#include "Resources.h"
#include "sys/Module.h"

#include "zaq/zaqChatWindow.h"
#include "mortar/TextConvert.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDateTime>
#include <QHideEvent>
#include <QIcon>

#include <algorithm>

namespace {

// Gap above the tab control, used both when it is created and in OnSize.
constexpr int kTabTop = 5;
constexpr int kImageWidth = 24;
constexpr int kImageHeight = 22;
// Indices into m_images; they depend on OnInitDialog adding the normal picture first and the event
// picture second.
constexpr int kImageNormal = 0;
constexpr int kImageEvent = 1;
constexpr int kMinimumSize = 350;
// A listState of this value marks the list item as hidden in the chat-create event.
constexpr int kListStateHidden = 4;
// A message with any of these flags neither creates nor selects a conversation and never flashes
// the window.
constexpr uint32_t kStatusLineFlags = zaqMessageWarning | zaqMessageError | zaqMessageInfo;
const QString kMenuLocation = QStringLiteral("ZAQ/Loc/Tab");
constexpr UINT VK_C = 'C';
constexpr UINT VK_A = 'A';
constexpr UINT VK_W = 'W';
constexpr UINT VK_F4 = 0x73;
constexpr UINT kSciSelectAll = 2013;

// Registered once in the constructor and used for dialog IDD.
DialogTemplate Template()
{
    return {.size = QSize(400, 480),
            .caption = QStringLiteral("Tab Chat..."),
            .style = WS_CLIPCHILDREN,
            .fontFace = QStringLiteral("Verdana"),
            .fontPoints = 8};
}

// The meta-contact an item lies under, or null.
CTreeNode* MetaParent(const CTreeNode* item)
{
    // Only a parent of kind kMetaContact counts, so a plain contact, a top-level item or a null
    // item yields null.
    if (item == nullptr || item->parent == nullptr || item->parent->kind != IContactListItem::kMetaContact)
        return nullptr;
    return item->parent;
}

CContactRef RefOf(const zaqContactId& contact)
{
    CContactRef reference;
    reference.Assign(contact);
    return reference;
}

CWndChatHost* HostOf(CHotKeyManager::HotKey* key)
{
    // The host pointer was stored as the key's userData by RegisterHotKeys.
    return key != nullptr ? static_cast<CWndChatHost*>(key->userData) : nullptr;
}

// Returns 0 when there is no live host; otherwise 2 on both key-down and key-up, though only
// key-up closes the tab.
int CloseKey(CHotKeyManager::HotKey* key, UINT message)
{
    CWndChatHost* host = HostOf(key);
    if (host == nullptr || host->GetSafeHwnd() == nullptr)
        return 0;
    if (message == WM_KEYUP)
        host->CloseSelectedTab();
    return 2;
}

// Acts on key-down only, so holding the key repeats the step; PrevKey below works the same way.
int NextKey(CHotKeyManager::HotKey* key, UINT message)
{
    CWndChatHost* host = HostOf(key);
    if (host == nullptr || message != WM_KEYDOWN)
        return 0;
    host->NextTab();
    return 2;
}

int PrevKey(CHotKeyManager::HotKey* key, UINT message)
{
    CWndChatHost* host = HostOf(key);
    if (host == nullptr || message != WM_KEYDOWN)
        return 0;
    host->PrevTab();
    return 2;
}

// The shortcut callbacks using this fire on key-up only and act on the selected tab's
// conversation, or do nothing when no tab is selected.
CWndChatChild* SelectedOf(CHotKeyManager::HotKey* key, UINT message)
{
    CWndChatHost* host = HostOf(key);
    if (host == nullptr || message != WM_KEYUP)
        return nullptr;
    return host->TabConversation(host->Tabs().GetCurSel());
}

bool InputHasFocus(CWndChatChild& chat)
{
    QWidget* focus = QApplication::focusWidget();
    // True for the input itself or any widget inside it.
    return focus != nullptr && (focus == &chat.Input() || chat.Input().isAncestorOf(focus));
}

// With the input focused the whole input text is copied, not just a selection; otherwise command
// 901 goes to the conversation.
int CopyKey(CHotKeyManager::HotKey* key, UINT message)
{
    CWndChatChild* chat = SelectedOf(key, message);
    if (chat == nullptr)
        return 0;
    if (InputHasFocus(*chat))
        QApplication::clipboard()->setText(chat->Input().GetText());
    else
        chat->SendMessage(WM_COMMAND, 901, 0);
    return 2;
}

// With the input focused the editor gets message kSciSelectAll; otherwise command 903 goes to the
// conversation.
int SelectAllKey(CHotKeyManager::HotKey* key, UINT message)
{
    CWndChatChild* chat = SelectedOf(key, message);
    if (chat == nullptr)
        return 0;
    if (InputHasFocus(*chat))
        chat->Input().Send(kSciSelectAll);
    else
        chat->SendMessage(WM_COMMAND, 903, 0);
    return 2;
}

} // namespace

CWndChatHost::CWndChatHost(Neighbours neighbours) : m_neighbours(std::move(neighbours))
{
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
    // The middle-click notice is a registered message, so its number is known only at run time;
    // OnWndMsg compares against it.
    m_nMiddleClickMessage = RegisterWindowMessage(QStringLiteral("zaqNMMClick"));
}

CWndChatHost::~CWndChatHost()
{
    // Destroying here makes OnDestroy run, saving the placement and destroying every child while
    // the members still exist.
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
}

void CWndChatHost::CreateOnDesktop()
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    Create(IDD, nullptr);
}

BOOL CWndChatHost::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Room for the two tab pictures, normal and event.
    m_images.Create(kImageWidth, kImageHeight, ILC_COLOR32 | ILC_MASK, 2, 1);
    for (const char* name : {"Image/TabNormal", "Image/TabEvent"}) {
        CBitmap picture;
        const CxImage* image = g_pGraphManager != nullptr ? g_pGraphManager->GetImage(QLatin1String(name)) : nullptr;
        QImage cell(kImageWidth, kImageHeight, QImage::Format_ARGB32);
        cell.fill(Qt::transparent);
        // A missing picture leaves a transparent cell, so the event picture keeps index 1 either
        // way.
        if (image != nullptr)
            cell = image->Image().scaled(kImageWidth, kImageHeight);
        picture.CreateFromImage(cell);
        m_images.Add(&picture, CLR_NONE);
    }
    CRect client;
    GetClientRect(&client);
    m_wndTabs.Create(WS_CHILD | WS_VISIBLE, CRect(0, kTabTop, client.Width(), client.Height()), this, IDC_TABS);
    m_wndTabs.SetImageList(&m_images);
    // The tab control's close request removes only the tab; the conversation stays owned in
    // m_conversations.
    m_wndTabs.SetCloseRequest([this](int tab, bool) { CloseTab(tab); });
    PlaceFromSettings();
    // Drives DiscardIdle for as long as the window exists.
    SetTimer(kDiscardTimer, kDiscardTimerMs);
    RegisterHotKeys();
    return TRUE;
}

void CWndChatHost::RegisterHotKeys()
{
    if (g_pHotKeyManager == nullptr)
        return;
    // Ctrl+W and Ctrl+F4 both close the selected tab.
    g_pHotKeyManager->AddHotKey(this, VK_W, 1, 0, CloseKey, QStringLiteral("Tab/Close"), this, 0);
    g_pHotKeyManager->AddHotKey(this, VK_F4, 1, 0, CloseKey, QStringLiteral("Tab/Close"), this, 0);
    g_pHotKeyManager->AddHotKey(this, VK_TAB, 1, 0, NextKey, QStringLiteral("Tab/Next"), this, 0);
    // The same Tab key is registered twice; only the fourth argument tells Next from Prev apart.
    g_pHotKeyManager->AddHotKey(this, VK_TAB, 1, 1, PrevKey, QStringLiteral("Tab/Prev"), this, 0);
    g_pHotKeyManager->AddHotKey(this, VK_C, 1, 0, CopyKey, QStringLiteral("Tab/CtrlC"), this, 0);
    g_pHotKeyManager->AddHotKey(this, VK_A, 1, 0, SelectAllKey, QStringLiteral("Tab/CtrlC"), this, 0);
}

void CWndChatHost::PlaceFromSettings()
{
    MoveWindow(ReadIntSetting(QStringLiteral("CW/Pos/X"), 50), ReadIntSetting(QStringLiteral("CW/Pos/Y"), 50),
               ReadIntSetting(QStringLiteral("CW/Pos/W"), 400), ReadIntSetting(QStringLiteral("CW/Pos/H"), 480));
}

void CWndChatHost::SavePlace()
{
    // A minimised window's rectangle is not stored, so the last normal placement survives.
    if (g_pSettingsStore == nullptr || isMinimized())
        return;
    CRect rect;
    GetWindowRect(&rect);
    g_pSettingsStore->SetInt(QStringLiteral("CW/Pos/X"), rect.left);
    g_pSettingsStore->SetInt(QStringLiteral("CW/Pos/Y"), rect.top);
    g_pSettingsStore->SetInt(QStringLiteral("CW/Pos/W"), rect.Width());
    g_pSettingsStore->SetInt(QStringLiteral("CW/Pos/H"), rect.Height());
}

void CWndChatHost::OnDestroy()
{
    // The timer stops first so DiscardIdle cannot run while children are being torn down.
    KillTimer(kDiscardTimer);
    SavePlace();
    for (auto& chat : m_conversations)
        if (chat->GetSafeHwnd() != nullptr)
            chat->DestroyWindow();
    m_conversations.clear();
    m_images.DeleteImageList();
    CDialog::OnDestroy();
}

int64_t CWndChatHost::Now() const
{
    // An injected clock takes precedence; otherwise wall-clock seconds, the same unit as
    // LastActivity in DiscardIdle.
    return m_neighbours.now ? m_neighbours.now() : QDateTime::currentSecsSinceEpoch();
}

void CWndChatHost::ShowWithoutActivating()
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    ShowWindow(SW_SHOW);
    if (isMinimized())
        showNormal();
}

void CWndChatHost::ShowAndFocus()
{
    ShowWindow(SW_SHOW);
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

CWndChatChild* CWndChatHost::TabConversation(int index) const
{
    TCITEM item;
    item.mask = TCIF_PARAM;
    // GetCurSel gives -1 with no selection, so every caller passing it gets null then.
    if (index < 0 || !m_wndTabs.GetItem(index, &item))
        return nullptr;
    // AppendTab stores the child pointer in lParam; the cast yields null for anything else.
    return dynamic_cast<CWndChatChild*>(reinterpret_cast<QObject*>(item.lParam));
}

int CWndChatHost::TabOf(const CWndChatChild* chat) const
{
    for (int index = 0; index < m_wndTabs.GetItemCount(); ++index)
        if (TabConversation(index) == chat)
            return index;
    return -1;
}

void CWndChatHost::ShowIncoming(const zaqMessage& message)
{
    // Example: a message carrying zaqMessageError gives noCreate and noSelect true, so an unknown
    // contact's error is dropped and an existing tab gets no event picture.
    const bool statusLine = (message.flags & kStatusLineFlags) != 0;
    CWndChatChild* chat = FindOrCreateChat(message.contact, false, nullptr, statusLine, statusLine);
    if (chat == nullptr)
        return;
    // The receiver gets the address of the caller's message, not a copy.
    chat->SendMessage(RegisterWindowMessage(QStringLiteral("_AddMessage_")), reinterpret_cast<WPARAM>(&message), 0);
    // Flashing, the title and the icons change only when the window is inactive and the line is a
    // real message; the title then follows the incoming chat even if another tab is selected.
    if (isActiveWindow() || statusLine)
        return;
    QApplication::alert(this, kFlashMs);
    SetTitleFrom(chat);
    SetIconsFrom(chat);
}

void CWndChatHost::OpenConversation(const zaqContactId& contact, IContactListItem* item)
{
    FindOrCreateChat(contact, true, static_cast<CTreeNode*>(item), false, false);
}

// Steps 3 and 4 of the search: the tabs, or every conversation; a sub-contact of an open meta-contact conversation
// becomes its member.
CWndChatChild* CWndChatHost::FindConversation(bool inTabs, const zaqContactId& contact, CTreeNode* item, bool noCreate,
                                              bool noSelect, int* tabIndex)
{
    const CTreeNode* meta = MetaParent(item);
    const int count = inTabs ? m_wndTabs.GetItemCount() : static_cast<int>(m_conversations.size());
    for (int index = 0; index < count; ++index) {
        CWndChatChild* chat = inTabs ? TabConversation(index) : m_conversations[static_cast<size_t>(index)].get();
        if (chat == nullptr || chat->GetSafeHwnd() == nullptr)
            continue;
        // HasContact matches a member directly; otherwise a contact whose list item lies under the
        // conversation's meta-contact also matches.
        const bool holds = chat->Conversation().HasContact(contact);
        const bool metaMatch =
            !holds && meta != nullptr && chat->Conversation().MetaContact().contactId == meta->contact.contactId;
        if (!holds && !metaMatch)
            continue;
        // A matching sub-contact joins as a member, and becomes the selected member only when
        // creation is allowed.
        if (metaMatch) {
            chat->AddMember(RefOf(contact), item);
            if (!noCreate)
                chat->SelectMember(RefOf(contact));
        }
        // With inTabs false the conversation may have no tab, giving -1, which FindOrCreateChat
        // then handles.
        const int tab = inTabs ? index : TabOf(chat);
        // The event picture marks an unselected tab only when both creation and selection are
        // allowed.
        if (tab >= 0 && tab != m_wndTabs.GetCurSel() && !noCreate && !noSelect) {
            TCITEM image;
            image.mask = TCIF_IMAGE;
            image.iImage = kImageEvent;
            m_wndTabs.SetItem(tab, &image);
        }
        *tabIndex = tab;
        return chat;
    }
    return nullptr;
}

CWndChatChild* CWndChatHost::FindOrCreateChat(const zaqContactId& contact, bool activate, CTreeNode* item,
                                              bool noCreate, bool noSelect)
{
    if (GetSafeHwnd() == nullptr)
        return nullptr;
    // The list item is looked up only when creation is possible; it decides meta-contact
    // membership and the tab title.
    if (item == nullptr && !noCreate && m_neighbours.findContact)
        item = m_neighbours.findContact(FromUtf16(contact.contactId), FromUtf16(contact.netClass));
    int tab = -1;
    // Tabs are searched first, so a conversation shown in a tab wins over one kept only in
    // m_conversations.
    CWndChatChild* chat = FindConversation(true, contact, item, noCreate, noSelect, &tab);
    if (chat == nullptr)
        chat = FindConversation(false, contact, item, noCreate, noSelect, &tab);
    const bool created = chat == nullptr;
    if (created) {
        // With noCreate nothing is built, and a conversation without a tab is returned without
        // gaining one.
        if (noCreate)
            return nullptr;
        zaqContactId sounded = contact;
        fireSoundEvent(activate ? kSoundOpenedByUser : kSoundOpenedByMessage, &sounded);
        m_conversations.push_back(CreateChat(RefOf(contact)));
        chat = m_conversations.back().get();
        chat->PreloadHistory();
    }
    tab = TabOf(chat);
    if (tab < 0) {
        if (noCreate)
            return chat;
        tab = AppendTab(chat, contact, item);
    }
    // CreateChat already selected this contact; selecting again after the tab exists lets the
    // title and icon links act on it.
    if (created)
        chat->SelectMember(RefOf(contact));
    // The first tab is selected, sized and shown at once because no tab switch will do so.
    if (m_wndTabs.GetItemCount() == 1) {
        m_wndTabs.SetCurSel(0);
        FitToDisplayArea(chat);
        chat->ShowWindow(SW_SHOW);
    }
    // A hidden window or an explicit open switches to the conversation's tab, hiding the previous
    // one first.
    if (!IsWindowVisible() || activate) {
        HideSelected();
        m_wndTabs.SetCurSel(tab);
        ShowSelected();
    }
    return chat;
}

int CWndChatHost::AppendTab(CWndChatChild* chat, const zaqContactId& contact, CTreeNode* item)
{
    if (item == nullptr && m_neighbours.findByKey)
        item = m_neighbours.findByKey(ContactKey(contact));
    QString title = FromUtf16(contact.contactId);
    // A sub-contact's tab is titled with its meta-contact, and the conversation records that
    // meta-contact for later meta matches.
    if (CTreeNode* meta = MetaParent(item)) {
        chat->Conversation().MetaContact() = meta->contact;
        item = meta;
    }
    if (item != nullptr)
        title = item->displayName;
    const int tab = m_wndTabs.InsertItem(m_wndTabs.GetItemCount(), title, kImageNormal, reinterpret_cast<LPARAM>(chat));
    // The selected conversation is repainted at once after the tab strip gains an item.
    if (CWndChatChild* selected = TabConversation(m_wndTabs.GetCurSel()))
        selected->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    return tab;
}

// One try: the browser control has nothing to re-initialise when it cannot be made.
std::unique_ptr<CWndChatChild> CWndChatHost::CreateChat(const CContactRef& contact)
{
    auto chat = std::make_unique<CWndChatChild>(m_neighbours.conversationSources ? m_neighbours.conversationSources()
                                                                                 : CChatConversation::Sources());
    CWndChatChild* raw = chat.get();
    CWndChatChild::HostLinks links;
    links.titleChanged = [this, raw] {
        if (TabConversation(m_wndTabs.GetCurSel()) == raw) {
            SetTitleFrom(raw);
            SetIconsFrom(raw);
        }
    };
    links.tabsChanged = [this] { m_wndTabs.Invalidate(); };
    links.selectTab = [this](int index) { SelectTab(index); };
    links.confirmClear = m_neighbours.confirmClear;
    chat->SetHostLinks(std::move(links));
    // A failed Create is only logged; members are still added and the event still fires for the
    // child.
    if (!chat->Create(&m_wndTabs))
        CLogSink::WriteLog(QString(), QStringLiteral("Cannot create the conversation window of %1").arg(contact.Key()),
                           0);

    CTreeNode* item = m_neighbours.findByKey ? m_neighbours.findByKey(contact.Key()) : nullptr;
    CTreeNode* listed = item;
    // Under a meta-contact every sibling becomes a member, and the meta-contact is the item
    // reported in the event.
    if (CTreeNode* meta = MetaParent(item)) {
        for (CTreeNode* member = meta->firstChild; member != nullptr; member = member->next)
            chat->AddMember(member->contact, member);
        listed = meta;
    } else {
        chat->AddMember(contact, item);
    }
    chat->SelectMember(contact);

    CContactRef identity = contact;
    zaqContactId created{};
    identity.AsContactId(created);
    created.size = sizeof(zaqContactId);
    // The second field is 1 only when a list item was found and its listState is not
    // kListStateHidden.
    zaqChatWindow window{sizeof(zaqChatWindow), listed != nullptr && listed->listState != kListStateHidden ? 1 : 0,
                         static_cast<CWnd*>(raw), static_cast<CWnd*>(this), static_cast<IContactListItem*>(listed)};
    if (g_pEventManager != nullptr)
        g_pEventManager->FireEvent(ZAQ_EVENT_CHAT_CREATE, reinterpret_cast<zaqWParam>(&created),
                                   reinterpret_cast<zaqLParam>(&window));
    return chat;
}

void CWndChatHost::FitToDisplayArea(CWndChatChild* chat)
{
    if (chat == nullptr || chat->GetSafeHwnd() == nullptr)
        return;
    CRect area;
    m_wndTabs.GetClientRect(&area);
    // AdjustRect with FALSE shrinks the client rectangle to the display area below the tab strip.
    m_wndTabs.AdjustRect(FALSE, &area);
    chat->MoveWindow(&area);
}

void CWndChatHost::HideSelected()
{
    if (CWndChatChild* selected = TabConversation(m_wndTabs.GetCurSel()))
        if (selected->GetSafeHwnd() != nullptr)
            selected->ShowWindow(SW_HIDE);
}

void CWndChatHost::ShowSelected()
{
    const int index = m_wndTabs.GetCurSel();
    CWndChatChild* chat = TabConversation(index);
    if (chat != nullptr && chat->GetSafeHwnd() != nullptr) {
        FitToDisplayArea(chat);
        chat->ShowWindow(SW_SHOW);
        SetTitleFrom(chat);
    }
    // Called even with no conversation, so the window icon is cleared then.
    SetIconsFrom(chat);
    if (chat != nullptr)
        chat->Input().Focus();
    // Showing a tab clears its event picture.
    if (index >= 0) {
        TCITEM image;
        image.mask = TCIF_IMAGE;
        image.iImage = kImageNormal;
        m_wndTabs.SetItem(index, &image);
    }
}

void CWndChatHost::SelectTab(int index)
{
    if (index < 0 || index >= m_wndTabs.GetItemCount())
        return;
    HideSelected();
    m_wndTabs.SetCurSel(index);
    ShowSelected();
}

void CWndChatHost::NextTab()
{
    const int count = m_wndTabs.GetItemCount();
    if (count == 0)
        return;
    // Wraps around: with 3 tabs and tab 2 selected, tab 0 follows.
    SelectTab((m_wndTabs.GetCurSel() + 1) % count);
}

void CWndChatHost::PrevTab()
{
    const int count = m_wndTabs.GetItemCount();
    if (count == 0)
        return;
    const int selected = m_wndTabs.GetCurSel();
    // From tab 0, or with no selection, the last tab is chosen.
    SelectTab(selected <= 0 ? count - 1 : selected - 1);
}

QString CWndChatHost::TitleFor(const CWndChatChild& chat)
{
    const CChatMember* member = chat.Conversation().SelectedMember();
    const auto* item = member != nullptr ? static_cast<const CTreeNode*>(member->item) : nullptr;
    // Without a list item the title falls back to a fixed text, adding contact id and net class
    // only when both are non-empty.
    if (item == nullptr) {
        if (member != nullptr && !member->contact.contactId.isEmpty() && !member->contact.netClass.isEmpty())
            return QStringLiteral("Nieznany kontakt ( %1/%2 )")
                .arg(member->contact.contactId, member->contact.netClass);
        return QStringLiteral("Nieznany kontakt");
    }
    // Reached only with a member, since a null member gives a null item above.
    if (item->description.isEmpty())
        return QStringLiteral("%1 (# %2)").arg(item->displayName, member->contact.contactId);
    QString description = item->description;
    // Example: display name "Ann", id "123", description "a\r\nb" gives "Ann (# 123) - a b".
    description.remove(u'\r').replace(u'\n', u' ');
    return QStringLiteral("%1 (# %2) - %3").arg(item->displayName, member->contact.contactId, description);
}

void CWndChatHost::SetTitleFrom(const CWndChatChild* chat)
{
    if (chat != nullptr)
        SetWindowText(TitleFor(*chat));
}

void CWndChatHost::SetIconsFrom(const CWndChatChild* chat)
{
    const CChatMember* member = chat != nullptr ? chat->Conversation().SelectedMember() : nullptr;
    auto* item = member != nullptr ? static_cast<CTreeNode*>(member->item) : nullptr;
    CIconSet* slot = item != nullptr ? item->StatusIcon() : nullptr;
    const CGraphEntry* image = slot != nullptr ? CTreeNode::CurrentImage(*slot) : nullptr;
    const QIcon* icon =
        image != nullptr && g_pGraphManager != nullptr ? g_pGraphManager->GetIcon(image->name) : nullptr;
    setWindowIcon(icon != nullptr ? *icon : QIcon());
}

int CWndChatHost::CloseTab(int index)
{
    if (index < 0 || index >= m_wndTabs.GetItemCount())
        return 0;
    HideSelected();
    // Only the tab goes; its conversation stays in m_conversations, so reopening the contact finds
    // it through the second search.
    m_wndTabs.DeleteItem(index);
    const int count = m_wndTabs.GetItemCount();
    if (count == 0) {
        ShowWindow(SW_HIDE);
        return 1;
    }
    // The tab now at the closed index is chosen, or the last one: closing tab 3 of 4 selects tab
    // 2.
    m_wndTabs.SetCurSel(std::min(index, count - 1));
    ShowSelected();
    return 1;
}

// A menu tab of -1 (the menu opened beside the tabs) closes every tab; one past the last closes nothing.
int CWndChatHost::CloseOtherTabs(int index)
{
    // Example: index 2 of 5 tabs deletes tabs 4 and 3, then tab 0 twice, leaving the kept tab
    // alone at index 0.
    if (index >= m_wndTabs.GetItemCount())
        return 0;
    HideSelected();
    for (int tab = m_wndTabs.GetItemCount() - 1; tab > index; --tab)
        m_wndTabs.DeleteItem(tab);
    for (int tab = 0; tab < index; ++tab)
        m_wndTabs.DeleteItem(0);
    if (index < 0)
        m_wndTabs.DeleteAllItems();
    if (m_wndTabs.GetItemCount() == 0) {
        ShowWindow(SW_HIDE);
        return 1;
    }
    m_wndTabs.SetCurSel(0);
    ShowSelected();
    return 1;
}

int CWndChatHost::SetTypingIndicator(const zaqContactId& contact, int typing)
{
    // Only the first tab holding the contact is updated; the result is always 0.
    for (int index = 0; index < m_wndTabs.GetItemCount(); ++index) {
        CWndChatChild* chat = TabConversation(index);
        if (chat == nullptr || !chat->Conversation().HasContact(contact))
            continue;
        chat->SetPeerTyping(typing != 0);
        break;
    }
    m_wndTabs.Invalidate();
    return 0;
}

void CWndChatHost::DeleteConversation(CWndChatChild* chat)
{
    const int tab = TabOf(chat);
    if (tab >= 0) {
        const bool selected = tab == m_wndTabs.GetCurSel();
        // When the deleted tab was selected, the one before it is selected, or tab 0.
        m_wndTabs.DeleteItem(tab);
        if (selected && m_wndTabs.GetItemCount() > 0)
            m_wndTabs.SetCurSel(std::max(0, tab - 1));
    }
    if (chat->GetSafeHwnd() != nullptr) {
        chat->ShowWindow(SW_HIDE);
        chat->DestroyWindow();
    }
    // This frees the child, so callers must not use the pointer afterwards.
    std::erase_if(m_conversations, [chat](const std::unique_ptr<CWndChatChild>& kept) { return kept.get() == chat; });
}

// Every conversation loses the account's members, and every one left empty closes.
int CWndChatHost::RemoveProtocolMembers(const QString& netClass, int32_t netId)
{
    // Conversations are gathered first because DeleteConversation erases from m_conversations,
    // which is being iterated here.
    std::vector<CWndChatChild*> emptied;
    for (const auto& chat : m_conversations)
        if (chat->RemoveNetworkMembers(netClass, netId) == 0)
            emptied.push_back(chat.get());
    if (emptied.empty())
        return 0;
    // Deleting tabs does not show a replacement, so the selection is shown once afterwards, or the
    // window hidden when no tab remains.
    for (CWndChatChild* chat : emptied)
        DeleteConversation(chat);
    if (m_wndTabs.GetItemCount() > 0)
        ShowSelected();
    else if (GetSafeHwnd() != nullptr)
        ShowWindow(SW_HIDE);
    return 1;
}

int CWndChatHost::DetachContactItem(IContactListItem* item)
{
    for (const auto& chat : m_conversations)
        chat->DetachItem(item);
    return 1;
}

int CWndChatHost::UpdateChatTitle(IContactListItem* item)
{
    CWndChatChild* selected = TabConversation(m_wndTabs.GetCurSel());
    if (selected == nullptr || selected->HasItem(item) == 0)
        return 0;
    SetTitleFrom(selected);
    SetIconsFrom(selected);
    m_wndTabs.Invalidate();
    return 0;
}

int CWndChatHost::BindContactItem(const zaqContactId& contact, IContactListItem* item)
{
    CWndChatChild* chat = FindOrCreateChat(contact, false, nullptr, true, true);
    return chat != nullptr ? chat->BindMemberItem(contact, item) : 0;
}

int CWndChatHost::AddToMetaChat(const CContactRef& contact, IContactListItem* item)
{
    auto* node = static_cast<CTreeNode*>(item);
    const CTreeNode* meta = MetaParent(node);
    CContactRef reference = contact;
    zaqContactId identity{};
    reference.AsContactId(identity);
    const auto offer = [&](CWndChatChild* chat) -> int {
        if (chat == nullptr)
            return -1;
        if (chat->Conversation().HasContact(identity))
            return 0;
        if (meta != nullptr && chat->Conversation().MetaContact().contactId == meta->contact.contactId) {
            chat->AddMember(contact, item);
            return 1;
        }
        return -1;
    };
    // Results: 0 when a conversation already holds the contact, 1 when a meta conversation took
    // it, 2 when none matched.
    for (int index = 0; index < m_wndTabs.GetItemCount(); ++index)
        if (const int result = offer(TabConversation(index)); result >= 0)
            return result;
    // Conversations without a tab are offered the contact only when it lies under a meta-contact.
    if (meta != nullptr)
        for (const auto& chat : m_conversations)
            if (const int result = offer(chat.get()); result >= 0)
                return result;
    return 2;
}

int CWndChatHost::RefreshHeader()
{
    // Returns 0 when hidden or without tabs, 1 after invalidating the selected header.
    if (!IsWindowVisible() || m_wndTabs.GetItemCount() == 0)
        return 0;
    if (CWndChatChild* selected = TabConversation(m_wndTabs.GetCurSel()))
        selected->Header().Invalidate();
    return 1;
}

void CWndChatHost::DiscardIdle()
{
    // A non-zero setting keeps idle conversations forever.
    if (ReadIntSetting(QStringLiteral("IF/CH/NoAutoClear"), 0) != 0)
        return;
    const int64_t now = Now();
    std::vector<CWndChatChild*> idle;
    // Only conversations without a tab are discarded, and only after more than
    // kDiscardAfterSeconds without activity.
    for (const auto& chat : m_conversations)
        if (TabOf(chat.get()) < 0 && now - chat->Conversation().LastActivity() > kDiscardAfterSeconds)
            idle.push_back(chat.get());
    for (CWndChatChild* chat : idle)
        DeleteConversation(chat);
}

void CWndChatHost::OnTimer(UINT_PTR id)
{
    if (id == kDiscardTimer) {
        DiscardIdle();
        return;
    }
    CDialog::OnTimer(id);
}

void CWndChatHost::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    if (m_wndTabs.GetSafeHwnd() == nullptr)
        return;
    // The tab control fills the client area below kTabTop; a height under that clamps to 0.
    m_wndTabs.MoveWindow(0, kTabTop, cx, std::max(0, cy - kTabTop));
    FitToDisplayArea(TabConversation(m_wndTabs.GetCurSel()));
    m_wndTabs.Invalidate();
}

void CWndChatHost::OnExitSizeMove()
{
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void CWndChatHost::OnGetMinMaxInfo(MINMAXINFO* info)
{
    CDialog::OnGetMinMaxInfo(info);
    // The window cannot be dragged smaller than 350 by 350.
    info->ptMinTrackSize.x = kMinimumSize;
    info->ptMinTrackSize.y = kMinimumSize;
}

void CWndChatHost::OnCancel()
{
    // Cancelling hides rather than destroys, so every conversation survives.
    ShowWindow(SW_HIDE);
}

BOOL CWndChatHost::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The menu manager sees each command first under the tab location; a non-zero answer ends
    // handling.
    if (g_pMenuManager != nullptr &&
        g_pMenuManager->ProcessCommand(static_cast<int32_t>(LOWORD(wParam)), 0, kMenuLocation, {}) != 0)
        return TRUE;
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CWndChatHost::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == m_nMiddleClickMessage && lParam != 0) {
        OnMiddleClick(*reinterpret_cast<const POINT*>(lParam));
        *result = 0;
        return TRUE;
    }
    if (message == WM_NOTIFY && lParam != 0) {
        const auto* notice = reinterpret_cast<const NMHDR*>(lParam);
        // Hiding before the change and showing after it keep exactly one child visible; FALSE lets
        // the change go ahead.
        if (notice->idFrom == IDC_TABS && notice->code == TCN_SELCHANGING) {
            HideSelected();
            *result = FALSE;
            return TRUE;
        }
        if (notice->idFrom == IDC_TABS && notice->code == TCN_SELCHANGE) {
            ShowSelected();
            *result = 0;
            return TRUE;
        }
        // A right click on the tab strip opens the tab menu.
        if (notice->idFrom == IDC_TABS && notice->code == NM_RCLICK) {
            ShowTabMenu();
            *result = 0;
            return TRUE;
        }
    }
    return CDialog::OnWndMsg(message, wParam, lParam, result);
}

void CWndChatHost::OnMiddleClick(const POINT& point)
{
    TCHITTESTINFO hit;
    hit.pt = point;
    const int tab = m_wndTabs.HitTest(&hit);
    // Only a click on a tab's icon or label closes it.
    if (tab >= 0 && (hit.flags & (TCHT_ONITEMICON | TCHT_ONITEMLABEL)) != 0)
        CloseTab(tab);
}

void CWndChatHost::ShowTabMenu()
{
    const QPoint cursor = QCursor::pos();
    TCHITTESTINFO hit;
    const QPoint local = m_wndTabs.mapFromGlobal(cursor);
    hit.pt = {local.x(), local.y()};
    // Stored before checking the menu manager; -1 when the cursor is not over a tab.
    m_nMenuTab = m_wndTabs.HitTest(&hit);
    if (g_pMenuManager == nullptr)
        return;
    if (CUIMenu* menu = g_pMenuManager->BuildMenu(QStringLiteral("ZAQ/Menu/Tab"), kMenuLocation, 0, {}))
        menu->TrackPopupMenu(TPM_LEFTALIGN, cursor.x(), cursor.y(), m_hWnd);
}

void CWndChatHost::OnActivate(UINT state, CWnd* other, BOOL minimized)
{
    CDialog::OnActivate(state, other, minimized);
    if (state == WA_INACTIVE)
        return;
    // Activation focuses the selected input, restores the title and icon the selected tab may have
    // lost to ShowIncoming, and resets unread.
    CWndChatChild* selected = TabConversation(m_wndTabs.GetCurSel());
    if (selected != nullptr)
        selected->Input().Focus();
    SetTitleFrom(selected);
    SetIconsFrom(selected);
    if (m_neighbours.resetUnread)
        m_neighbours.resetUnread();
}

void CWndChatHost::showEvent(QShowEvent* event)
{
    CDialog::showEvent(event);
    if (m_neighbours.resetUnread)
        m_neighbours.resetUnread();
}

void CWndChatHost::hideEvent(QHideEvent* event)
{
    CDialog::hideEvent(event);
    // Minimising hides the window too, as the window system's own (spontaneous) event.
    if (event->spontaneous() || ReadIntSetting(QStringLiteral("IF/CH/RemoveAll"), 0) == 0 ||
        m_wndTabs.GetSafeHwnd() == nullptr)
        return;
    // With the RemoveAll setting on, a non-spontaneous hide drops every tab; the conversations
    // remain until DiscardIdle removes them.
    HideSelected();
    m_wndTabs.DeleteAllItems();
}
