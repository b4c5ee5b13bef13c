#pragma once

#include "XmlElement.h"

#include <vector>

class CTlenSession;

// Hands each top-level element of the received stream to the handler that owns it, in list order: the server's
// stream start, the answer to the key exchange, the end of the stream, the answer to the login, the roster traffic,
// the avatar token, the avatars presences name and the picture server's notices. Other elements are dropped.
class CPacketDispatcher
{
public:
    explicit CPacketDispatcher(CTlenSession& session) : m_session(session) {}

    void DispatchPacket(const std::vector<CXmlElement>& elements);

private:
    void DispatchElement(const CXmlElement& element);
    void OnRosterPacket(const CXmlElement& iq);
    void OnAvatarElement(const CXmlElement& avatar);
    void StartPresenceAvatar(const CXmlElement& presence);

    CTlenSession& m_session;
};
