#pragma once

#include "PanelryExport.h"

#include "Static.h"

// A static control painted as an etched line: vertical when it is higher than wide, else horizontal at half its
// height with its caption (aligned as the static style says) drawn on the button face over the line.
class PANELRY_EXPORT CUISeparator : public CStatic
{
public:
    CUISeparator();
    ~CUISeparator() override;

protected:
    void OnPaint() override;
};
