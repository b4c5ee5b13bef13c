#pragma once

#include "ChatConversation.h"
#include "ChatEdit.h"
#include "ChatHdrSource.h"
#include "ChatTabState.h"
#include "UIChatHdr.h"
#include "UICommandBar.h"
#include "UILexEditContextMenuInterface.h"

#include "ComboBox.h"
#include "CtrlKeyChord.h"
#include "Dialog.h"
#include "ImageList.h"
#include "ToolBarCtrl.h"
#include "WebBrowser.h"

#include <functional>
#include <memory>

class CChatViewMenu;
class CTreeNode;

// One conversation of the tabbed chat window (dialog 141): the header, the view of the lines, the command bar with
// the peer-typing mark "TN", the input box, the member selector and the toolbar. It shows the lines its
// conversation decides on, sends what the user types and drives the typing notices with its timers. A child of the
// chat window's tab control. User-interface thread only.
class CWndChatChild : public CDialog, public CUILexEditContextMenuInterface, public IChatHdrSource, public IChatTabState
{
public:
    static constexpr UINT IDD = 141;
    static constexpr UINT IDC_HEADER = 1036;
    static constexpr UINT IDC_VIEW = 1043;
    static constexpr UINT IDC_COMMAND_BAR = 1034;
    static constexpr UINT IDC_INPUT = 1035;
    static constexpr UINT IDC_MEMBERS = 1014;
    static constexpr UINT IDC_TOOLBAR = 10101;
    static constexpr UINT ID_SEND = 1049;
    static constexpr UINT ID_MENU = 1085;
    static constexpr UINT ID_CLEAR = 1012;
    static constexpr UINT_PTR kTypingTimer = 1011;
    static constexpr UINT_PTR kKeyReleasedTimer = 1012;
    static constexpr UINT_PTR kSentTimer = 1013;
    static constexpr UINT_PTR kPeerTypingTimer = 1014;
    static constexpr UINT kPeerTypingMs = 30000;
    static constexpr int kHeaderHeight = 74;

    // What the tab asks of the chat window that holds it.
    struct HostLinks
    {
        std::function<void()> titleChanged;        // the selected member changed: title and icons follow
        std::function<void()> tabsChanged;         // the tab strip repaints
        std::function<void(int number)> selectTab; // Ctrl+1..9
        // Yes or No for the clearing question; the user is asked when missing.
        std::function<bool()> confirmClear;
    };

    explicit CWndChatChild(CChatConversation::Sources sources);
    ~CWndChatChild() override;

    BOOL Create(CWnd* parent);
    void SetHostLinks(HostLinks links) { m_links = std::move(links); }
    CChatConversation& Conversation() { return m_conversation; }
    const CChatConversation& Conversation() const { return m_conversation; }

    void DisplayMessage(const zaqMessage& message, bool noArchive);
    void PreloadHistory();
    void SendTyped();
    void Clear();

    int AddMember(const CContactRef& contact, IContactListItem* item);
    int SelectMember(const CContactRef& contact);
    int BindMemberItem(const zaqContactId& contact, IContactListItem* item);
    int RemoveNetworkMembers(const QString& netClass, int32_t netId);
    int DetachItem(IContactListItem* item);
    int HasItem(IContactListItem* item);
    // The peer's typing mark: on for 30 s unless cleared.
    void SetPeerTyping(bool typing);

    CTreeNode* GetHeaderItem() const override;
    CTreeNode* GetSelectedItem() const override { return GetHeaderItem(); }
    bool IsPeerTyping() const override { return m_conversation.PeerTyping(); }

    CWebBrowser& View() { return m_wndView; }
    CChatEdit& Input() { return m_wndInput; }
    CUICommandBar& CommandBar() { return m_wndCommandBar; }
    CUIChatHdr& Header() { return m_wndHeader; }
    CComboBox& Members() { return m_wndMembers; }

protected:
    BOOL OnInitDialog() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    void OnTimer(UINT_PTR id) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnActivate(UINT state, CWnd* other, BOOL minimized) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    void CreateControls();
    void CreateToolbar();
    void FillMemberSelector();
    void ShowLine(const CChatConversation::Display& display);
    void AfterDisplay(const CChatConversation::Display& display);
    void ClearPeerTyping();
    LRESULT OnAddMessage(WPARAM wParam, LPARAM lParam);
    void ShowContactMenu();
    bool RunMenuRegistryCommand(UINT id);
    bool ConfirmClear();

    CChatConversation m_conversation;
    HostLinks m_links;
    CCtrlKeyChord m_ctrlKeys;
    CUIChatHdr m_wndHeader;
    CWebBrowser m_wndView;
    CUICommandBar m_wndCommandBar;
    CChatEdit m_wndInput;
    CComboBox m_wndMembers;
    CToolBarCtrl m_wndToolbar;
    CImageList m_toolbarImages;
    std::unique_ptr<CChatViewMenu> m_pViewMenu;
    bool m_bHeaderHidden = false;
};
