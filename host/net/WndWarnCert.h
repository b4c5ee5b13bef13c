#pragma once

#include "Dialog.h"

#include <QString>

// The question about a server certificate that could not be verified (dialog 138): the details in a read-only text
// box and three buttons, each ending the dialog with its own id. "&Odrzuć" is the default button, and Enter, Escape
// and the close box reject too, so only a click accepts.
class CWndWarnCert : public CDialog
{
public:
    static constexpr UINT IDD = 138;
    static constexpr UINT IDC_ACCEPT = 1;
    static constexpr UINT IDC_REJECT = 2;
    static constexpr UINT IDC_THIS_SESSION = 1020;
    static constexpr UINT IDC_DETAILS = 1021;

    explicit CWndWarnCert(CWnd* parent = nullptr);
    ~CWndWarnCert() override;

    QString m_strPrompt;

    // Shows the question modally and answers the button that ended it.
    static int Ask(const QString& prompt);

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
