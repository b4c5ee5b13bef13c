/*
 * Stores a GDI-style pen once and turns it into a QPen with flat caps and miter joins.
 */
#include "Pen.h"

#include "Color.h"

BOOL CPen::CreatePen(int style, int width, COLORREF color)
{
    // A second CreatePen fails and keeps the first values.
    if (m_bCreated)
        return FALSE;
    m_nStyle = style;
    // Widths below 1, such as 0 or -3, become 1.
    m_nWidth = width < 1 ? 1 : width;
    m_color = color;
    m_bCreated = true;
    return TRUE;
}

QPen CPen::ToQPen() const
{
    if (m_nStyle == PS_NULL)
        return QPen(Qt::NoPen);
    QPen pen(QColorFromColorRef(m_color));
    pen.setWidth(m_nWidth);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    if (m_nStyle == PS_DASH)
        pen.setStyle(Qt::DashLine);
    else if (m_nStyle == PS_DOT)
        pen.setStyle(Qt::DotLine);
    return pen;
}
