/*
 * Supplies the status page of a conference as a dialog. It registers its template once and fills
 * the client area, less a 4-pixel inset kept on every resize, with a browser view started by
 * StartConfView. AddLine appends each line as the HTML that ConfLineHtml builds, and Enter and
 * Escape do nothing.
 */
#include "WndConfLog.h"

#include "ConfView.h"

#include "sys/Module.h"

namespace {

constexpr int kInset = 4;

DialogTemplate Template()
{
    return {.size = QSize(560, 400), .style = WS_CHILD, .fontFace = QStringLiteral("Verdana"), .fontPoints = 8};
}

} // namespace

CWndConfLog::CWndConfLog()
{
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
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
