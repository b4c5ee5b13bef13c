/*
 * Decides what the blocked list and the anti-spam question allow, both for each protocol event and
 * for each contact-menu rebuild. FilterProtocolEvent turns a message into its ignore key and
 * vetoes incoming messages from listed keys. It hands the other incoming messages to CAntiSpam.
 * For a sent message it unlocks the recipient and, if the recipient is blocked, queues a notice
 * for the event loop. The menu handlers change the same CIgnoreList, and each change is written to
 * its file at once.
 */
#include "IgnoreFilter.h"

#include "PluginHost.h"

#include "zaq/zaqMessage.h"

#include <QTimer>

#include <ctime>
#include <string>

namespace {

const QString kBlockItem = QStringLiteral("mutelist/BlockMenu");
const QString kUnblockItem = QStringLiteral("mutelist/UnBlockMenu");

// The host's strings are UTF-16, so the QString's own buffer is passed; the pointer is valid only
// while that QString lives unchanged.
const char16_t* Utf16(const QString& text)
{
    return reinterpret_cast<const char16_t*>(text.utf16());
}

} // namespace

const QString CIgnoreFilter::kBlockedNotice =
    QStringLiteral("Wysyłasz wiadomość do zablokowanego użytkownika. Wiesz, że nie otrzymasz odpowiedzi?");

CIgnoreFilter::CIgnoreFilter(CAntiSpam::Clock clock) : m_antiSpam(std::move(clock)) {}

// For contact id "42" and net class "NET" the key is "42/NET"; netId is not part of it, so one
// contact seen on two accounts shares one key.
QString CIgnoreFilter::Key(const zaqContactId* contact)
{
    if (contact == nullptr || contact->contactId == nullptr || contact->netClass == nullptr)
        return {};
    return QStringLiteral("%1/%2").arg(QString::fromUtf16(contact->contactId), QString::fromUtf16(contact->netClass));
}

bool CIgnoreFilter::IsIgnored(const zaqContactId* contact) const
{
    const QString key = Key(contact);
    // An empty key is never looked up, so a record with a missing string never counts as blocked.
    return !key.isEmpty() && m_list.Contains(key);
}

void CIgnoreFilter::AddIgnored(const QString& key)
{
    // Add returns false for a key already listed, so a repeated block does not rewrite the file.
    if (!key.isEmpty() && m_list.Add(key))
        m_list.Save();
}

void CIgnoreFilter::RemoveIgnored(const QString& key)
{
    if (m_list.Remove(key))
        m_list.Save();
}

int32_t CIgnoreFilter::ShowBlockItems(const zaqMenuRebuild* rebuild) const
{
    // Items are offered only when exactly one contact is selected; with none or several the list
    // is left as it is.
    if (rebuild == nullptr || rebuild->context == nullptr || rebuild->context->count != 1 ||
        rebuild->context->contacts == nullptr || rebuild->ops.stringListAdd == nullptr)
        return 0;
    const zaqContactId& contact = rebuild->context->contacts[0];
    // The comparison is with case, so only the exact net class "SMS" is left out; a missing net
    // class gets no item either.
    if (contact.netClass == nullptr || QString::fromUtf16(contact.netClass) == u"SMS")
        return 0;
    // These ids match the ones registered in CMutelistPlugin::AddMenuItems, so a listed contact
    // gets the unblock item and any other contact gets the block item.
    rebuild->ops.stringListAdd(rebuild->list, Utf16(IsIgnored(&contact) ? kUnblockItem : kBlockItem));
    return 0;
}

void CIgnoreFilter::BlockContacts(const zaqMenuContext* context)
{
    if (context == nullptr || context->contacts == nullptr)
        return;
    // A count of zero or less blocks nothing; AddIgnored skips empty keys, and each new key saves
    // the file on its own.
    for (int32_t index = 0; index < context->count; ++index)
        AddIgnored(Key(&context->contacts[index]));
}

void CIgnoreFilter::UnblockContacts(const zaqMenuContext* context)
{
    if (context == nullptr || context->contacts == nullptr)
        return;
    for (int32_t index = 0; index < context->count; ++index)
        RemoveIgnored(Key(&context->contacts[index]));
}

int32_t CIgnoreFilter::FilterProtocolEvent(const zaqProtocolEvent* event, zaqLParam data)
{
    if (event == nullptr)
        return 0;
    // Only message events carry a message: the data of the others (a presence, a raw packet) is never read as one.
    const bool incoming = event->phase == zaqPhaseBefore && event->type == zaqEventMessageIn;
    // Any phase but the before phase counts for a sent message, so the unlock and the notice come
    // with or after the send.
    const bool outgoing = event->phase != zaqPhaseBefore && event->type == zaqEventMessageOut;
    const auto* message = reinterpret_cast<const zaqMessage*>(data);
    if ((!incoming && !outgoing) || message == nullptr)
        return 0;
    const QString key = Key(&message->contact);
    if (key.isEmpty())
        return 0;
    // A listed sender is vetoed before CAntiSpam sees the message, so a blocked contact is never
    // asked the question and can't unlock itself by answering.
    if (incoming) {
        if (m_list.Contains(key))
            return 1;
        return m_antiSpam.Check(*message, key);
    }
    // An automatic reply does not count as the user writing, so it leaves a stranger locked.
    if (message->autoReply == 0)
        m_antiSpam.Unlock(key);
    // The sent message itself is not stopped: this branch returns 0 and only adds the notice.
    if (m_list.Contains(key))
        ShowLocalNoticeAfterSend(message->contact, kBlockedNotice);
    return 0;
}

void CIgnoreFilter::ShowLocalNoticeAfterSend(const zaqContactId& contact, const QString& text)
{
    // The sender's record and its strings live only as long as the send.
    std::u16string contactId = contact.contactId;
    std::u16string netClass = contact.netClass;
    // With m_waitingNotices as the context object, Qt drops the queued call if the filter is
    // destroyed first, so no notice runs after unload.
    QTimer::singleShot(0, &m_waitingNotices,
                       [contactId = std::move(contactId), netClass = std::move(netClass), netId = contact.netId,
                        userValue = contact.userValue, text] {
                           zaqContactId recipient{};
                           recipient.size = sizeof(zaqContactId);
                           recipient.contactId = contactId.c_str();
                           recipient.netClass = netClass.c_str();
                           recipient.netId = netId;
                           recipient.userValue = userValue;
                           ShowLocalNotice(recipient, text);
                       });
}

void CIgnoreFilter::ShowLocalNotice(const zaqContactId& contact, const QString& text)
{
    zaqMessage notice{};
    notice.size = sizeof(zaqMessage);
    notice.contact = contact;
    notice.text = Utf16(text);
    notice.flags = zaqMessageChat | zaqMessageWarning;
    notice.time = static_cast<int64_t>(std::time(nullptr));
    // If this event reaches FilterProtocolEvent, it is neither an incoming message in the phase
    // before nor a sent message, so it passes without a veto or a question.
    zaqProtocolEvent event{sizeof(zaqProtocolEvent), contact.netClass, contact.netId,
                           zaqEventMessageIn,        zaqPhaseAfter,    nullptr};
    CPluginHost::CallService(ZAQ_SERVICE_CALL_PROTOCOL_HOOKS, reinterpret_cast<zaqWParam>(&event),
                             reinterpret_cast<zaqLParam>(&notice));
}
