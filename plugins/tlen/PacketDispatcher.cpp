#include "PacketDispatcher.h"

#include "JidParts.h"
#include "Avatars.h"
#include "PictureTransfer.h"
#include "TlenSession.h"

#include "PluginLog.h"
#include "PluginSettings.h"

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
    } else if (name == u"avatar") {
        OnAvatarElement(element);
    } else if (name == u"presence") {
        StartPresenceAvatar(element);
    } else if (name == u"message" && Attribute(element, u"type") == u"pic") {
        if (m_session.Env().pictures != nullptr)
            m_session.Env().pictures->OnPictureNotice(element);
    }
}

void CPacketDispatcher::OnAvatarElement(const CXmlElement& avatar)
{
    const CXmlElement token = avatar.GetChild(QStringLiteral("token"));
    if (token.valid == 0 || m_session.Env().avatars == nullptr)
        return;
    PluginLog(u"TLEN", QStringLiteral("Got avatar token"), 5);
    m_session.Env().avatars->SetAvatarToken(token.text);
}

// A presence whose `avatar` names a picture (`a`) starts its download, whatever the presence's type, unless the
// account fetches no avatars.
void CPacketDispatcher::StartPresenceAvatar(const CXmlElement& presence)
{
    const CXmlElement picture = presence.GetChild(QStringLiteral("avatar")).GetChild(QStringLiteral("a"));
    if (picture.valid == 0 || m_session.Env().avatars == nullptr || GetSettingInt(u"Tlen/Avatar/Enable", 1) == 0)
        return;
    m_session.Env().avatars->StartAvatarDownload(SplitJid(Attribute(presence, u"from")).bare,
                                                 Attribute(picture, u"md5"), Attribute(picture, u"type"));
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
