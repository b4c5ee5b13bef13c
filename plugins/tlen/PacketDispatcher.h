#pragma once

#include "XmlElement.h"

#include <vector>

class CTlenSession;

// Hands each top-level element of the received stream to the handler that owns it, in list order: messages (the
// network's adverts apart), alerts and typing notices, mail notices, presences, the server's stream start, the
// answer to the key exchange, the end of the stream, the answer to the login and the roster traffic. Other elements
// are dropped.
class CPacketDispatcher
{
public:
    explicit CPacketDispatcher(CTlenSession& session) : m_session(session) {}

    void DispatchPacket(const std::vector<CXmlElement>& elements);

    // The identifier the network's advert messages come from.
    static QString AdvertSender();

private:
    void DispatchElement(const CXmlElement& element);
    void OnRosterPacket(const CXmlElement& iq);

    CTlenSession& m_session;
};
