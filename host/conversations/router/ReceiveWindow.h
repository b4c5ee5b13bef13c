#pragma once

#include "zaq/zaqMessage.h"

// The single-message receive window as the message router drives it. User-interface thread only.
class IReceiveWindow
{
public:
    virtual ~IReceiveWindow() = default;

    virtual bool HasWindow() const = 0;
    // Makes the window as a top-level window that does not take the focus when it shows.
    virtual void CreateOnDesktop() = 0;
    virtual bool IsVisible() const = 0;
    virtual void ShowWithoutActivating() = 0;
    // Archives the message and queues it for showing.
    virtual void AddMessage(const zaqMessage& message) = 0;
};
