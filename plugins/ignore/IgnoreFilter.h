#pragma once

#include "AntiSpam.h"
#include "IgnoreList.h"

#include "zaq/zaqMenu.h"
#include "zaq/zaqProtocol.h"

#include <QObject>
#include <QString>

// The blocked contacts and the filter of protocol events: a blocked sender's messages are vetoed before the host
// shows them, a stranger is asked the anti-spam question, and a message sent to a blocked contact is followed by a
// notice line in its conversation. The ignore key of a contact is "contact id/net class": a block holds for every
// account of that network, and keys compare with case.
class CIgnoreFilter
{
public:
    explicit CIgnoreFilter(CAntiSpam::Clock clock);

    // The key, or empty when the record or its strings are missing.
    static QString Key(const zaqContactId* contact);

    CIgnoreList& List() { return m_list; }
    CAntiSpam& AntiSpam() { return m_antiSpam; }

    bool IsIgnored(const zaqContactId* contact) const;
    // Both write the list at once when it changed.
    void AddIgnored(const QString& key);
    void RemoveIgnored(const QString& key);

    // "ZAQ/OnMenuRebuild": one of the two items for a single selected contact of any network but SMS.
    int32_t ShowBlockItems(const zaqMenuRebuild* rebuild) const;
    void BlockContacts(const zaqMenuContext* context);
    void UnblockContacts(const zaqMenuContext* context);

    // "ZAQ/OnProtocolEvent": 1 vetoes an incoming message in the phase before.
    int32_t FilterProtocolEvent(const zaqProtocolEvent* event, zaqLParam data);

    static const QString kBlockedNotice;

private:
    // The notice answers the line the user sends, but the protocol reports the send before the conversation shows
    // that line: the notice waits for the event loop, so that it lands below the line.
    void ShowLocalNoticeAfterSend(const zaqContactId& contact, const QString& text);
    static void ShowLocalNotice(const zaqContactId& contact, const QString& text);

    CIgnoreList m_list;
    CAntiSpam m_antiSpam;
    // Notices still waiting go with the filter (at unload).
    QObject m_waitingNotices;
};
