#pragma once

#include "UIWin7Window.h"

class CComboBox;
class CProtocolManager;

// The protocol choice (144, "Wybór protokołu", modal): for which account a new contact is to be added. The result is
// the chosen account's list index, -1 after "&Anuluj" or when nothing was chosen.
class CWndProtoSelect : public CUIWin7Window
{
public:
    static constexpr UINT IDD = 144;
    static constexpr UINT IDC_PROTOCOL = 1014;

    explicit CWndProtoSelect(const CProtocolManager& protocols, CWnd* parent = nullptr);
    ~CWndProtoSelect() override;

    CComboBox* Protocols() const;
    int GetResult() const { return m_nResult; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    const CProtocolManager& m_protocols;
    int m_nResult = -1;
};
