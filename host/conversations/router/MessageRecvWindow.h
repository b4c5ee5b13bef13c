#pragma once

#include "ReceiveWindow.h"

#include <functional>
#include <memory>

class CWndMessageRecv;
class ISendWindowHost;

// The received-messages window as the router drives it: made on the desktop at the first message that needs it,
// shown without taking the focus. User-interface thread only.
class CMessageRecvWindow : public IReceiveWindow
{
public:
    // `host` answers the keeper of the send windows that a reply opens.
    explicit CMessageRecvWindow(std::function<ISendWindowHost*()> host);
    ~CMessageRecvWindow() override;

    bool HasWindow() const override;
    void CreateOnDesktop() override;
    bool IsVisible() const override;
    void ShowWithoutActivating() override;
    void AddMessage(const zaqMessage& message) override;

    CWndMessageRecv* Window() const { return m_pWindow.get(); }

private:
    std::function<ISendWindowHost*()> m_host;
    std::unique_ptr<CWndMessageRecv> m_pWindow;
};
