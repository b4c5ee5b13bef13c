/*
 * CAntiSpam answers chat messages from contacts that the host cannot find, and that are not
 * unlocked, with a question. A reply equal to the configured answer unlocks the key and gets the
 * unlock message. m_questionTimes records per key when a reply was last sent, and is pruned on
 * each Check against kQuietSeconds on the injected clock. While the record is fresh, further
 * messages get no new question.
 */
#include "AntiSpam.h"

#include "IgnoreSettings.h"
#include "PluginHost.h"

#include "mortar/TextConvert.h"
#include "zaq/zaqContactList.h"

namespace {

// Points into the QString's own buffer, so the QString must outlive every use of the pointer;
// SendReply keeps both strings alive across the call.
const char16_t* Utf16(const QString& text)
{
    return reinterpret_cast<const char16_t*>(text.utf16());
}

} // namespace

CAntiSpam::CAntiSpam(Clock clock) : m_clock(std::move(clock)) {}

void CAntiSpam::Unlock(const QString& key)
{
    m_unlocked[key] = 1;
}

bool CAntiSpam::IsUnlocked(const QString& key) const
{
    return m_unlocked.value(key, 0) != 0;
}

// A host result of 0 means the contact was not found, which makes the sender a stranger.
bool CAntiSpam::IsStranger(const zaqMessage& message, const QString& key) const
{
    if (IsUnlocked(key))
        return false;
    zaqContactId contact = message.contact;
    return CPluginHost::CallService(ZAQ_SERVICE_CTL_FND_CONTACT, reinterpret_cast<zaqWParam>(&contact)) == 0;
}

// A question older than the quiet time counts as never asked, so it need not be kept.
void CAntiSpam::ForgetOldQuestions(int64_t now)
{
    // erase returns the next entry, so the iterator moves on in both branches without skipping any
    // entry.
    for (auto entry = m_questionTimes.begin(); entry != m_questionTimes.end();)
        entry = now - entry.value() >= kQuietSeconds ? m_questionTimes.erase(entry) : std::next(entry);
}

void CAntiSpam::SendReply(const zaqMessage& incoming, const QString& text)
{
    zaqMessage reply{};
    reply.size = sizeof(zaqMessage);
    reply.contact = incoming.contact;
    // Keeps the incoming flags but swaps the received bit for the sent bit.
    reply.flags = (incoming.flags & ~static_cast<uint32_t>(zaqMessageReceived)) | zaqMessageSent;
    reply.autoReply = 1;
    reply.text = Utf16(text);
    const QString function = QStringLiteral("%1/%2/PFMessageSend")
                                 .arg(QString::fromUtf16(incoming.contact.netClass))
                                 .arg(incoming.contact.netId);
    CPluginHost::CallService(Utf16(function), reinterpret_cast<zaqWParam>(&reply));
}

int32_t CAntiSpam::Check(const zaqMessage& message, const QString& key)
{
    // Non-chat messages, known or unlocked senders, and a disabled question return 0 without
    // touching the question times.
    if ((message.flags & zaqMessageChat) == 0 || !IsStranger(message, key) || IgnoreSettings::QuestionEnabled() == 0)
        return 0;
    const int64_t now = m_clock();
    ForgetOldQuestions(now);
    const QString text = FromUtf16(message.text);
    QString reply;
    if (text == IgnoreSettings::Answer()) {
        reply = IgnoreSettings::UnlockMessage();
        Unlock(key);
    } else if (m_questionTimes.contains(key)) {
        return 1;
    } else {
        reply = IgnoreSettings::Question();
    }
    // Stamped for both the question and the unlock reply, so either one starts a new quiet time.
    m_questionTimes[key] = now;
    SendReply(message, reply);
    return 1;
}
