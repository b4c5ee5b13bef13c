#pragma once

#include "Dialog.h"

#include <QString>

// "Odbior plikow..." (dialog 154): where to save the files a peer offers. Shows the offer text and the proposed
// folder, which the user may edit or pick with the folder chooser (starting from the folder as proposed). The yes
// button takes the edited folder and ends with 6, "&Nie" ends with 7, "&Anuluj" and Escape with 2; only the yes
// button takes the edit's text. User-interface thread only.
class CWndFileFolder : public CDialog
{
public:
    static constexpr UINT IDD = 154;
    static constexpr UINT IDC_TEXT = 1021;
    static constexpr UINT IDC_FOLDER = 1056;
    static constexpr UINT IDC_BROWSE = 1044;
    static constexpr UINT IDC_YES = 6;
    static constexpr UINT IDC_NO = 7;
    static constexpr UINT IDC_CANCEL = 2;

    explicit CWndFileFolder(CWnd* parent = nullptr);
    ~CWndFileFolder() override;

    QString m_strFolder;
    QString m_strText;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;

private:
    void Browse();
};
