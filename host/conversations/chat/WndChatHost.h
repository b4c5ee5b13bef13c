#pragma once

#include "ChatConversation.h"
#include "ChatHostWindow.h"
#include "TabHost.h"

#include "Dialog.h"
#include "ImageList.h"

#include <functional>
#include <memory>
#include <vector>

class CTreeNode;
class CWndChatChild;

// The tabbed chat window (dialog 140): every conversation is a tab of it. It finds the conversation of a contact, or
// of the meta-contact the contact belongs to, or makes one; keeps conversations whose tab was closed hidden for
// reuse and discards them after three hours without an archived line; flashes and retitles itself for incoming
// lines; remembers its place; and offers the tab hot keys and the tab menu. Closing it only hides it. The message
// router owns it. User-interface thread only.
class CWndChatHost : public CDialog, public IChatHostWindow
{
public:
    static constexpr UINT IDD = 140;
    static constexpr UINT IDC_TABS = 1031;
    static constexpr UINT_PTR kDiscardTimer = 1001;
    static constexpr UINT kDiscardTimerMs = 30000;
    static constexpr int64_t kDiscardAfterSeconds = 10800;
    static constexpr int kSoundOpenedByMessage = 6;
    static constexpr int kSoundOpenedByUser = 7;
    static constexpr UINT kFlashMs = 2000;

    // What the window needs of the rest of the program; any may be missing.
    struct Neighbours
    {
        // The sources of each new conversation.
        std::function<CChatConversation::Sources()> conversationSources;
        // The contact list's item of a contact id and net class, and of a key "contact id/net id/net class".
        std::function<CTreeNode*(const QString& contactId, const QString& netClass)> findContact;
        std::function<CTreeNode*(const QString& key)> findByKey;
        // The router's unread notice goes away.
        std::function<void()> resetUnread;
        // Seconds since 1970, by which idle conversations are discarded.
        std::function<int64_t()> now;
        // Yes or No for a tab's clearing question (tests answer it).
        std::function<bool()> confirmClear;
    };

    explicit CWndChatHost(Neighbours neighbours);
    ~CWndChatHost() override;

    // The router's view of the window.
    bool HasWindow() const override { return GetSafeHwnd() != nullptr; }
    void CreateOnDesktop() override;
    bool IsVisible() const override { return IsWindowVisible() != FALSE; }
    void ShowWithoutActivating() override;
    void ShowAndFocus() override;
    void ShowIncoming(const zaqMessage& message) override;
    void OpenConversation(const zaqContactId& contact, IContactListItem* item) override;
    int CloseMenuTab() override { return CloseTab(m_nMenuTab); }
    int CloseOtherTabs() override { return CloseOtherTabs(m_nMenuTab); }
    int CloseSelectedTab() override { return CloseTab(m_wndTabs.GetCurSel()); }
    int SetTypingIndicator(const zaqContactId& contact, int typing) override;
    int RemoveProtocolMembers(const QString& netClass, int32_t netId) override;
    int DetachContactItem(IContactListItem* item) override;
    int UpdateChatTitle(IContactListItem* item) override;
    int AddToMetaChat(const CContactRef& contact, IContactListItem* item) override;
    int RefreshHeader() override;

    CWndChatChild* FindOrCreateChat(const zaqContactId& contact, bool activate, CTreeNode* item, bool noCreate,
                                    bool noSelect);
    int BindContactItem(const zaqContactId& contact, IContactListItem* item) override;
    int CloseTab(int index);
    int CloseOtherTabs(int index);
    void NextTab();
    void PrevTab();
    // Selects tab `index` as the user does; nothing when there is no such tab.
    void SelectTab(int index);
    void ShowSelected();
    // Discards the conversations without a tab idle for more than three hours (unless "IF/CH/NoAutoClear").
    void DiscardIdle();
    void SetMenuTab(int index) { m_nMenuTab = index; }

    // The title the window takes from a conversation.
    static QString TitleFor(const CWndChatChild& chat);

    CTabHost& Tabs() { return m_wndTabs; }
    const std::vector<std::unique_ptr<CWndChatChild>>& Conversations() const { return m_conversations; }
    CWndChatChild* TabConversation(int index) const;
    int TabOf(const CWndChatChild* chat) const;

protected:
    BOOL OnInitDialog() override;
    void OnDestroy() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnTimer(UINT_PTR id) override;
    void OnOK() override {}
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnActivate(UINT state, CWnd* other, BOOL minimized) override;
    void OnGetMinMaxInfo(MINMAXINFO* info) override;
    void OnExitSizeMove() override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::unique_ptr<CWndChatChild> CreateChat(const CContactRef& contact);
    CWndChatChild* FindConversation(bool inTabs, const zaqContactId& contact, CTreeNode* item, bool noCreate,
                                    bool noSelect, int* tabIndex);
    int AppendTab(CWndChatChild* chat, const zaqContactId& contact, CTreeNode* item);
    void SetTitleFrom(const CWndChatChild* chat);
    void SetIconsFrom(const CWndChatChild* chat);
    void HideSelected();
    void FitToDisplayArea(CWndChatChild* chat);
    void DeleteConversation(CWndChatChild* chat);
    void RegisterHotKeys();
    void PlaceFromSettings();
    void SavePlace();
    void ShowTabMenu();
    void OnMiddleClick(const POINT& point);
    int64_t Now() const;

    Neighbours m_neighbours;
    CTabHost m_wndTabs;
    CImageList m_images;
    std::vector<std::unique_ptr<CWndChatChild>> m_conversations;
    int m_nMenuTab = -1;
    UINT m_nMiddleClickMessage = 0;
};
