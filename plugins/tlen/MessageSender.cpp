/*
 * Sends the user's messages and typing notices on the session's stream, and handles the peer's
 * typing notices and the contact menu's rebuild. MessageSend first offers the outgoing record to
 * other plug-ins, then picks chat or normal delivery from the record's flags, and reports the
 * after phase only when the send succeeded. Both kinds of delivery need an open stream and a
 * finished login; ChatPieces cuts chat text, and each piece goes as its own packet.
 */
#include "MessageSender.h"

#include "JidParts.h"
#include "TlenSession.h"
#include "WireText.h"

#include "PluginHost.h"
#include "mortar/XmlEscape.h"
#include "zaq/zaqProtocol.h"

#include <string>

namespace {

constexpr char16_t kNetClass[] = u"TLEN";
constexpr uint32_t kChatSent = zaqMessageChat | zaqMessageSent;

QString Encoded(QString text)
{
    EncodeWireText(text);
    return text;
}

QString Text(const char16_t* text)
{
    return text != nullptr ? QString::fromUtf16(text) : QString();
}

} // namespace

zaqResult CMessageSender::MessageSend(const zaqMessage* message)
{
    if (message == nullptr || message->contact.contactId == nullptr)
        return 1;
    auto* contact = const_cast<zaqContactId*>(&message->contact);
    const auto data = reinterpret_cast<zaqLParam>(message);
    // A nonzero before phase is a veto and ends the send with 1 before any flag is checked.
    if (m_session.ReportEvent(zaqEventMessageOut, zaqPhaseBefore, data, contact) != 0)
        return 1;
    const QString contactId = QString::fromUtf16(message->contact.contactId);
    int32_t result = 1;
    // The chat and sent bits together pick chat delivery, and the sent bit alone picks normal
    // delivery. A record without the sent bit returns 1 and gets no after phase.
    if ((message->flags & kChatSent) == kChatSent)
        result = SendChatMessage(contactId, Text(message->text));
    else if ((message->flags & zaqMessageSent) != 0)
        result = SendNormalMessage(contactId, Text(message->text), Text(message->subject));
    else
        return 1;
    // The after phase follows only a 0 result, so a send refused for lack of login is never
    // reported as sent.
    if (result == 0)
        m_session.ReportEvent(zaqEventMessageOut, zaqPhaseAfter, data, contact);
    return result;
}

std::vector<QString> CMessageSender::ChatPieces(const QString& text)
{
    std::vector<QString> pieces;
    qsizetype start = 0;
    while (start < text.size()) {
        // For 3601 units the pieces are 1800, 1800 and 1 long; an empty text yields no pieces at
        // all.
        qsizetype length = std::min(kChatPieceLength, text.size() - start);
        // When a piece would end on a high surrogate whose low half follows, it ends one unit
        // earlier, and the pair starts the next piece. The final piece is never shortened.
        if (start + length < text.size() && text.at(start + length - 1).isHighSurrogate() &&
            text.at(start + length).isLowSurrogate())
            --length;
        pieces.push_back(text.mid(start, length));
        start += length;
    }
    return pieces;
}

int32_t CMessageSender::SendChatMessage(const QString& contactId, const QString& text)
{
    if (!m_session.streamOpen || !m_session.loggedIn)
        return 1;
    // The resource is the one OnMessage recorded from this contact's last message; with no entry,
    // or an empty one, the bare id alone is used.
    const auto resource = m_session.lastResources.find(contactId);
    const QString recipient = resource != m_session.lastResources.end() && !resource->second.isEmpty()
                                  ? contactId + u'/' + resource->second
                                  : contactId;
    // Each piece gets its own packet id. With no pieces nothing is sent, and 0 is still returned.
    for (const QString& piece : ChatPieces(text))
        m_session.Stream().SendText(lutCP(QStringLiteral("message"), QString(),
                                          {{QStringLiteral("to"), recipient},
                                           {QStringLiteral("id"), m_session.NextPacketId()},
                                           {QStringLiteral("type"), QStringLiteral("chat")}},
                                          lutCP(QStringLiteral("body"), Encoded(piece))));
    return 0;
}

int32_t CMessageSender::SendNormalMessage(const QString& contactId, const QString& text, const QString& subject)
{
    if (!m_session.streamOpen || !m_session.loggedIn)
        return 1;
    // A normal message goes whole, with body and subject in one packet, to the id without a
    // resource.
    m_session.Stream().SendText(
        lutCP(QStringLiteral("message"), QString(),
              {{QStringLiteral("to"), contactId}, {QStringLiteral("id"), m_session.NextPacketId()}},
              lutCP(QStringLiteral("body"), Encoded(text)) + lutCP(QStringLiteral("subject"), Encoded(subject))));
    return 0;
}

zaqResult CMessageSender::SendTypingNotice(const zaqContactId* contact, bool typing)
{
    // Unlike the message sends, this checks only that the roster has arrived, and it returns 0
    // whether or not anything was sent.
    if (contact == nullptr || contact->contactId == nullptr || !m_session.rosterReceived)
        return 0;
    m_session.Stream().SendText(lutCP(QStringLiteral("m"), QString(),
                                      {{QStringLiteral("to"), QString::fromUtf16(contact->contactId)},
                                       {QStringLiteral("tp"), typing ? QStringLiteral("t") : QStringLiteral("u")}}));
    m_session.ReportEvent(zaqEventOwnTypingSent, zaqPhaseAfter, 0, const_cast<zaqContactId*>(contact));
    return 0;
}

void CMessageSender::OnTypingNotice(const CXmlElement& notice)
{
    // A missing tp reads as a space, which starts with neither letter, so the notice is dropped.
    const QString kind = notice.GetAttribute(QStringLiteral("tp"), QStringLiteral(" "));
    if (!kind.startsWith(u't') && !kind.startsWith(u'u'))
        return;
    // Only the first letter counts: "t" means typing and "u" means stopped.
    const intptr_t typing = kind.startsWith(u't') ? 1 : 0;
    const std::u16string contactId =
        SplitJid(notice.GetAttribute(QStringLiteral("f"), QString())).bare.toLower().toStdU16String();
    zaqContactId contact{};
    contact.size = sizeof(zaqContactId);
    contact.contactId = contactId.c_str();
    contact.netClass = kNetClass;
    contact.netId = m_session.Env().netId;
    // The host is told first; then the same contact and state go to the hooks.
    CPluginHost::CallService(ZAQ_SERVICE_TYPING_NOTICE, reinterpret_cast<zaqWParam>(&contact), typing);
    m_session.ReportEvent(zaqEventPeerTyping, zaqPhaseAfter, typing, &contact);
}

void CMessageSender::OnContactMenuRebuild(const zaqMenuRebuild* rebuild, zaqStringListAddProc add) const
{
    if (rebuild == nullptr || rebuild->context == nullptr || add == nullptr)
        return;
    const zaqMenuContext& context = *rebuild->context;
    if (context.count < 1 || context.contacts == nullptr)
        return;
    const zaqContactId& first = context.contacts[0];
    // Only the first selected contact is checked against this account's class and net id; the
    // others are not checked.
    if (Text(first.netClass) != QStringView(kNetClass) || first.netId != m_session.Env().netId)
        return;
    // Archive is offered only for a single contact. The items below need a login, and Chat is left
    // out inside a chat window.
    if (context.count == 1)
        add(rebuild->list, u"ZAQ/Contact/Archive");
    add(rebuild->list, u"ZAQ/Contact/Message");
    add(rebuild->list, u"ZAQ/Contact/Edit");
    if (!m_session.loggedIn)
        return;
    if (Text(context.location) != u"ZAQ/Loc/ChatWND")
        add(rebuild->list, u"ZAQ/Contact/Chat");
    add(rebuild->list, u"ZAQ/Contact/Delete");
    add(rebuild->list, u"ZAQ/Contact/SendFile");
    add(rebuild->list, u"ZAQ/Contact/SendPicture");
}
