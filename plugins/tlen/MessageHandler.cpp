/*
 * Turns incoming message, alert, mail-notice and advert elements into host records, popups and log
 * lines, and sends the user's alert. Each handler builds its zaq structure on the stack, pointing
 * into local UTF-16 strings, and hands it over within the same call; the mail popup's address is
 * the one thing that outlives its handler. Messages get a before phase that other plug-ins may
 * veto and then an after phase; alerts get only the after phase.
 */
#include "MessageHandler.h"

#include "DelayStamp.h"
#include "JidParts.h"
#include "TlenConfig.h"
#include "TlenSession.h"
#include "WireText.h"

#include "PluginHost.h"
#include "PluginLog.h"
#include "PluginSettings.h"
#include "XmlParser.h"
#include "mortar/UrlCodec.h"
#include "mortar/XmlEscape.h"
#include "zaq/zaqContact.h"
#include "zaq/zaqImages.h"
#include "zaq/zaqMessage.h"
#include "zaq/zaqProtocol.h"

#include <QDesktopServices>
#include <QUrl>

#include <string>

namespace {

constexpr char16_t kTagTlen[] = u"TLEN";
constexpr char16_t kTagAdvert[] = u"ADRV";
constexpr char16_t kNetClass[] = u"TLEN";
constexpr int32_t kSoundAlert = 16;
constexpr uint32_t kAlertFlags = zaqMessageInfo | zaqMessageHtml | zaqMessageChat;

QString Attribute(const CXmlElement& element, const char* name)
{
    return element.GetAttribute(QString::fromLatin1(name), QString());
}

QString Decoded(QString text)
{
    DecodeWireText(text);
    return text;
}

QString PercentEncoded(const QString& text)
{
    return QString::fromLatin1(lutURLEncodeA(text.toUtf8()));
}

} // namespace

void CMessageHandler::OnMessage(const CXmlElement& message)
{
    const QString type = Attribute(message, "type");
    const CXmlElement body = message.GetChild(QStringLiteral("body"));
    // A message without a body carries nothing to show.
    if (body.valid == 0)
        return;
    // The record points into these strings, so they must stay alive until the last ReportEvent
    // below returns.
    const std::u16string text = Decoded(body.text).toStdU16String();
    const std::u16string subject = Decoded(message.GetChild(QStringLiteral("subject")).text).toStdU16String();
    const JidParts from = SplitJid(Attribute(message, "from"));
    // The resource is stored per bare id even for a message that is vetoed later. SendChatMessage
    // addresses chat replies to it, and an empty resource there means the bare id alone.
    m_session.lastResources[from.bare] = from.resource;
    const QString stamp =
        Attribute(message.GetChildByNamespace(QStringLiteral("x"), QStringLiteral("jabber:x:delay")), "stamp");

    // A stamp of any other length, or no stamp, keeps the local time with no warning. Only a stamp
    // of the right length that fails to parse is logged.
    int64_t time = m_session.Now();
    if (stamp.size() == kDelayStampLength) {
        if (const std::optional<int64_t> stamped = DelayStampTime(stamp))
            time = *stamped;
        else
            PluginLog(kTagTlen, QStringLiteral("WARNING: Message from %1 with a bad delay stamp").arg(from.bare), 0);
    }
    const std::u16string contactId = from.bare.toStdU16String();
    const std::u16string resourceName = from.resource.toStdU16String();
    zaqContactResource resource{};
    resource.size = sizeof(zaqContactResource);
    resource.name = resourceName.c_str();
    zaqMessage record{};
    record.size = sizeof(zaqMessage);
    record.contact.contactId = contactId.c_str();
    record.contact.netClass = kNetClass;
    record.contact.netId = m_session.Env().netId;
    record.contact.resource = &resource;
    record.subject = subject.c_str();
    record.text = text.c_str();
    // Only type "chat" marks the record as chat; any other type, or none, gives a normal received
    // message.
    record.flags = zaqMessageReceived | (type == u"chat" ? zaqMessageChat : 0);
    record.time = time;
    const auto data = reinterpret_cast<zaqLParam>(&record);
    // A nonzero answer to the before phase is a veto, and the after phase is then not reported.
    if (m_session.ReportEvent(zaqEventMessageIn, zaqPhaseBefore, data) != 0)
        return;
    m_session.ReportEvent(zaqEventMessageIn, zaqPhaseAfter, data);
}

void CMessageHandler::OnAlert(const CXmlElement& alert)
{
    // The sender comes from the short attribute "f", reduced to its lower-cased bare id.
    const std::u16string contactId = SplitJid(Attribute(alert, "f")).bare.toStdU16String();
    zaqContactId contact{};
    contact.size = sizeof(zaqContactId);
    contact.contactId = contactId.c_str();
    contact.netClass = kNetClass;
    contact.netId = m_session.Env().netId;
    RaiseSoundEvent(&contact);
    zaqMessage record{};
    record.size = sizeof(zaqMessage);
    record.contact = contact;
    record.time = m_session.Now();
    record.text = kAlertText;
    record.flags = kAlertFlags;
    // Only the after phase is reported, so plug-ins cannot veto an alert.
    m_session.ReportEvent(zaqEventMessageIn, zaqPhaseAfter, reinterpret_cast<zaqLParam>(&record));
}

void CMessageHandler::RaiseSoundEvent(zaqContactId* contact)
{
    const zaqHostTable* host = CPluginHost::Table();
    // Without a host table no sound plays, but the alert line is still reported.
    if (host == nullptr)
        return;
    zaqSoundEvent sound{sizeof(zaqSoundEvent), kSoundAlert, contact, 0};
    // Made for this one notice and taken back at once, so that alerts leave no event handles behind.
    const zaqEventHandle event = host->createEvent(ZAQ_EVENT_SOUND);
    host->notifyEvent(event, reinterpret_cast<zaqWParam>(&sound), 0);
    host->destroyEvent(event);
}

void CMessageHandler::OnMailNotice(const CXmlElement& notice)
{
    // A nonzero value of this setting suppresses the popup; an absent setting reads as 0, so the
    // popup shows.
    if (GetSettingInt(u"Tlen/Ev/Mail", 0) != 0)
        return;
    const std::u16string sender = (QStringLiteral("Od: ") + Decoded(Attribute(notice, "f"))).toStdU16String();
    const std::u16string subject = Decoded(Attribute(notice, "s")).toStdU16String();
    // Kept on the heap because the popup outlives this call; MailNoticeProc frees it on the close
    // event.
    auto* address =
        new QString(MailAddress(TlenConfig::Read().mailUrl, Attribute(notice, "id"), Attribute(notice, "fld")));
    zaqNotify popup{};
    popup.size = sizeof(zaqNotify);
    popup.text = subject.c_str();
    popup.title = sender.c_str();
    popup.image = u"Image/Mail";
    popup.imageKind = zaqNotifyImageStoreId;
    popup.onClick = &CMessageHandler::MailNoticeProc;
    popup.userData = address;
    // On a 0 result the address is freed here, and it is no longer left to MailNoticeProc.
    if (CPluginHost::CallService(ZAQ_SERVICE_SHOW_STANDARD_NOTIFY, reinterpret_cast<zaqWParam>(&popup)) == 0)
        delete address;
}

QString CMessageHandler::MailAddress(const QString& base, const QString& id, const QString& folder)
{
    // Id and folder are converted to UTF-8 before encoding; base is used as it stands.
    return base + QStringLiteral("/?cmd=display&id=") + PercentEncoded(id) + QStringLiteral("&fld=") +
           PercentEncoded(folder);
}

intptr_t CMessageHandler::MailNoticeProc(zaqNotifyEvent* event, intptr_t)
{
    if (event == nullptr || event->userData == nullptr)
        return 0;
    auto* address = static_cast<QString*>(event->userData);
    // Only the close event frees the address, so a click leaves it in place for the later close.
    if (event->event == zaqNotifyClosed) {
        delete address;
        return 0;
    }
    const QUrl url(*address);
    if (event->event == zaqNotifyClicked && (url.scheme() == u"http" || url.scheme() == u"https"))
        QDesktopServices::openUrl(url);
    return 0;
}

void CMessageHandler::OnAdvert(const CXmlElement& message)
{
    // The advert's body is URL-encoded XML. It is decoded and parsed, and the text of the first
    // element's "u" child is logged; text that parses to nothing logs nothing.
    const QString text = lutURLDecode(message.GetChild(QStringLiteral("body")).text);
    const std::vector<CXmlElement> elements = CXmlParser().ParseText(text, false);
    if (elements.empty())
        return;
    PluginLog(kTagAdvert,
              QStringLiteral("New adrv, URL: \r\n\t\t") + elements.front().GetChild(QStringLiteral("u")).text, 2);
}

zaqResult CMessageHandler::SendAlert(const zaqContactId* contact)
{
    // Before the roster arrives the alert is dropped, and the result is 0 either way, so the
    // caller cannot tell whether it was sent.
    if (contact == nullptr || contact->contactId == nullptr || !m_session.rosterReceived)
        return 0;
    // It goes out as an "m" element with tp "a", the same shape that DispatchElement passes to
    // OnAlert when a peer alerts the user.
    m_session.Stream().SendText(lutCP(
        QStringLiteral("m"), QString(),
        {{QStringLiteral("to"), QString::fromUtf16(contact->contactId)}, {QStringLiteral("tp"), QStringLiteral("a")}}));
    return 0;
}
