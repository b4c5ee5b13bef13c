#pragma once

#include "Dialog.h"

class CComboBox;
class CContactCtrl;
class CTreeNode;

// The contact choice (168, "Wybierz kontakt...", modal): one contact of the contact list. "&OK" keeps the chosen
// item (null when none is chosen) and closes with OK; "&Anuluj" closes with Cancel.
class CWndContactSelect : public CDialog
{
public:
    static constexpr UINT IDD = 168;
    static constexpr UINT IDC_CONTACT = 1078;

    explicit CWndContactSelect(CContactCtrl* list, CWnd* parent = nullptr);
    ~CWndContactSelect() override;

    CComboBox* Contacts() const;
    CTreeNode* GetResult() const { return m_pResult; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    CContactCtrl* m_pList;
    CTreeNode* m_pResult = nullptr;
};
