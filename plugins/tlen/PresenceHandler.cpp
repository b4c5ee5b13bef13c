/*
 * Turns a contact's presence packet either into a status report for the host or into an answer to
 * a subscription request. OnPresence takes the word from the show child, or else from the type
 * attribute. Subscription words are dropped except "subscribe", which OnSubscribe answers as the
 * Tlen/AuthType setting says. ReportStatus decodes the resource and status text, may mark a roster
 * entry hidden, and builds zaqPresence from std::u16string copies that outlive the calls. It
 * offers the report with a before-event and, unless that is vetoed, sets the contact's state and
 * sends the after-event.
 */
#include "PresenceHandler.h"

#include "JidParts.h"
#include "RosterStore.h"
#include "TlenSession.h"
#include "WireText.h"

#include "PluginHost.h"
#include "PluginSettings.h"
#include "zaq/zaqContactList.h"
#include "zaq/zaqProtocol.h"
#include "zaq/zaqTlen.h"

#include <string>

namespace {

constexpr char16_t kNetClass[] = u"TLEN";
constexpr int32_t kStatusUnavailable = 7;
constexpr int32_t kAuthAsk = 0;
constexpr int32_t kAuthRefuse = 1;
constexpr int32_t kAuthAccept = 2;

QString Attribute(const CXmlElement& element, const char* name)
{
    return element.GetAttribute(QString::fromLatin1(name), QString());
}

bool HasChild(const CXmlElement& element, const char* name)
{
    return element.GetChild(QString::fromLatin1(name)).valid != 0;
}

// The words that are no status report.
bool IsSubscriptionWord(const QString& word)
{
    for (const char16_t* other : {u"subscribe", u"subscribed", u"unsubscribe", u"unsubscribed", u"error", u"probe"})
        if (word == QStringView(other))
            return true;
    return false;
}

} // namespace

void CPresenceHandler::OnPresence(const CXmlElement& presence)
{
    const JidParts from = SplitJid(Attribute(presence, "from"));
    // A presence with neither show nor type gives an empty word, which is no subscription word and
    // so is reported as a status.
    const QString word =
        HasChild(presence, "show") ? presence.GetChild(QStringLiteral("show")).text : Attribute(presence, "type");
    if (!IsSubscriptionWord(word))
        ReportStatus(presence, from, word);
    else if (word == u"subscribe")
        OnSubscribe(from);
}

void CPresenceHandler::ReportStatus(const CXmlElement& presence, const JidParts& from, const QString& word)
{
    QString resource = from.resource;
    DecodeWireText(resource);
    QString description = presence.GetChild(QStringLiteral("status")).text;
    DecodeWireText(description);
    // A word under two characters, such as an empty one, falls back to the type attribute, which
    // may itself be empty.
    const int32_t status = CTlenSession::StatusFromWord(word.size() < 2 ? Attribute(presence, "type") : word);

    zaqTlenAvatarHash avatar{sizeof(zaqTlenAvatarHash), 0, nullptr};
    // front() needs at least one attribute, hence the check; without attributes neither the marker
    // nor the entry changes.
    if (!presence.attributes.empty()) {
        // Hidden only when the first attribute is "type" and the status maps to 7, unavailable.
        const bool hidden = presence.attributes.front().first == u"type" && status == kStatusUnavailable;
        avatar.hidden = hidden ? 1 : 0;
        // Find adds nothing, so a contact outside the roster changes no entry; a listed one gets
        // "true" or an empty string.
        if (RosterEntry* entry = m_session.Env().roster != nullptr ? m_session.Env().roster->Find(from.bare) : nullptr)
            entry->hidden = hidden ? QStringLiteral("true") : QString();
    }
    const CXmlElement announced = presence.GetChild(QStringLiteral("avatar")).GetChild(QStringLiteral("a"));
    const std::u16string md5 = Attribute(announced, "md5").toStdU16String();
    // The md5 pointer is set only when avatar/a exists, and points into the local md5 string,
    // which lives to the end of the method.
    if (announced.valid != 0)
        avatar.md5 = md5.c_str();

    const std::u16string resourceName = resource.toStdU16String();
    const std::u16string contactId = from.bare.toStdU16String();
    const std::u16string text = description.toStdU16String();
    zaqContactResource resourceRecord{};
    resourceRecord.size = sizeof(zaqContactResource);
    resourceRecord.name = resourceName.c_str();
    zaqContactId contact{};
    contact.size = sizeof(zaqContactId);
    contact.contactId = contactId.c_str();
    contact.netClass = kNetClass;
    contact.netId = m_session.Env().netId;
    contact.resource = &resourceRecord;
    zaqPresence report{};
    report.size = sizeof(zaqPresence);
    report.contact = &contact;
    report.status = status;
    report.description = text.c_str();
    report.time = m_session.Now();
    report.extra = &avatar;
    report.resource = &resourceRecord;
    const auto data = reinterpret_cast<zaqLParam>(&report);
    // A nonzero answer from the before-phase stops the report: the state is not set and no
    // after-event is sent.
    if (m_session.ReportEvent(zaqEventContactStatus, zaqPhaseBefore, data, &contact) != 0)
        return;
    CPluginHost::CallService(ZAQ_SERVICE_CTL_SET_CONTACT_STATE, reinterpret_cast<zaqWParam>(&report), 0);
    m_session.ReportEvent(zaqEventContactStatus, zaqPhaseAfter, data, &contact);
}

void CPresenceHandler::OnSubscribe(const JidParts& from)
{
    CRosterStore* roster = m_session.Env().roster;
    // Setting values other than the three known ones leave the request unanswered.
    switch (GetSettingInt(u"Tlen/AuthType", kAuthAsk)) {
    case kAuthAsk: {
        const std::u16string contactId = from.bare.toStdU16String();
        zaqContactId contact{};
        contact.size = sizeof(zaqContactId);
        contact.contactId = contactId.c_str();
        contact.netClass = kNetClass;
        contact.netId = m_session.Env().netId;
        CPluginHost::CallService(ZAQ_SERVICE_ASK_FOR_AUTH, reinterpret_cast<zaqWParam>(&contact));
        break;
    }
    case kAuthRefuse:
        // Without a roster store, refusing or accepting sends nothing.
        if (roster != nullptr)
            roster->SendPresenceTo(from.bare, QStringLiteral("unsubscribed"));
        break;
    case kAuthAccept:
        if (roster != nullptr)
            roster->SendPresenceTo(from.bare, QStringLiteral("subscribed"));
        break;
    default:
        break;
    }
}
