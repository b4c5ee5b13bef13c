/*
 * Solid and hollow brushes kept as colour records and turned into a QBrush on demand, plus a
 * process-wide cache of system-colour brushes.
 */
#include "Brush.h"

#include "Color.h"
#include "System.h"

#include <map>
#include <memory>

BOOL CBrush::CreateSolidBrush(COLORREF color)
{
    // A brush is made once: a second Create call returns FALSE and keeps the first.
    if (m_bCreated)
        return FALSE;
    m_color = color;
    m_bHollow = false;
    m_bCreated = true;
    return TRUE;
}

BOOL CBrush::CreateSysColorBrush(int index)
{
    return CreateSolidBrush(GetSysColor(index));
}

BOOL CBrush::CreateHollowBrush()
{
    if (m_bCreated)
        return FALSE;
    m_bHollow = true;
    m_bCreated = true;
    return TRUE;
}

QBrush CBrush::ToQBrush() const
{
    if (m_bHollow || !m_bCreated)
        return QBrush(Qt::NoBrush);
    return QBrush(QColorFromColorRef(m_color));
}

HBRUSH GetSysColorBrush(int index)
{
    // Keyed by colour, not index, so two system colours of equal value share one brush.
    static std::map<COLORREF, std::unique_ptr<CBrush>> brushes;
    const COLORREF color = GetSysColor(index);
    auto& brush = brushes[color];
    if (!brush)
        brush = std::make_unique<CBrush>(color);
    return brush.get();
}
