#include "MessageIO.h"

#include "ChatHostWindow.h"
#include "EventManager.h"
#include "FunctionManager.h"
#include "LogSink.h"
#include "ReceiveWindow.h"
#include "SettingsStore.h"
#include "TrayIconInfo.h"
#include "WndMessageSend.h"

#include "Messages.h"
#include "ShellNotifyIcon.h"
#include "Wnd.h"

#include "zaq/zaqChatWindow.h"
#include "mortar/TextConvert.h"

#include <algorithm>
#include <exception>

namespace {

constexpr uint32_t kStatusLineFlags = zaqMessageWarning | zaqMessageError | zaqMessageInfo;
constexpr UINT kBalloonClick = 0x405;
constexpr uint32_t kAddWithBalloon = 0xD1000000;
constexpr uint32_t kAddWithoutBalloon = 0x51000000;
constexpr uint32_t kModifyWithBalloon = 0x90000000;
constexpr uint32_t kModifyTipOnly = 0x10000000;
const char16_t* const kUnreadIconId = u"ZAQ/NewEvents";

// Runs one step of the shutdown; what it throws is logged and the next step runs.
template <typename Step> void Guarded(Step step)
{
    try {
        step();
    } catch (const std::exception& error) {
        CLogSink::WriteLog(QString(),
                           QStringLiteral("Message router shutdown: %1").arg(QString::fromUtf8(error.what())), 0);
    }
}

} // namespace

void fireSoundEvent(int32_t kind, zaqContactId* contact)
{
    if (g_pEventManager == nullptr)
        return;
    zaqSoundEvent sound{sizeof(zaqSoundEvent), kind, contact, 0};
    g_pEventManager->FireEvent(ZAQ_EVENT_SOUND, reinterpret_cast<zaqWParam>(&sound), 0);
}

CMessageIO::CMessageIO(std::unique_ptr<IChatHostWindow> chatHost, std::unique_ptr<IReceiveWindow> receiveWindow,
                       Neighbours neighbours)
    : m_pReceiveWindow(std::move(receiveWindow)), m_pChatHost(std::move(chatHost)), m_neighbours(std::move(neighbours))
{
    if (g_pFunctionManager != nullptr)
        m_hShowMessage = g_pFunctionManager->AddServiceWithOwner(ZAQ_SERVICE_SHOW_MESSAGE, ShowMessageService, this);
    g_pMessageRouter = this;
}

CMessageIO::~CMessageIO()
{
    if (g_pMessageRouter == this)
        g_pMessageRouter = nullptr;
    if (g_pFunctionManager != nullptr && m_hShowMessage != 0)
        g_pFunctionManager->RemoveService(m_hShowMessage);
    Guarded([this] { m_pReceiveWindow.reset(); });
    Guarded([this] { m_pChatHost.reset(); });
    Guarded([this] {
        for (const auto& window : m_sendWindows)
            if (window->GetSafeHwnd() != nullptr)
                window->DestroyWindow();
        m_sendWindows.clear();
    });
    m_unreadSenders.clear();
}

zaqResult CMessageIO::ShowMessageService(zaqWParam wParam, zaqLParam, void* owner)
{
    static_cast<CMessageIO*>(owner)->ShowMessage(reinterpret_cast<const zaqMessage*>(wParam));
    return 0;
}

void CMessageIO::ShowMessage(const zaqMessage* message)
{
    if (message == nullptr)
        return;
    const bool statusLine = (message->flags & kStatusLineFlags) != 0;
    if (message->flags & zaqMessageChat)
        ShowChatMessage(*message, statusLine);
    else
        ShowSingleMessage(*message, statusLine);
}

void CMessageIO::ShowSingleMessage(const zaqMessage& message, bool statusLine)
{
    if (m_pReceiveWindow == nullptr)
        return;
    if (!m_pReceiveWindow->HasWindow()) {
        if (statusLine)
            return;
        m_pReceiveWindow->CreateOnDesktop();
    }
    m_pReceiveWindow->AddMessage(message);
    if (m_pReceiveWindow->IsVisible() || statusLine)
        return;
    zaqContactId contact = message.contact;
    fireSoundEvent(kSoundSingleMessage, &contact);
    m_pReceiveWindow->ShowWithoutActivating();
}

void CMessageIO::ShowChatMessage(const zaqMessage& message, bool statusLine)
{
    if (m_pChatHost == nullptr)
        return;
    if (!m_pChatHost->HasWindow()) {
        if (statusLine)
            return;
        m_pChatHost->CreateOnDesktop();
    }
    m_pChatHost->ShowIncoming(message);
    if (m_pChatHost->IsVisible() || statusLine)
        return;
    if (ReadIntSetting(QStringLiteral("IF/CH/NoPopup"), 0) == 0) {
        m_pChatHost->ShowWithoutActivating();
        return;
    }
    CountUnread(message);
    UpdateUnreadIcon();
}

void CMessageIO::CountUnread(const zaqMessage& message)
{
    if (!(message.flags & zaqMessageQuiet))
        ++m_nUnread;
    const QString contactId = FromUtf16(message.contact.contactId);
    QString name =
        m_neighbours.displayName ? m_neighbours.displayName(contactId, FromUtf16(message.contact.netClass)) : QString();
    m_unreadSenders[contactId] = name.size() > 1 ? name : contactId;
}

QString CMessageIO::SenderText() const
{
    QString text = QStringLiteral("Od: ");
    for (const auto& [contactId, name] : m_unreadSenders)
        text += name + QStringLiteral(", ");
    text.chop(2);
    return text + u'.';
}

void CMessageIO::UpdateUnreadIcon()
{
    const std::u16string count = QStringLiteral("Nowe wiadomości: %1").arg(m_nUnread).toStdU16String();
    const std::u16string senders = SenderText().toStdU16String();
    const bool noBalloon = ReadIntSetting(QStringLiteral("IF/CH/NoBaloon"), 0) != 0;
    CTrayIconInfo info{};
    info.size = sizeof(CTrayIconInfo);
    info.id = kUnreadIconId;
    info.tip = count.c_str();
    info.balloonTitle = count.c_str();
    info.balloonText = senders.c_str();
    if (m_nUnread == 1) {
        info.flags = noBalloon ? kAddWithoutBalloon : kAddWithBalloon;
        info.iconId = u"Image/Message";
        info.callback = OnUnreadIconClick;
        info.userData = this;
        TrayIcon(NIM_ADD, info);
        return;
    }
    info.flags = noBalloon ? kModifyTipOnly : kModifyWithBalloon;
    TrayIcon(NIM_MODIFY, info);
}

int CMessageIO::TrayIcon(DWORD operation, const CTrayIconInfo& info) const
{
    return m_neighbours.trayIcon ? m_neighbours.trayIcon(operation, info) : 0;
}

int CMessageIO::OnUnreadIconClick(TrayIconNotify* notify, intptr_t)
{
    if (notify == nullptr || (notify->message != WM_LBUTTONUP && notify->message != kBalloonClick))
        return 0;
    auto* router = static_cast<CMessageIO*>(notify->userData);
    if (router == nullptr || router != g_pMessageRouter)
        return 0;
    if (router->m_pChatHost != nullptr && router->m_pChatHost->HasWindow())
        router->m_pChatHost->ShowAndFocus();
    router->ResetUnread();
    return 0;
}

void CMessageIO::ResetUnread()
{
    CTrayIconInfo info{};
    info.size = sizeof(CTrayIconInfo);
    info.id = kUnreadIconId;
    TrayIcon(NIM_DELETE, info);
    m_unreadSenders.clear();
    m_nUnread = 0;
}

int CMessageIO::OpenChat(const zaqContactId* contact, IContactListItem* item)
{
    if (m_pChatHost == nullptr || contact == nullptr)
        return 1;
    if (!m_pChatHost->HasWindow())
        m_pChatHost->CreateOnDesktop();
    m_pChatHost->OpenConversation(*contact, item);
    m_pChatHost->ShowAndFocus();
    return 1;
}

void CMessageIO::OpenSendWindow(const zaqContactId* contact)
{
    auto window = std::make_unique<CWndMessageSend>(this, contact);
    window->Create(CWndMessageSend::IDD);
    window->ShowWindow(SW_SHOW);
    m_sendWindows.push_back(std::move(window));
}

void CMessageIO::RemoveSendWindow(CWndMessageSend* window)
{
    std::erase_if(m_sendWindows,
                  [window](const std::unique_ptr<CWndMessageSend>& open) { return open.get() == window; });
}

void CMessageIO::RefreshStatusViews()
{
    if (m_neighbours.refreshStatusBox)
        m_neighbours.refreshStatusBox();
    if (m_pChatHost != nullptr)
        m_pChatHost->RefreshHeader();
}

int CMessageIO::CloseMenuTab()
{
    return m_pChatHost != nullptr ? m_pChatHost->CloseMenuTab() : 0;
}

int CMessageIO::CloseOtherTabs()
{
    return m_pChatHost != nullptr ? m_pChatHost->CloseOtherTabs() : 0;
}

int CMessageIO::CloseSelectedTab()
{
    return m_pChatHost != nullptr ? m_pChatHost->CloseSelectedTab() : 0;
}

int CMessageIO::SetTypingIndicator(const zaqContactId* contact, int typing)
{
    if (m_pChatHost == nullptr || contact == nullptr)
        return 0;
    return m_pChatHost->SetTypingIndicator(*contact, typing);
}

int CMessageIO::RemoveProtocolMembers(const QString& netClass, int32_t netId)
{
    return m_pChatHost != nullptr ? m_pChatHost->RemoveProtocolMembers(netClass, netId) : 0;
}

int CMessageIO::BindContactItem(const zaqContactId& contact, IContactListItem* item)
{
    return m_pChatHost != nullptr ? m_pChatHost->BindContactItem(contact, item) : 0;
}

void CMessageIO::DetachContactItem(IContactListItem* item)
{
    if (m_pChatHost != nullptr)
        m_pChatHost->DetachContactItem(item);
}

void CMessageIO::UpdateChatTitle(IContactListItem* item)
{
    if (m_pChatHost != nullptr && item != nullptr)
        m_pChatHost->UpdateChatTitle(item);
}

int CMessageIO::AddToMetaChat(const CContactRef& contact, IContactListItem* item)
{
    if (m_pChatHost == nullptr || !m_pChatHost->HasWindow())
        return 0;
    return m_pChatHost->AddToMetaChat(contact, item);
}
