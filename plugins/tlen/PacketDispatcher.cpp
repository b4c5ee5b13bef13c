/*
 * Routes each parsed element of a read, by its name and a few attributes, to the session's
 * handlers or to the plug-in environment's optional callbacks. Any callback or object the
 * environment leaves unset is skipped. Elements are handled one at a time in list order, and
 * session state such as loggedIn is read again for each element, so a change made by one element
 * applies to the ones after it in the same read.
 */
#include "PacketDispatcher.h"

#include "Avatars.h"
#include "JidParts.h"
#include "MessageHandler.h"
#include "MessageSender.h"
#include "PictureTransfer.h"
#include "PresenceHandler.h"
#include "TlenSession.h"

#include "PluginLog.h"
#include "PluginSettings.h"
#include "zaq/zaqTlen.h"

namespace {

QString Attribute(const CXmlElement& element, const char16_t* name)
{
    return element.GetAttribute(QString::fromUtf16(name), QString());
}

} // namespace

QString CPacketDispatcher::AdvertSender()
{
    return QStringLiteral("reklama@") + QString::fromUtf16(ZAQ_TLEN_DOMAIN);
}

void CPacketDispatcher::DispatchPacket(const std::vector<CXmlElement>& elements)
{
    for (const CXmlElement& element : elements)
        DispatchElement(element);
    // This is called once per read, after every element, even when the list is empty.
    if (m_session.Env().readDispatched)
        m_session.Env().readDispatched();
}

void CPacketDispatcher::DispatchElement(const CXmlElement& element)
{
    const QString& name = element.name;
    if (name == u"message") {
        // The advert sender is checked before the type, so an advert of type "pic" still counts as
        // an advert.
        if (Attribute(element, u"from") == AdvertSender())
            m_session.Messages().OnAdvert(element);
        else if (Attribute(element, u"type") == u"pic")
            OnPictureNotice(element);
        else
            m_session.Messages().OnMessage(element);
    } else if (name == u"m") {
        const QString kind = Attribute(element, u"tp");
        // A tp of "a" is an alert, and "p" or an absent tp is dropped here. Any other value goes
        // to OnTypingNotice, which keeps only values starting with t or u.
        if (kind == u"a")
            m_session.Messages().OnAlert(element);
        else if (!kind.isEmpty() && kind != u"p")
            m_session.Sender().OnTypingNotice(element);
    } else if (name == u"n") {
        m_session.Messages().OnMailNotice(element);
    } else if (name == u"presence") {
        // The avatar download starts before the presence handler sees the element.
        StartPresenceAvatar(element);
        m_session.Presence().OnPresence(element);
    } else if (name == u"s:e") {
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
        // loggedIn decides what an iq means: before the login each one is taken as the login's
        // answer, and after it as roster traffic.
        if (!m_session.loggedIn)
            m_session.OnLoginAnswer(element);
        else
            OnRosterPacket(element);
    } else if (name == u"avatar") {
        OnAvatarElement(element);
    }
}

void CPacketDispatcher::OnPictureNotice(const CXmlElement& message)
{
    if (m_session.Env().pictures != nullptr)
        m_session.Env().pictures->OnPictureNotice(message);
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
    // The setting defaults to enabled; only an explicit 0 turns downloads off.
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
    // A from of "c" is dropped outright, while an empty from, or one without "@", passes as the
    // server's own.
    if (from == u"c")
        return;
    if (!from.isEmpty() && SplitJid(from).hasUser && SplitJid(from).bare != m_session.AccountId())
        return;
    const CXmlElement query = iq.GetChildByNamespace(QStringLiteral("query"), QStringLiteral("jabber:iq:roster"));
    // An iq without a roster query is dropped.
    if (query.valid != 0)
        m_session.OnRosterItems(query);
}
