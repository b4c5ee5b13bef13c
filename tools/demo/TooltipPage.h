#pragma once

#include "DemoPages.h"
#include "OptionsDialog.h"
#include "UIToolTip.h"

#include "XImage.h"

#include <vector>

class QLabel;

// The demo page of the rich tool-tip: contacts whose tips show an avatar, the contact's state in a table and a link
// that writes to the page. With "--show-tip" the first contact's tip shows at once, as if the mouse rested on it.
class CTooltipDemoPage : public COptionsDialog
{
public:
    CTooltipDemoPage();
    ~CTooltipDemoPage() override;

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OptionsShow() override;

private:
    LRESULT OnLinkMessage(WPARAM wParam);
    void ShowFirstTip();

    CUIToolTip m_tip;
    std::vector<CxImage> m_avatars;
    QLabel* m_pLinkLabel = nullptr;
};

// Registers the page's template and makes the page, not yet created.
DemoPage MakeTooltipPage();
