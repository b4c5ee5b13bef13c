#include "PacketDispatcher.h"

#include "JidParts.h"
#include "TlenSession.h"

namespace {

QString Attribute(const CXmlElement& element, const char16_t* name)
{
    return element.GetAttribute(QString::fromUtf16(name), QString());
}

} // namespace

void CPacketDispatcher::DispatchPacket(const std::vector<CXmlElement>& elements)
{
    for (const CXmlElement& element : elements)
        DispatchElement(element);
}

void CPacketDispatcher::DispatchElement(const CXmlElement& element)
{
    const QString& name = element.name;
    if (name == u"s:e") {
        m_session.Disconnect();
    } else if (name == u"cipher") {
        if (Attribute(element, u"type") == u"ok")
            m_session.OnKeyConfirmed();
        else
            m_session.OnEncryptionError();
    } else if (name == u"f") {
        if (m_session.Env().filePacket)
            m_session.Env().filePacket(element);
    } else if (name == u"s") {
        m_session.StartEncryption(element);
    } else if (name == u"iq") {
        if (!m_session.loggedIn)
            m_session.OnLoginAnswer(element);
        else
            OnRosterPacket(element);
    }
}

// A roster push from anyone but the server itself (an identifier with "@" other than the account's) is not the
// account's roster and is ignored.
void CPacketDispatcher::OnRosterPacket(const CXmlElement& iq)
{
    const QString from = Attribute(iq, u"from");
    if (from == u"c")
        return;
    if (!from.isEmpty() && SplitJid(from).hasUser && SplitJid(from).bare != m_session.AccountId())
        return;
    const CXmlElement query = iq.GetChildByNamespace(QStringLiteral("query"), QStringLiteral("jabber:iq:roster"));
    if (query.valid != 0)
        m_session.OnRosterItems(query);
}
