#pragma once

#include "ChatMember.h"

#include "zaq/zaqContact.h"
#include "zaq/zaqMessage.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class CArchiveDatabase;

// What a conversation tab knows and decides without its window: its members and the selected one, the sender of the
// last line (which decides whether a line starts a run or continues it), the archive conversation its lines go to, its
// last activity and both typing states. Lines are formatted, archived and handed to the window; typed text goes to
// the selected member's protocol. User-interface thread only.
class CChatConversation
{
public:
    static constexpr int kSoundReceived = 8;
    static constexpr int kSoundInfo = 9;
    static constexpr int kSoundError = 10;
    static constexpr int kSoundWarning = 11;
    static constexpr int kTypingTimeoutMs = 15000;
    static inline const QString kMeMarker = QStringLiteral("!___ME___!");
    static inline const QString kStatusMarker = QStringLiteral("!___STATUS___!");
    static inline const QString kPreloadBanner = QStringLiteral(
        "<center>-!- Powyżej zanajduje się końcówka ostatniej rozmowy zapisanej w archiwum. -!-</center>");

    // The account's own names as a sent line shows them.
    struct OwnAccount
    {
        QString userId;
        QString displayName;
    };

    struct Sources
    {
        // The HTML of a line of `kind` (the chat theme's formatter).
        std::function<QString(int kind, const zaqMessage& message, const zaqContactId* own, int escape)> format;
        // The account of a net class and net id, when it is registered.
        std::function<std::optional<OwnAccount>(const QString& netClass, int32_t netId)> findAccount;
        // Seconds since 1970.
        std::function<int64_t()> now;
        // The archive; null archives nothing.
        std::function<CArchiveDatabase*()> archive;
    };

    // What the window does after a line.
    struct Display
    {
        std::optional<QString> html; // to append to the view
        bool peerTypingCleared = false;
        bool selectionChanged = false;
    };

    enum class SendResult
    {
        Nothing,  // no member selected, or nothing typed
        Consumed, // a "Chat/BeforeProcess" hook took it: the input empties
        Sent,     // the protocol took it: the input empties and the line is shown
        Refused   // no protocol function, or it refused: the text stays
    };

    explicit CChatConversation(Sources sources);

    // Members.
    int AddMember(const CContactRef& contact, IContactListItem* item);
    bool HasContact(const zaqContactId& contact) const;
    // 1 when the selection changed.
    int SelectMember(const CContactRef& contact);
    int BindMemberItem(const zaqContactId& contact, IContactListItem* item);
    int RemoveNetworkMembers(const QString& netClass, int32_t netId);
    int DetachItem(IContactListItem* item);
    bool HasItem(IContactListItem* item) const;
    const std::vector<CChatMember>& Members() const { return m_members; }
    const CChatMember* SelectedMember() const;
    int SelectedIndex() const { return m_selected; }
    void SetSelectedIndex(int index) { m_selected = index; }

    // Lines.
    Display DisplayMessage(const zaqMessage& message, bool noArchive);
    // The end of the last archived conversation with the members, oldest line first, then the banner.
    std::vector<Display> PreloadHistory();
    // The document the view starts with (or is rewritten with on clearing).
    QString EmptyDocument() const;
    // Forgets the last sender and starts a new archive conversation with the next line.
    void Clear();

    // Sending and typing notices.
    SendResult Send(const QString& text, Display* shown);
    // A key was released in the input box: true when a typing notice went out (the window starts the 15 s timer).
    bool OnInputKeyReleased(bool inputEmpty);
    // The typing notice expired: the stopped notice goes out.
    void OnTypingTimeout();
    void SetPeerTyping(bool typing) { m_bPeerTyping = typing; }
    bool PeerTyping() const { return m_bPeerTyping; }
    bool OwnTyping() const { return m_bOwnTyping; }

    int32_t ArchiveConversationId() const { return m_nArchiveId; }
    int64_t LastActivity() const { return m_nLastActivity; }
    const QString& LastSender() const { return m_lastSender.contactId; }
    CContactRef& MetaContact() { return m_metaContact; }
    const CContactRef& MetaContact() const { return m_metaContact; }

private:
    struct Line
    {
        int kind = 0;
        bool archivable = false;
        std::optional<OwnAccount> own; // a sent line's registered account
    };

    std::optional<Line> PlanLine(const zaqMessage& message, bool otherMember, Display& display);
    bool IsOtherMember(const zaqMessage& message) const;
    void Archive(const zaqMessage& message);
    void CallProtocol(const char* function, zaqWParam wParam, zaqLParam lParam) const;
    bool ProtocolHas(const char* function) const;
    QString ProtocolFunction(const char* function) const;
    void NotifyTyping(int typing);

    Sources m_sources;
    bool m_bPeerTyping = false;
    bool m_bOwnTyping = false;
    std::vector<CChatMember> m_members;
    int m_selected = -1;
    CContactRef m_metaContact;
    CContactRef m_lastSender;
    int32_t m_nArchiveId = -1;
    int64_t m_nLastActivity = 0;
};
