#pragma once

#include "ProfileInfo.h"

#include "Dialog.h"

// The new-profile dialog (dialog 132): the display name, whether the profile goes under the program folder, and the
// file-system option. The answers are read from the controls when OK is pressed; the name is not checked.
class CWndProfileAdd : public CDialog
{
public:
    static constexpr UINT IDD = 132;
    static constexpr UINT IDC_NAME = 1004;
    static constexpr UINT IDC_FILE_SYSTEM = 1005;
    static constexpr UINT IDC_GLOBAL = 1006;

    // Items of the file-system list.
    static constexpr int kNoOption = 0;
    static constexpr int kEncryption = 1;
    static constexpr int kCompression = 2;

    explicit CWndProfileAdd(CWnd* parent = nullptr);
    ~CWndProfileAdd() override;

    // The request for CProfileManager::CreateProfile the answers make.
    CProfileInfo MakeRequest() const;

    QString m_strName;
    int m_nFileSystem = kNoOption;
    BOOL m_bGlobal = FALSE;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dataExchange) override;
};
