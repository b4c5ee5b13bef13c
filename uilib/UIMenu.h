#pragma once

#include "PanelryExport.h"

#include "Menu.h"

// A menu object from which the host builds its menus: it starts without a menu, destroys the menu attached to it
// when it goes, and draws no owner-drawn items of its own.
class PANELRY_EXPORT CUIMenu : public CMenu
{
public:
    CUIMenu();
    ~CUIMenu() override;

    void DrawItem(LPDRAWITEMSTRUCT drawItem) override;
    void MeasureItem(LPMEASUREITEMSTRUCT measureItem) override;
};
