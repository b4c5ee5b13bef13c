#include "WndConfLog.h"

#include "ConfView.h"

#include "sys/Module.h"

namespace {

constexpr int kInset = 4;

void RegisterTemplate()
{
    [[maybe_unused]] static const bool s_registered = [] {
        DialogTemplate page;
        page.size = QSize(560, 400);
        page.style = WS_CHILD;
        page.fontFace = QStringLiteral("Verdana");
        page.fontPoints = 8;
        RegisterDialogTemplate(ModuleFromAddress(reinterpret_cast<const void*>(&RegisterTemplate)), CWndConfLog::IDD,
                               page);
        return true;
    }();
}

} // namespace

CWndConfLog::CWndConfLog()
{
    RegisterTemplate();
}

CWndConfLog::~CWndConfLog() = default;

BOOL CWndConfLog::OnInitDialog()
{
    CDialog::OnInitDialog();
    CRect client;
    GetClientRect(&client);
    client.DeflateRect(kInset, kInset);
    m_view.Create(QString(), WS_CHILD | WS_VISIBLE, client, this, IDC_VIEW);
    StartConfView(m_view);
    return TRUE;
}

void CWndConfLog::AddLine(const zaqConfMessage& line)
{
    AppendConfLine(m_view, ConfLineHtml(line));
}

void CWndConfLog::OnOK() {}

void CWndConfLog::OnCancel() {}

void CWndConfLog::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    if (m_view.GetSafeHwnd() != nullptr)
        m_view.MoveWindow(kInset, kInset, cx - 2 * kInset, cy - 2 * kInset);
}
