#pragma once

#include "zaq/zaqContact.h"

class CWndMessageSend;

// What the single-message windows ask of the one who keeps them (the message router): a send window opened for a
// reply, and a send window that is gone.
class ISendWindowHost
{
public:
    virtual ~ISendWindowHost() = default;

    // A new send window addressed to `contact`, or to nobody for null, shown and kept.
    virtual void OpenSendWindow(const zaqContactId* contact) = 0;
    // The window has been destroyed; its object may be deleted now. Called from the event loop after the window's
    // own handlers have returned, never from inside them.
    virtual void RemoveSendWindow(CWndMessageSend* window) = 0;
};
