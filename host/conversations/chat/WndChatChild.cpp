/*
 * Runs one conversation tab as a child dialog. It creates the header, message view, command bar,
 * toolbar, member selector and input, and keeps the conversation's state in m_conversation.
 * Incoming and sent messages go through m_conversation, which returns a Display. ShowLine appends
 * that Display to the view, and AfterDisplay uses it to sync the selector, header, title and
 * typing mark. Each owner hook in m_links is optional and is tested before use. Three timers drive
 * typing: key release, the user's own typing timeout and the peer's typing mark.
 */
#include "WndChatChild.h"

#include "ChatViewDocument.h"
#include "ChatViewMenu.h"
#include "GraphManager.h"
#include "MenuManager.h"
#include "SettingsStore.h"
#include "ThemeParser.h"
#include "TreeNode.h"
#include "UIMenu.h"
#include "UiSettings.h"

#include "Bitmap.h"
#include "DC.h"
#include "Messages.h"
#include "PaintDC.h"
#include "Pen.h"
#include "Resources.h"
#include "System.h"
#include "sys/Module.h"
#include "YesNoBox.h"

namespace {

// Layout metrics in pixels used by OnSize; kRowHeight is the height of the toolbar row between the
// view and the input.
constexpr int kViewGap = 5;
constexpr int kInset = 4;
constexpr int kRowHeight = 22;
constexpr int kCommandBarWidth = 32;
constexpr int kCommandBarHeight = 20;
constexpr int kToolbarWidth = 200;
constexpr int kSelectorWidth = 200;
constexpr int kInputHeight = 64;
constexpr int kToolbarImageSize = 16;
constexpr COLORREF kFrameColor = 0xAAAAAA;
const QString kMenuLocation = QStringLiteral("ZAQ/Loc/ChatWND");
// Name of the registered message whose WPARAM carries a pointer to the message to display.
const char16_t* const kAddMessage = u"_AddMessage_";

DialogTemplate Template()
{
    // Dialog template, registered once per module in the constructor.
    return {.size = QSize(400, 440),
            .style = WS_CHILD | WS_CLIPCHILDREN,
            .fontFace = QStringLiteral("Verdana"),
            .fontPoints = 8};
}

} // namespace

CWndChatChild::CWndChatChild(CChatConversation::Sources sources) : m_conversation(std::move(sources))
{
    // The template is registered before Create needs it. The handler for the registered message is
    // bound here, so it works from the first message on.
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
    OnMessage(RegisterWindowMessage(QString::fromUtf16(kAddMessage)),
              [this](WPARAM wParam, LPARAM lParam) { return OnAddMessage(wParam, lParam); });
}

CWndChatChild::~CWndChatChild() = default;

BOOL CWndChatChild::Create(CWnd* parent)
{
    return CDialog::Create(IDD, parent);
}

BOOL CWndChatChild::OnInitDialog()
{
    // Controls are created after the base init. The view must exist before the theme view starts
    // on it with the empty document.
    CDialog::OnInitDialog();
    CreateControls();
    StartThemeView(m_wndView, m_conversation.EmptyDocument(),
                   g_pThemeParser != nullptr ? g_pThemeParser->ThemeFolder() : QString());
    m_wndHeader.CreateFonts(g_UiSettings.font, g_UiSettings.antiAlias);
    // TN is the peer-typing item: its Off picture shows normally and its On picture while the peer
    // types.
    m_wndCommandBar.AddItem(
        QStringLiteral("TN"),
        g_pGraphManager != nullptr ? g_pGraphManager->FindImage(QStringLiteral("IC/Tn/Off")) : nullptr,
        g_pGraphManager != nullptr ? g_pGraphManager->FindImage(QStringLiteral("IC/Tn/On")) : nullptr);
    // The separator takes no images.
    m_wndCommandBar.AddItem(QStringLiteral("separator"), nullptr, nullptr);
    int noHeader = 0;
    // With no settings store the header stays shown, as it does when the stored value is 0.
    if (g_pSettingsStore != nullptr)
        g_pSettingsStore->GetInt(QStringLiteral("IF/CH/NoHeader"), 0, noHeader);
    m_bHeaderHidden = noHeader != 0;
    m_wndHeader.ShowWindow(m_bHeaderHidden ? SW_HIDE : SW_SHOW);
    CRect client;
    GetClientRect(&client);
    // Any WM_SIZE that arrived before CreateControls returned early at the input check, so the
    // layout is run once here with the real client size.
    OnSize(0, client.Width(), client.Height());
    return TRUE;
}

void CWndChatChild::CreateControls()
{
    // Controls start at a placeholder size; OnSize puts them in place.
    const CRect none(0, 0, 10, 10);
    m_wndInput.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, none, this, IDC_INPUT);
    m_wndInput.InitEditor();
    m_wndHeader.Create(none, this, IDC_HEADER);
    // The header asks this dialog for the selected member's node on each paint.
    m_wndHeader.SetSource(this);
    CreateToolbar();
    m_wndView.Create(QString(), WS_CHILD | WS_VISIBLE, none, this, IDC_VIEW);
    // The view menu needs the view's window, so it is created after it.
    m_pViewMenu = std::make_unique<CChatViewMenu>(*this, m_wndView);
    m_wndCommandBar.Create(none, this, IDC_COMMAND_BAR);
    m_wndMembers.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, none, this, IDC_MEMBERS);
    // Needs the member combo created just above.
    FillMemberSelector();
}

void CWndChatChild::CreateToolbar()
{
    m_wndToolbar.Create(WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_LIST | TBSTYLE_TOOLTIPS,
                        CRect(0, 0, kToolbarWidth, kRowHeight), this, IDC_TOOLBAR);
    // Image list of 16-pixel, 32-bit images holding at most one picture, the clear picture.
    m_toolbarImages.Create(kToolbarImageSize, kToolbarImageSize, ILC_COLOR32 | ILC_MASK, 1, 1);
    if (const CxImage* clear =
            g_pGraphManager != nullptr ? g_pGraphManager->GetImage(QStringLiteral("Image/Clear")) : nullptr) {
        CBitmap picture;
        picture.CreateFromImage(clear->Image().scaled(kToolbarImageSize, kToolbarImageSize));
        m_toolbarImages.Add(&picture, CLR_NONE);
    }
    m_wndToolbar.SetImageList(&m_toolbarImages);
    // String indexes 0, 1 and 2 go to the send, menu and clear buttons, in that order.
    m_wndToolbar.AddStrings({QStringLiteral("Wyślij"), QStringLiteral("Menu"), QStringLiteral("Wyczyść")});
    TBBUTTON buttons[3];
    const int commands[] = {static_cast<int>(ID_SEND), static_cast<int>(ID_MENU), static_cast<int>(ID_CLEAR)};
    for (int index = 0; index < 3; ++index) {
        buttons[index].idCommand = commands[index];
        buttons[index].iString = index;
    }
    // Only the clear button gets image 0, and only when its picture was found.
    if (m_toolbarImages.GetImageCount() > 0)
        buttons[2].iBitmap = 0;
    m_wndToolbar.AddButtons(3, buttons);
}

void CWndChatChild::FillMemberSelector()
{
    m_wndMembers.ResetContent();
    const auto& members = m_conversation.Members();
    for (size_t index = 0; index < members.size(); ++index) {
        const int row = m_wndMembers.AddString(members[index].contact.contactId);
        // Row data holds the member's index, which OnCommand reads back when the selection
        // changes.
        m_wndMembers.SetItemData(row, index);
    }
    m_wndMembers.SetCurSel(m_conversation.SelectedIndex());
}

LRESULT CWndChatChild::OnAddMessage(WPARAM wParam, LPARAM)
{
    // WPARAM is taken as a message pointer, and a zero WPARAM is ignored. Messages that arrive
    // this way are archived.
    if (const auto* message = reinterpret_cast<const zaqMessage*>(wParam))
        DisplayMessage(*message, false);
    return 0;
}

void CWndChatChild::DisplayMessage(const zaqMessage& message, bool noArchive)
{
    const CChatConversation::Display display = m_conversation.DisplayMessage(message, noArchive);
    ShowLine(display);
    AfterDisplay(display);
}

void CWndChatChild::ShowLine(const CChatConversation::Display& display)
{
    // A Display without HTML adds nothing to the view, but it may still change the selection or
    // the typing mark.
    if (display.html)
        AppendViewLine(m_wndView, *display.html, kConversationScroll);
}

void CWndChatChild::AfterDisplay(const CChatConversation::Display& display)
{
    // When the conversation moved the selection, the selector, window title and header are brought
    // in line.
    if (display.selectionChanged) {
        m_wndMembers.SetCurSel(m_conversation.SelectedIndex());
        if (m_links.titleChanged)
            m_links.titleChanged();
        m_wndHeader.Invalidate();
    }
    if (display.peerTypingCleared)
        ClearPeerTyping();
}

void CWndChatChild::ClearPeerTyping()
{
    m_wndCommandBar.SetItemState(QStringLiteral("TN"), CUICommandBar::kStateNormal);
    m_conversation.SetPeerTyping(false);
    KillTimer(kPeerTypingTimer);
    m_wndCommandBar.Invalidate();
    // tabsChanged lets the owner redraw the tab's typing mark.
    if (m_links.tabsChanged)
        m_links.tabsChanged();
}

void CWndChatChild::SetPeerTyping(bool typing)
{
    // Each true call restarts the peer-typing timer. The mark stays while notices keep coming, and
    // the timer clears it when kPeerTypingMs pass without one.
    if (!typing) {
        ClearPeerTyping();
        return;
    }
    m_wndCommandBar.SetItemState(QStringLiteral("TN"), CUICommandBar::kStateOn);
    m_conversation.SetPeerTyping(true);
    SetTimer(kPeerTypingTimer, kPeerTypingMs);
    m_wndCommandBar.Invalidate();
    if (m_links.tabsChanged)
        m_links.tabsChanged();
}

void CWndChatChild::PreloadHistory()
{
    // History lines are shown in the order returned, each followed by AfterDisplay as if it had
    // just arrived.
    for (const CChatConversation::Display& display : m_conversation.PreloadHistory()) {
        ShowLine(display);
        AfterDisplay(display);
    }
}

void CWndChatChild::SendTyped()
{
    CChatConversation::Display shown;
    switch (m_conversation.Send(m_wndInput.GetText(), &shown)) {
    // Consumed input is cleared, but nothing is shown.
    case CChatConversation::SendResult::Consumed:
        m_wndInput.SetText(QString());
        break;
    case CChatConversation::SendResult::Sent:
        m_wndInput.SetText(QString());
        ShowLine(shown);
        AfterDisplay(shown);
        // Stops the pending typing timeout, because sending ends the user's typing.
        KillTimer(kTypingTimer);
        break;
    // Nothing and Refused leave the text in the input.
    case CChatConversation::SendResult::Nothing:
    case CChatConversation::SendResult::Refused:
        break;
    }
}

bool CWndChatChild::ConfirmClear()
{
    // The owner's confirmation hook, when set, replaces the built-in yes/no box.
    if (m_links.confirmClear)
        return m_links.confirmClear();
    return AskYesNo(this, QStringLiteral("Potwierdź"),
                    QStringLiteral("Jesteś pewien, że chcesz wyczyścić okno rozmowy?"));
}

void CWndChatChild::Clear()
{
    if (!ConfirmClear())
        return;
    m_conversation.Clear();
    // The view is rewritten with the same empty document it starts with.
    if (CHtmlDocument* document = m_wndView.GetDocument())
        document->Write(m_conversation.EmptyDocument());
}

void CWndChatChild::OnTimer(UINT_PTR id)
{
    switch (id) {
    case kKeyReleasedTimer:
        // After a key release the conversation is told whether the input is empty. When it answers
        // true, the typing timeout is armed.
        if (m_conversation.OnInputKeyReleased(m_wndInput.GetText().isEmpty()))
            SetTimer(kTypingTimer, CChatConversation::kTypingTimeoutMs);
        return;
    case kTypingTimer:
        // The timer is killed first so the timeout fires only once.
        KillTimer(kTypingTimer);
        m_conversation.OnTypingTimeout();
        return;
    case kPeerTypingTimer:
        ClearPeerTyping();
        return;
    default:
        CDialog::OnTimer(id);
    }
}

BOOL CWndChatChild::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    // A selection change stores the chosen member's index. The title and header refresh even when
    // no row is selected.
    if (id == IDC_MEMBERS && HIWORD(wParam) == CBN_SELCHANGE) {
        const int row = m_wndMembers.GetCurSel();
        if (row >= 0)
            m_conversation.SetSelectedIndex(static_cast<int>(m_wndMembers.GetItemData(row)));
        if (m_links.titleChanged)
            m_links.titleChanged();
        m_wndHeader.Invalidate();
        return TRUE;
    }
    switch (id) {
    case ID_SEND:
        SendTyped();
        return TRUE;
    case ID_CLEAR:
        Clear();
        return TRUE;
    case ID_MENU:
        ShowContactMenu();
        return TRUE;
    default:
        break;
    }
    // Ids not handled above go to the view menu, then to the menu registry, and last to the base
    // dialog.
    if (m_pViewMenu != nullptr && m_pViewMenu->OnCommand(id))
        return TRUE;
    if (RunMenuRegistryCommand(id))
        return TRUE;
    return CDialog::OnCommand(wParam, lParam);
}

bool CWndChatChild::RunMenuRegistryCommand(UINT id)
{
    if (g_pMenuManager == nullptr)
        return false;
    // The command runs against the selected member's node at the chat window location; a non-zero
    // result means it was handled.
    MenuSelection selection{GetHeaderItem()};
    return g_pMenuManager->ProcessCommand(static_cast<int32_t>(id), 0, kMenuLocation, selection) != 0;
}

void CWndChatChild::ShowContactMenu()
{
    const CChatMember* member = m_conversation.SelectedMember();
    if (g_pMenuManager == nullptr || member == nullptr)
        return;
    // A member without a list item gets a node on the stack that holds only its contact. It stays
    // valid until the menu below is closed.
    CTreeNode stand;
    IContactListItem* item = member->item;
    if (item == nullptr) {
        stand.contact = member->contact;
        item = &stand;
    }
    CUIMenu* menu = g_pMenuManager->BuildMenu(QStringLiteral("ZAQ/Menu/Contact"), kMenuLocation, 0, {item});
    if (menu == nullptr)
        return;
    CRect button;
    // The popup opens under toolbar button 1, the Menu button, with its rectangle turned into
    // screen coordinates.
    m_wndToolbar.GetItemRect(1, &button);
    m_wndToolbar.ClientToScreen(&button);
    menu->TrackPopupMenu(TPM_LEFTALIGN, button.left, button.bottom, m_hWnd);
    // Built menus are destroyed once TrackPopupMenu returns.
    g_pMenuManager->DestroyBuiltMenus();
}

CTreeNode* CWndChatChild::GetHeaderItem() const
{
    const CChatMember* member = m_conversation.SelectedMember();
    // Null when nothing is selected or when the member has no list item.
    return member != nullptr ? static_cast<CTreeNode*>(member->item) : nullptr;
}

int CWndChatChild::AddMember(const CContactRef& contact, IContactListItem* item)
{
    const int count = m_conversation.AddMember(contact, item);
    // The selector is rebuilt so the new member shows up; the returned count comes from the
    // conversation.
    FillMemberSelector();
    return count;
}

int CWndChatChild::SelectMember(const CContactRef& contact)
{
    const int changed = m_conversation.SelectMember(contact);
    // The combo moves only when the selection really changed.
    if (changed != 0)
        m_wndMembers.SetCurSel(m_conversation.SelectedIndex());
    return changed;
}

int CWndChatChild::BindMemberItem(const zaqContactId& contact, IContactListItem* item)
{
    const int bound = m_conversation.BindMemberItem(contact, item);
    // The title refreshes only when binding succeeded with a non-null item.
    if (bound != 0 && item != nullptr && m_links.titleChanged)
        m_links.titleChanged();
    return bound;
}

int CWndChatChild::RemoveNetworkMembers(const QString& netClass, int32_t netId)
{
    const int remaining = m_conversation.RemoveNetworkMembers(netClass, netId);
    // Rebuilt after the removal so the rows and their stored indexes match the remaining members.
    FillMemberSelector();
    return remaining;
}

int CWndChatChild::DetachItem(IContactListItem* item)
{
    if (m_conversation.DetachItem(item) == 0)
        return 0;
    // A repaint lets the header drop or pick up the item; HasItem below does the same on a match.
    m_wndHeader.Invalidate();
    return 1;
}

int CWndChatChild::HasItem(IContactListItem* item)
{
    if (!m_conversation.HasItem(item))
        return 0;
    m_wndHeader.Invalidate();
    return 1;
}

BOOL CWndChatChild::PreTranslateMessage(MSG* msg)
{
    const bool keyDown = msg->message == WM_KEYDOWN;
    const bool keyUp = msg->message == WM_KEYUP;
    // Tab keys are swallowed on both key-down and key-up, so they never move focus between
    // controls.
    if ((keyDown || keyUp) && msg->wParam == VK_TAB)
        return TRUE;
    const bool withCtrl = (keyDown || keyUp) && m_ctrlKeys.WithCtrl(*msg);
    // Ctrl and a digit is the window's, never typing: X11 gives Ctrl+1, Ctrl+9 and Ctrl+0 the digit's text, which
    // the input would take from the key-down (and each repeat). The tab switches on the key-up; Ctrl+0 has none.
    if (withCtrl && msg->wParam >= '0' && msg->wParam <= '9') {
        // Ctrl+1 selects tab 0 and Ctrl+9 selects tab 8.
        if (keyUp && msg->wParam != '0' && m_links.selectTab)
            m_links.selectTab(static_cast<int>(msg->wParam - '1'));
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

void CWndChatChild::OnActivate(UINT state, CWnd* other, BOOL minimized)
{
    CDialog::OnActivate(state, other, minimized);
    if (state == WA_INACTIVE)
        return;
    // Each activation puts focus in the input and refreshes the member selector.
    m_wndInput.Focus();
    m_wndMembers.update();
}

void CWndChatChild::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    // Returns early until the controls exist.
    if (m_wndInput.GetSafeHwnd() == nullptr)
        return;
    const int headerHeight = m_bHeaderHidden ? 0 : kHeaderHeight;
    if (!m_bHeaderHidden)
        m_wndHeader.MoveWindow(0, 0, cx, kHeaderHeight);
    // Worked layout for 400 by 440: the input sits at 372 and is 64 high, and the row sits at 346.
    // The view runs from header+5 down to 342. The command bar is at (4, 347), 32 by 20, and the
    // toolbar is at x 36. The selector's left edge is max(236, 196) = 236, making it 160 wide.
    const int inputTop = cy - kInset - kInputHeight;
    const int rowTop = inputTop - kInset - kRowHeight;
    const int viewTop = headerHeight + kViewGap;
    m_wndView.MoveWindow(kInset, viewTop, cx - 2 * kInset, std::max(0, rowTop - kInset - viewTop));
    m_wndCommandBar.MoveWindow(kInset, rowTop + (kRowHeight - kCommandBarHeight) / 2, kCommandBarWidth,
                               kCommandBarHeight);
    m_wndToolbar.MoveWindow(kInset + kCommandBarWidth, rowTop, kToolbarWidth, kRowHeight);
    // The selector stays right-aligned but never overlaps the toolbar; in a narrow window it
    // shrinks down to zero width.
    const int selectorLeft = std::max(kInset + kCommandBarWidth + kToolbarWidth, cx - kInset - kSelectorWidth);
    m_wndMembers.setGeometry(selectorLeft, rowTop, std::max(0, cx - kInset - selectorLeft), kRowHeight);
    m_wndInput.MoveWindow(kInset, inputTop, cx - 2 * kInset, kInputHeight);
}

void CWndChatChild::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    CPen pen(PS_SOLID, 1, kFrameColor);
    // SaveDC and RestoreDC put back the DC's original pen and brush.
    const int saved = dc.SaveDC();
    dc.SelectObject(&pen);
    dc.SelectStockObject(NULL_BRUSH);
    for (CWnd* framed : {static_cast<CWnd*>(&m_wndView), static_cast<CWnd*>(&m_wndInput)}) {
        CRect rect;
        framed->GetWindowRect(&rect);
        ScreenToClient(&rect);
        // Frames are drawn 2 pixels outside the view and the input, with 4-pixel rounded corners,
        // on the dialog's own surface.
        rect.InflateRect(2, 2);
        dc.RoundRect(&rect, CPoint(4, 4));
    }
    dc.RestoreDC(saved);
}
