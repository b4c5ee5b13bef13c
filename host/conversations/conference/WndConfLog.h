#pragma once

#include "Dialog.h"
#include "WebBrowser.h"

#include "zaq/zaqConference.h"

// "Status" (dialog 162): the status page of a conference, a child of the window's tab control. It shows the lines
// sent to target 0 in the chat page's line format. Enter and Escape close nothing. User-interface thread only.
class CWndConfLog : public CDialog
{
public:
    static constexpr UINT IDD = 162;
    static constexpr UINT IDC_VIEW = 1043;

    CWndConfLog();
    ~CWndConfLog() override;

    void AddLine(const zaqConfMessage& line);

    CWebBrowser m_view;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnSize(UINT type, int cx, int cy) override;
};
