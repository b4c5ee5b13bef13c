#pragma once

#include "DemoButton.h"

#include "OptionsDialog.h"
#include "UIBanner.h"
#include "UISeparator.h"
#include "UIToolBarCtrl.h"

// The demo page of the owner-drawn buttons: a banner, plain, lit, menu, toggle and disabled buttons, a toolbar over
// the page's own background, and separators with captions.
class CDemoButtonsPage : public COptionsDialog
{
public:
    explicit CDemoButtonsPage(UINT templateId);
    ~CDemoButtonsPage() override;

    BOOL OnInitDialog() override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    CUIBanner m_banner;
    CUISeparator m_buttonsCaption;
    CDemoButton m_plain;
    CDemoButton m_lit;
    CDemoButton m_menu;
    CDemoButton m_toggle;
    CDemoButton m_disabled;
    CUISeparator m_toolbarCaption;
    CImageList m_toolImages;
    CUIToolBarCtrl m_toolbar;
    CUISeparator m_upright;
    CStatic m_status;
};
