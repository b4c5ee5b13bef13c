#pragma once

#include "XmlElement.h"

#include "zaq/zaqContact.h"
#include "zaq/zaqNotify.h"
#include "zaq/zaqTypes.h"

#include <QString>

class CTlenSession;

// What contacts and the network send the user: messages (offered to the other plug-ins before the host shows them),
// alerts (a sound cue and a line in an open conversation), new-mail notices (a popup that opens the letter in the
// web mail when clicked) and the network's advert messages (logged only); and the alert the user sends.
// User-interface thread only.
class CMessageHandler
{
public:
    explicit CMessageHandler(CTlenSession& session) : m_session(session) {}

    void OnMessage(const CXmlElement& message);
    void OnAlert(const CXmlElement& alert);
    void OnMailNotice(const CXmlElement& notice);
    void OnAdvert(const CXmlElement& message);
    // "PFAlertSend": wParam the contact's zaqContactId; 0 in every case.
    zaqResult SendAlert(const zaqContactId* contact);

    // The popup's procedure: a click opens its address (http and https only), the close frees it.
    static intptr_t MailNoticeProc(zaqNotifyEvent* event, intptr_t reserved);
    // The web mail's address of one letter: `base` (scheme and host) with the letter's id and folder percent-encoded.
    static QString MailAddress(const QString& base, const QString& id, const QString& folder);

    static constexpr char16_t kAlertText[] =
        u"<center>-!- Otrzymałeś właśnie powiadomienie dźwiękowe (alert). -!-</center>";

private:
    void RaiseSoundEvent(zaqContactId* contact);

    CTlenSession& m_session;
};
