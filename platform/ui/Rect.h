/*
 * Wraps the POINT, SIZE and RECT structs in classes that add arithmetic, tests and conversion to
 * and from Qt's point and rectangle types. CRect stores edges, not a size: width is right minus
 * left. QRect's inclusive right and bottom are therefore turned into exclusive edges through left
 * plus width, and back through width and height. Several methods build on others: MoveToXY goes
 * through OffsetRect, DeflateRect through InflateRect, and SetRectEmpty and IntersectRect through
 * SetRect.
 */
#pragma once

#include "WinDef.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <algorithm>

// Points, sizes and rectangles in window coordinates. A rectangle excludes its right and bottom edges.

class CPoint : public POINT
{
public:
    constexpr CPoint() : POINT{0, 0} {}
    constexpr CPoint(int x0, int y0) : POINT{x0, y0} {}
    constexpr CPoint(const POINT& point) : POINT(point) {}
    explicit CPoint(const QPoint& point) : POINT{point.x(), point.y()} {}
    // A point packed into a message's lParam.
    explicit CPoint(LPARAM packed) : POINT{GET_X_LPARAM(packed), GET_Y_LPARAM(packed)} {}

    void Offset(int dx, int dy)
    {
        x += dx;
        y += dy;
    }
    QPoint ToQPoint() const { return QPoint(x, y); }
    bool operator==(const CPoint& other) const { return x == other.x && y == other.y; }
};

class CSize : public SIZE
{
public:
    constexpr CSize() : SIZE{0, 0} {}
    constexpr CSize(int width, int height) : SIZE{width, height} {}
    constexpr CSize(const SIZE& size) : SIZE(size) {}
    bool operator==(const CSize& other) const { return cx == other.cx && cy == other.cy; }
    bool operator!=(const CSize& other) const { return !(*this == other); }
};

class CRect : public RECT
{
public:
    constexpr CRect() : RECT{0, 0, 0, 0} {}
    constexpr CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    constexpr CRect(const RECT& rect) : RECT(rect) {}
    CRect(const POINT& topLeft, const SIZE& size) : RECT{topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy}
    {
    }
    static CRect FromQRect(const QRect& rect)
    {
        // Uses left plus width rather than QRect::right(), which is one less: QRect(2, 3, 10, 5)
        // gives CRect(2, 3, 12, 8).
        return CRect(rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height());
    }

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    CPoint TopLeft() const { return CPoint(left, top); }
    CPoint BottomRight() const { return CPoint(right, bottom); }
    // Integer division truncates, so the centre of left 0 and right 5 is x 2.
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
    // A rectangle with inverted edges counts as empty too, not only one of zero width or height.
    bool IsRectEmpty() const { return right <= left || bottom <= top; }
    // Unlike IsRectEmpty, this looks at the coordinates themselves: CRect(5, 5, 5, 5) is empty but
    // not null.
    bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    bool PtInRect(const POINT& point) const
    {
        // The right and bottom edges lie outside: in CRect(0, 0, 10, 10), the point (9, 9) is
        // inside and (10, 5) is not.
        return point.x >= left && point.x < right && point.y >= top && point.y < bottom;
    }

    void SetRect(int l, int t, int r, int b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    void SetRectEmpty() { SetRect(0, 0, 0, 0); }
    void OffsetRect(int dx, int dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    // Shifts by the distance from the current top-left, so the size stays: CRect(2, 3, 12,
    // 8).MoveToXY(0, 0) gives (0, 0, 10, 5).
    void MoveToXY(int x, int y) { OffsetRect(x - left, y - top); }
    // Moves each side outward by the amount, so the width grows by twice dx. Negative amounts
    // shrink it, which is how DeflateRect works.
    void InflateRect(int dx, int dy)
    {
        left -= dx;
        right += dx;
        top -= dy;
        bottom += dy;
    }
    void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
    void NormalizeRect()
    {
        if (left > right)
            std::swap(left, right);
        if (top > bottom)
            std::swap(top, bottom);
    }
    // The overlap of two rectangles; empty (all zero) when they do not overlap.
    bool IntersectRect(const RECT& a, const RECT& b)
    {
        // Takes the inner edges of both: a (0, 0, 10, 10) and b (5, 5, 20, 20) give (5, 5, 10,
        // 10). With b at (20, 20, 30, 30) the edges invert to (20, 20, 10, 10), which the
        // emptiness test catches.
        SetRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom));
        if (IsRectEmpty()) {
            SetRectEmpty();
            return false;
        }
        return true;
    }

    // QRect takes a width and a height, so the exclusive right edge comes back as QRect::right()
    // equal to right minus one.
    QRect ToQRect() const { return QRect(left, top, Width(), Height()); }
    bool operator==(const CRect& other) const
    {
        return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
    }
    bool operator!=(const CRect& other) const { return !(*this == other); }
};
