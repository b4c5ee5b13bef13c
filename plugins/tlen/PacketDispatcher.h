#pragma once

#include "XmlElement.h"

#include <vector>

class CTlenSession;

// Hands each top-level element of the received stream to the handler that owns it, in list order: messages (the
// network's adverts and the picture server's notices apart), alerts and typing notices, mail notices, presences (and
// the avatars they name), the server's stream start, the answer to the key exchange, the end of the stream, the
// answer to the login, the roster traffic and the avatar token. Other elements are dropped. What waits for the user
// (a file offer's question) comes once all the elements of the read are handed over, so that none of them waits.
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
    void OnAvatarElement(const CXmlElement& avatar);
    void StartPresenceAvatar(const CXmlElement& presence);
    void OnPictureNotice(const CXmlElement& message);

    CTlenSession& m_session;
};
