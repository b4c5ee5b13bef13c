#include "MessageRecvWindow.h"

#include "WndMessageRecv.h"

#include "Messages.h"

CMessageRecvWindow::CMessageRecvWindow(std::function<ISendWindowHost*()> host) : m_host(std::move(host)) {}

CMessageRecvWindow::~CMessageRecvWindow()
{
    if (m_pWindow != nullptr && m_pWindow->GetSafeHwnd() != nullptr)
        m_pWindow->DestroyWindow();
}

bool CMessageRecvWindow::HasWindow() const
{
    return m_pWindow != nullptr && m_pWindow->GetSafeHwnd() != nullptr;
}

void CMessageRecvWindow::CreateOnDesktop()
{
    m_pWindow = std::make_unique<CWndMessageRecv>(m_host ? m_host() : nullptr);
    m_pWindow->setAttribute(Qt::WA_ShowWithoutActivating);
    m_pWindow->Create(CWndMessageRecv::IDD);
}

bool CMessageRecvWindow::IsVisible() const
{
    return HasWindow() && m_pWindow->IsWindowVisible();
}

void CMessageRecvWindow::ShowWithoutActivating()
{
    if (HasWindow())
        m_pWindow->ShowWindow(SW_SHOW);
}

void CMessageRecvWindow::AddMessage(const zaqMessage& message)
{
    if (m_pWindow != nullptr)
        m_pWindow->AddMessage(&message);
}
