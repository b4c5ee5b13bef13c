#pragma once

#include "UIWin7Window.h"

class CDescriptionManager;
class CUILexEdit;
class CUIListBoxEx;

// The description editor (175, "Zarządzanie opisami"): the list of predefined descriptions and a text box to add,
// change and remove them. "&Zapisz" takes the list into the manager and closes with OK; "Z&amknij" closes without.
// The text box is the chat input control.
class CWndDescMan : public CUIWin7Window
{
public:
    static constexpr UINT IDD = 175;
    static constexpr UINT IDC_REPLACE = 4;
    static constexpr UINT IDC_REMOVE = 1002;
    static constexpr UINT IDC_ADD = 1003;
    static constexpr UINT IDC_EDITOR = 1035;
    static constexpr UINT IDC_LIST = 3120;

    CWndDescMan(CDescriptionManager* descriptions, CWnd* parent = nullptr);
    ~CWndDescMan() override;

    CUIListBoxEx* List() const;
    CUILexEdit* Editor() const;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT type, int cx, int cy) override;

private:
    void OnAdd();
    void OnReplace();
    void OnRemove();
    void OnSelect();

    CDescriptionManager* m_pDescriptions;
    CUILexEdit* m_pEditor = nullptr; // a child window once the dialog exists
};
