/*
 * Implements a conversation tab's logic apart from its window: the member list with a selected
 * index, turning each message into a planned line with HTML and an archive write, preloading
 * archived history, and sending text and typing notices through the selected member's protocol
 * services. DisplayMessage is the single path for every line. It fires the before-display event,
 * asks PlanLine for the line kind (which also updates the last sender, the selection and the
 * peer-typing flag), formats through Sources::format and archives. PreloadHistory and Send both
 * feed DisplayMessage, so runs of lines from one sender span preloaded, received and sent lines.
 * Every use of a Sources callback checks that it is set before calling it.
 */
#include "ChatConversation.h"

#include "ArchiveDatabase.h"
#include "ArchiveTransaction.h"
#include "EventManager.h"
#include "FunctionManager.h"
#include "MessageIO.h"
#include "SettingsStore.h"

#include "zaq/zaqChatWindow.h"
#include "mortar/TextConvert.h"

#include <algorithm>
#include <exception>

namespace {

// Info lines pass PlanLine only when not from another member, so the banner shows only when
// IsOtherMember is false for its contact. The HTML flag makes DisplayMessage pass escape 0.
constexpr uint32_t kPreloadBannerFlags = zaqMessageChat | zaqMessageHtml | zaqMessageInfo;
const QString kArchiveFailure = QStringLiteral("Nie udało się zapisać rozmowy w archiwum: %1");
const QString kHidden = QStringLiteral("***");

// Returns the hook flags, or 0 with no event manager, so then no hook flag is ever set.
int FireEvent(const char16_t* name, const void* record)
{
    return g_pEventManager != nullptr ? g_pEventManager->FireEvent(name, reinterpret_cast<zaqWParam>(record), 0) : 0;
}

// The callee takes a pointer, so it gets a local copy and never the caller's const contact.
void FireSound(int32_t kind, const zaqContactId& contact)
{
    zaqContactId copy = contact;
    fireSoundEvent(kind, &copy);
}

// Exact, case-sensitive comparison after conversion, unlike SelectMember, which ignores case in id
// and net class.
bool SameSender(const CContactRef& last, const zaqContactId& contact)
{
    return last.contactId == FromUtf16(contact.contactId) && last.netClass == FromUtf16(contact.netClass) &&
           last.netId == contact.netId;
}

// A message whose texts live as long as it does.
struct OwnedMessage
{
    // The zaqMessage points into this object's own strings, and its net id is always 1 whatever
    // the archived line had.
    OwnedMessage(const QString& contactId, const QString& netClass, const QString& body, int64_t time, uint32_t flags)
        : id(contactId.toStdU16String()), net(netClass.toStdU16String()), text(body.toStdU16String())
    {
        message.size = sizeof(zaqMessage);
        message.contact.contactId = id.c_str();
        message.contact.netClass = net.c_str();
        message.contact.netId = 1;
        message.text = text.c_str();
        message.time = time;
        message.flags = flags;
    }
    // A copy's message would still point into the source's strings, so copying is disabled.
    OwnedMessage(const OwnedMessage&) = delete;
    OwnedMessage& operator=(const OwnedMessage&) = delete;

    std::u16string id;
    std::u16string net;
    std::u16string text;
    zaqMessage message{};
};

} // namespace

CChatConversation::CChatConversation(Sources sources) : m_sources(std::move(sources))
{
    // With no clock source the last activity starts at 0.
    m_nLastActivity = m_sources.now ? m_sources.now() : 0;
}

int CChatConversation::AddMember(const CContactRef& contact, IContactListItem* item)
{
    // No duplicate check and no change to the selection; the return value is the new member count.
    m_members.push_back({item, contact});
    return static_cast<int>(m_members.size());
}

bool CChatConversation::HasContact(const zaqContactId& contact) const
{
    return std::any_of(m_members.begin(), m_members.end(),
                       [&](const CChatMember& member) { return member.contact.Matches(contact); });
}

int CChatConversation::SelectMember(const CContactRef& contact)
{
    for (size_t index = 0; index < m_members.size(); ++index) {
        const CContactRef& member = m_members[index].contact;
        // The first member whose id and net class match ignoring case, and whose net id matches
        // exactly, wins.
        if (member.contactId.compare(contact.contactId, Qt::CaseInsensitive) != 0 ||
            member.netClass.compare(contact.netClass, Qt::CaseInsensitive) != 0 || member.netId != contact.netId)
            continue;
        // Returns 0 both when the member is already selected and when no member matches, so
        // callers cannot tell these apart.
        if (m_selected == static_cast<int>(index))
            return 0;
        m_selected = static_cast<int>(index);
        return 1;
    }
    return 0;
}

int CChatConversation::BindMemberItem(const zaqContactId& contact, IContactListItem* item)
{
    // Binds only the first matching member.
    for (CChatMember& member : m_members)
        if (member.contact.Matches(contact)) {
            member.item = item;
            return 1;
        }
    return 0;
}

int CChatConversation::RemoveNetworkMembers(const QString& netClass, int32_t netId)
{
    const CChatMember* selected = SelectedMember();
    // The selected contact is kept by value, because erasing shifts indices and invalidates the
    // pointer.
    const CContactRef kept = selected != nullptr ? selected->contact : CContactRef();
    std::erase_if(m_members, [&](const CChatMember& member) {
        return member.contact.netClass == netClass && member.contact.netId == netId;
    });
    // Resetting first makes SelectMember report 1 even when the kept member ends up at its old
    // index, so the fallback cannot override it. Example: B selected at index 1, A removed, B
    // moves to index 0 and is reselected there; if B itself was removed, index 0 is selected, or
    // -1 when no member is left.
    m_selected = -1;
    if (SelectMember(kept) == 0 && !m_members.empty())
        m_selected = 0;
    return static_cast<int>(m_members.size());
}

int CChatConversation::DetachItem(IContactListItem* item)
{
    // Detaches only the first member bound to the item.
    for (CChatMember& member : m_members)
        if (member.item == item) {
            member.item = nullptr;
            return 1;
        }
    return 0;
}

bool CChatConversation::HasItem(IContactListItem* item) const
{
    return std::any_of(m_members.begin(), m_members.end(),
                       [item](const CChatMember& member) { return member.item == item; });
}

const CChatMember* CChatConversation::SelectedMember() const
{
    // Bounds-checked, so a stale index yields null; the pointer is invalidated by any change to
    // m_members.
    if (m_selected < 0 || m_selected >= static_cast<int>(m_members.size()))
        return nullptr;
    return &m_members[static_cast<size_t>(m_selected)];
}

bool CChatConversation::IsOtherMember(const zaqMessage& message) const
{
    // A message without an id or net class always counts as from another member; with nothing
    // selected, no message does.
    if (message.contact.contactId == nullptr || message.contact.netClass == nullptr)
        return true;
    const CChatMember* selected = SelectedMember();
    if (selected == nullptr)
        return false;
    return selected->contact.netClass != FromUtf16(message.contact.netClass) ||
           selected->contact.netId != message.contact.netId ||
           selected->contact.contactId != FromUtf16(message.contact.contactId);
}

CChatConversation::Display CChatConversation::DisplayMessage(const zaqMessage& message, bool noArchive)
{
    Display display;
    bool otherMember = IsOtherMember(message);
    const int hooks = FireEvent(ZAQ_EVENT_CHAT_BEFORE_DISPLAY, &message);
    // A hook or a quiet flag forces the line out of the archive even when the caller allowed
    // archiving.
    if ((hooks & zaqDisplayNoArchive) || (message.flags & zaqMessageQuiet))
        noArchive = true;
    // Lets info lines from any member through PlanLine.
    if (message.flags & zaqMessageAnyMember)
        otherMember = false;

    // PlanLine runs even when the view is skipped, so the last sender, selection, typing flag and
    // sound still update.
    const std::optional<Line> line = PlanLine(message, otherMember, display);
    if (!line)
        return display;
    // A NoView hook or an unset formatter leaves html empty, but the line can still be archived.
    if (!(hooks & zaqDisplayNoView) && m_sources.format) {
        zaqContactId ownIdentity{};
        ownIdentity.size = sizeof(zaqContactId);
        std::u16string userId, netClass, name;
        // Only sent kinds 2 and 4 receive the own identity; without a registered account it is
        // zero apart from its size.
        const bool sent = line->kind == 2 || line->kind == 4;
        if (line->own) {
            const OwnAccount& account = *line->own;
            // An empty user id hides both id and name; an empty display name hides only the name.
            userId = (account.userId.isEmpty() ? kHidden : account.userId).toStdU16String();
            name = (account.userId.isEmpty() || account.displayName.isEmpty() ? kHidden : account.displayName)
                       .toStdU16String();
            netClass = FromUtf16(message.contact.netClass).toStdU16String();
            ownIdentity.contactId = userId.c_str();
            ownIdentity.netClass = netClass.c_str();
            ownIdentity.netId = message.contact.netId;
            // The name pointer travels in the reserved field; these strings live until the end of
            // the block, past the format call.
            ownIdentity.reserved = reinterpret_cast<uintptr_t>(name.c_str());
        }
        // The last argument is 1 (escape) unless the message is already HTML.
        display.html = m_sources.format(line->kind, message, sent ? &ownIdentity : nullptr,
                                        (message.flags & zaqMessageHtml) ? 0 : 1);
    }
    // Only received and sent lines are archivable; a nonzero Main/DisableArch setting turns
    // archiving off.
    if (line->archivable && !noArchive && ReadIntSetting(QStringLiteral("Main/DisableArch"), 0) == 0)
        Archive(message);
    return display;
}

// Picks the template of the line and plays its sound; nothing when the line is not shown.
std::optional<CChatConversation::Line> CChatConversation::PlanLine(const zaqMessage& message, bool otherMember,
                                                                   Display& display)
{
    // Received is checked before sent. Kind 3 continues a run from the same sender, 1 starts one:
    // A, A gives 1, 3; A, a sent line, A gives 1, 2, 1.
    if (message.flags & zaqMessageReceived) {
        bool sameSender = false;
        // Without a contact id the last sender and selection stay as they were, but typing is
        // cleared and the sound plays.
        if (message.contact.contactId != nullptr) {
            sameSender = SameSender(m_lastSender, message.contact);
            CContactRef sender;
            sender.Assign(message.contact);
            // The selection follows the sender of each received line.
            display.selectionChanged = SelectMember(sender) != 0;
            m_lastSender = sender;
        }
        display.peerTypingCleared = true;
        m_bPeerTyping = false;
        FireSound(kSoundReceived, message.contact);
        return Line{sameSender ? 3 : 1, true, std::nullopt};
    }
    if (message.flags & zaqMessageSent) {
        std::optional<OwnAccount> account;
        if (m_sources.findAccount)
            account = m_sources.findAccount(FromUtf16(message.contact.netClass), message.contact.netId);
        // Without a registered account the last sender is left alone, so the next registered sent
        // line cannot continue a run from this one.
        if (!account)
            return Line{2, true, std::nullopt};
        // A sent line continues only after a sent line that had an account.
        const bool continued = m_lastSender.contactId == kMeMarker;
        m_lastSender = CContactRef();
        m_lastSender.contactId = kMeMarker;
        return Line{continued ? 4 : 2, true, account};
    }
    // Status lines are never archived, and they set the last sender to the status marker, which
    // breaks any run.
    const auto statusLine = [&](int sound, int kind) {
        FireSound(sound, message.contact);
        m_lastSender = CContactRef();
        m_lastSender.contactId = kStatusMarker;
        return Line{kind, false, std::nullopt};
    };
    // When several flags are set, warning wins over error, and error over info.
    if (message.flags & zaqMessageWarning)
        return statusLine(kSoundWarning, 5);
    if (message.flags & zaqMessageError)
        return statusLine(kSoundError, 6);
    // An info line from another member is dropped.
    if ((message.flags & zaqMessageInfo) && !otherMember)
        return statusLine(kSoundInfo, 7);
    // No line means no sound, no HTML and no archive write.
    return std::nullopt;
}

// One bracket per line; a failure rolls the line back, is logged and told to the user, and the tab keeps its
// conversation so that the next line archives.
void CChatConversation::Archive(const zaqMessage& message)
{
    CArchiveDatabase* archive = m_sources.archive ? m_sources.archive() : nullptr;
    if (archive == nullptr)
        return;
    try {
        // The id is written back only after a commit, so a failed write leaves m_nArchiveId as it
        // was.
        int32_t conversationId = m_nArchiveId;
        CArchiveTransaction transaction(*archive);
        archive->WriteChatLine(conversationId, message);
        transaction.Commit();
        m_nArchiveId = conversationId;
    } catch (const std::exception& error) {
        ReportArchiveError(error, kArchiveFailure);
        return;
    }
    // Last activity moves only after a successful archive write.
    if (m_sources.now)
        m_nLastActivity = m_sources.now();
}

std::vector<CChatConversation::Display> CChatConversation::PreloadHistory()
{
    std::vector<Display> shown;
    // Count 0, the default, turns preloading off; days become hours, so the default 3 asks for 72.
    const int count = ReadIntSetting(QStringLiteral("Chat/PreloadCount"), 0);
    const int days = ReadIntSetting(QStringLiteral("Chat/PreloadDays"), 3);
    CArchiveDatabase* archive = m_sources.archive ? m_sources.archive() : nullptr;
    if (count == 0 || archive == nullptr)
        return shown;
    std::vector<FilterEntry> contacts;
    // The archive is filtered by every member of the tab.
    for (const CChatMember& member : m_members)
        contacts.push_back({member.contact.contactId, member.contact.netClass});
    std::vector<ArchivedLine> lines;
    try {
        if (!archive->ReadLastChat(lines, contacts, count, days * 24))
            return shown;
    } catch (const std::exception& error) {
        ReportArchiveError(error, QStringLiteral("Nie udało się odczytać archiwum: %1"));
        return shown;
    }
    // Walked back to front, so the vector's last entry is the first line shown.
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        // AnyMember shows info lines from any member, and noArchive keeps preloaded lines from
        // being archived again. Received lines still move the selection to their sender.
        OwnedMessage message(line->contactId, line->netClass, line->text, line->time,
                             line->flags | zaqMessageAnyMember);
        shown.push_back(DisplayMessage(message.message, true));
    }
    if (lines.empty())
        return shown;
    const int64_t now = m_sources.now ? m_sources.now() : 0;
    // The banner takes its contact from the first line shown. As an info line it sets the status
    // marker, so the next live line starts a new run.
    OwnedMessage banner(lines.back().contactId, lines.back().netClass, kPreloadBanner, now, kPreloadBannerFlags);
    shown.push_back(DisplayMessage(banner.message, true));
    return shown;
}

QString CChatConversation::EmptyDocument() const
{
    // Kind 0 with an empty message and escaping on gives the starting document.
    return m_sources.format ? m_sources.format(0, zaqMessage{}, nullptr, 1) : QString();
}

void CChatConversation::Clear()
{
    // Only id and net class are cleared, which is enough to fail both SameSender and the me-marker
    // check; members and selection stay.
    m_lastSender.contactId.clear();
    m_lastSender.netClass.clear();
    m_nArchiveId = -1;
}

QString CChatConversation::ProtocolFunction(const char* function) const
{
    const CChatMember* member = SelectedMember();
    // Builds "<net class>/<net id>/<function>", e.g. net class X, id 2 and PFMessageSend give
    // "X/2/PFMessageSend".
    return QStringLiteral("%1/%2/%3")
        .arg(member->contact.netClass)
        .arg(member->contact.netId)
        .arg(QLatin1String(function));
}

bool CChatConversation::ProtocolHas(const char* function) const
{
    // The selection is checked before ProtocolFunction is called, and && stops at the first
    // failing test.
    return g_pFunctionManager != nullptr && SelectedMember() != nullptr &&
           g_pFunctionManager->ServiceExists(ProtocolFunction(function).toStdU16String()) != 0;
}

CChatConversation::SendResult CChatConversation::Send(const QString& text, Display* shown)
{
    const CChatMember* selected = SelectedMember();
    if (selected == nullptr || text.isEmpty())
        return SendResult::Nothing;
    CContactRef member = selected->contact;
    zaqMessage message{};
    message.size = sizeof(zaqMessage);
    member.AsContactId(message.contact);
    message.contact.size = sizeof(zaqContactId);
    // The body must outlive every use of message.text below.
    const std::u16string body = text.toStdU16String();
    message.text = body.c_str();
    message.flags = zaqMessageSent | zaqMessageChat;
    message.time = m_sources.now ? m_sources.now() : 0;

    // A hook can consume the text before the protocol is asked, even when the protocol has no send
    // service.
    if (FireEvent(ZAQ_EVENT_CHAT_BEFORE_PROCESS, &message) & zaqProcessConsumed)
        return SendResult::Consumed;
    if (!ProtocolHas("PFMessageSend"))
        return SendResult::Refused;
    // Any nonzero result from the service counts as a refusal, and the text stays in the input.
    if (g_pFunctionManager->CallService(ProtocolFunction("PFMessageSend").toStdU16String(),
                                        reinterpret_cast<zaqWParam>(&message), 0) != 0)
        return SendResult::Refused;
    // The sent line goes through DisplayMessage with archiving allowed.
    const Display display = DisplayMessage(message, false);
    if (shown != nullptr)
        *shown = display;
    // The typing flag is cleared without a stopped notice; the next key release starts a new
    // notice.
    m_bOwnTyping = false;
    return SendResult::Sent;
}

void CChatConversation::NotifyTyping(int typing)
{
    // Without a PFTNSend service no notice goes out, and the typing flags are still changed by the
    // callers.
    if (!ProtocolHas("PFTNSend"))
        return;
    CContactRef member = SelectedMember()->contact;
    zaqContactId contact{};
    member.AsContactId(contact);
    contact.size = sizeof(zaqContactId);
    // The typing state (1 or 0) goes in lParam.
    g_pFunctionManager->CallService(ProtocolFunction("PFTNSend").toStdU16String(),
                                    reinterpret_cast<zaqWParam>(&contact), typing);
}

bool CChatConversation::OnInputKeyReleased(bool inputEmpty)
{
    // Only the first key release in a typing period sends a notice; later ones do nothing until a
    // send or the timeout clears the flag.
    if (m_bOwnTyping || inputEmpty)
        return false;
    m_bOwnTyping = true;
    NotifyTyping(1);
    return true;
}

void CChatConversation::OnTypingTimeout()
{
    // Sends the stopped notice only when a started notice is outstanding.
    if (!m_bOwnTyping)
        return;
    m_bOwnTyping = false;
    NotifyTyping(0);
}
