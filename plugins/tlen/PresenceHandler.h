#pragma once

#include "XmlElement.h"

class CTlenSession;
struct JidParts;

// The contacts' `presence` packets: status reports for the host's contact list (offered to the other plug-ins
// first), the hidden marker of a roster contact, and the answers to subscription requests as the account's
// "Tlen/AuthType" says. User-interface thread only.
class CPresenceHandler
{
public:
    explicit CPresenceHandler(CTlenSession& session) : m_session(session) {}

    void OnPresence(const CXmlElement& presence);

private:
    void ReportStatus(const CXmlElement& presence, const JidParts& from, const QString& word);
    void OnSubscribe(const JidParts& from);

    CTlenSession& m_session;
};
