#pragma once

#include "GdiObject.h"

#include <QBrush>

// A solid brush of a COLORREF colour, or the hollow brush that paints nothing.
class ZAQUI_EXPORT CBrush : public CGdiObject
{
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }

    BOOL CreateSolidBrush(COLORREF color);
    BOOL CreateSysColorBrush(int index);
    BOOL CreateHollowBrush();

    bool IsHollow() const { return m_bHollow; }
    COLORREF Color() const { return m_color; }
    QBrush ToQBrush() const;

private:
    bool m_bHollow = false;
    COLORREF m_color = 0;
};

using HBRUSH = CBrush*;

// A shared solid brush of a system colour, kept for the life of the process.
ZAQUI_EXPORT HBRUSH GetSysColorBrush(int index);
