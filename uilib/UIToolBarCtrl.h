#pragma once

#include "PanelryExport.h"

#include "ToolBarCtrl.h"

// A toolbar that never erases its background, so that what its parent painted shows between its buttons.
class PANELRY_EXPORT CUIToolBarCtrl : public CToolBarCtrl
{
public:
    CUIToolBarCtrl();
    ~CUIToolBarCtrl() override;

protected:
    BOOL OnEraseBkgnd(CDC* dc) override;
};
