#pragma once

#include "DemoPages.h"

#include "UIWin7Window.h"

class QPushButton;

// The demo's navigation window: the option pages in the navigation list, the chosen page right of it, and OK and
// Cancel in the bottom strip.
class CDemoWindow : public CUIWin7Window
{
public:
    CDemoWindow();
    ~CDemoWindow() override;

    BOOL OnInitDialog() override;
    // Chooses a page as a click on its entry does.
    void ShowPage(const QString& key);

protected:
    void OnSize(UINT type, int cx, int cy) override;
    void OnOK() override;
    void OnCancel() override;

private:
    LRESULT OnSelectionNotice(LPARAM lParam);

    std::vector<DemoPage> m_pages;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
};
