#pragma once

#include "Dialog.h"

#include <QString>

// Asks for the user name and password a server (401) or a proxy (407) wants. OK sends the request again with them;
// Cancel gives up. The password box starts empty and hides what is typed; the password is never shown back.
class CDownloadLoginDlg : public CDialog
{
public:
    static constexpr UINT IDC_PROMPT = 1001;
    static constexpr UINT IDC_USER = 1002;
    static constexpr UINT IDC_PASSWORD = 1003;

    explicit CDownloadLoginDlg(CWnd* parent = nullptr);
    ~CDownloadLoginDlg() override;

    DWORD m_dwStatus = 401;
    QString m_strUser;
    QString m_strPassword;

    // Shows the dialog modally; true after OK, with the name and password given.
    static bool Ask(DWORD status, QString& user, QString& password);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
};
