/*
 * A device context over Qt painting. Each CDC holds a DCData that names its surface (a memory DC's
 * selected bitmap, a caller's image, a widget's paint-event painter, or nothing when used only for
 * measuring) and a DCState of colours, selected objects, origins, clip and current position. Every
 * drawing call goes through Painter(), which fetches the surface's QPainter and applies the
 * translation and clip of the current state again, so state changes between calls need no painter
 * bookkeeping. Blits read the source DC's pixels through Read as premultiplied images and draw
 * them with a composition mode matching the raster operation. SaveDC and RestoreDC push and pop
 * whole DCState copies.
 */
#include "DC.h"

#include "Color.h"
#include "System.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace {

// Return values of the clip calls: 1 when the clip is empty, 2 otherwise.
constexpr int kNullRegion = 1;
constexpr int kSimpleRegion = 2;
// Every read of pixels is converted to this format, premultiplied like CBitmap's pixels.
constexpr QImage::Format kPixelFormat = QImage::Format_ARGB32_Premultiplied;

// Everything SaveDC copies and RestoreDC puts back. Null object pointers stand for the stock font,
// black pen and white brush that the GetCurrent calls fall back to.
struct DCState
{
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    // Under COLORONCOLOR, blits scale without smoothing; only HALFTONE smooths them.
    int stretchMode = COLORONCOLOR;
    CFont* font = nullptr;
    CPen* pen = nullptr;
    CBrush* brush = nullptr;
    // Logical point windowOrg shows at device point viewportOrg; Offset() is their difference.
    QPoint windowOrg;
    QPoint viewportOrg;
    std::optional<QRegion> clip; // device coordinates; none means the whole surface
    // Start of the next LineTo, in logical coordinates.
    QPoint currentPos;
};

QColor ColorOf(COLORREF color)
{
    return QColorFromColorRef(color);
}

} // namespace

// The data behind an HDC; a CDC deletes it only when that CDC made it.
struct DCData
{
    // Memory draws on the selected CBitmap, Image on a caller's QImage, Window through the painter
    // of a paint event, and Info on nothing (measuring only).
    enum class Surface
    {
        Memory,
        Image,
        Window,
        Info
    };

    explicit DCData(Surface kind) : surface(kind) {}

    // Window and Info DCs have no image, so they give nullptr.
    QImage* Target()
    {
        if (surface == Surface::Memory)
            return bitmap != nullptr ? &bitmap->Image() : nullptr;
        return surface == Surface::Image ? image : nullptr;
    }

    // A Window DC borrows the paint event's painter while it is active. Memory and Image DCs open
    // their own painter on first use and keep it until another bitmap is selected. Null means
    // there is nothing to paint on, and every drawing call then does nothing.
    QPainter* RawPainter()
    {
        if (surface == Surface::Window)
            return windowPainter != nullptr && windowPainter->isActive() ? windowPainter : nullptr;
        if (!painter) {
            QImage* target = Target();
            if (target == nullptr || target->isNull())
                return nullptr;
            painter = std::make_unique<QPainter>(target);
        }
        return painter.get();
    }

    // Device-space extent of the surface; for Window and Info DCs it is the widget's rectangle, or
    // empty without a widget.
    QRect Bounds() const
    {
        if (surface == Surface::Memory)
            return bitmap != nullptr ? bitmap->Image().rect() : QRect();
        if (surface == Surface::Image)
            return image != nullptr ? image->rect() : QRect();
        return widget != nullptr ? widget->rect() : QRect();
    }

    // Added to a logical point to give its device point. Example: window origin (5,5) with
    // viewport origin (0,0) gives (-5,-5), so logical (5,5) lands on device (0,0).
    QPoint Offset() const { return state.viewportOrg - state.windowOrg; }

    // The pixels of a device rectangle as the surface shows them.
    QImage Read(const QRect& rect)
    {
        if (surface == Surface::Memory || surface == Surface::Image) {
            const QImage* target = Target();
            if (target == nullptr)
                return QImage();
            // The whole surface is shared rather than copied (the usual case: an off-screen buffer put on the screen).
            const QImage pixels = rect == target->rect() ? *target : target->copy(rect);
            return pixels.convertToFormat(kPixelFormat);
        }
        return ReadWindow(rect);
    }

    // A window's painter draws into its real device (the window's backing store, or the pixmap of a grab) through
    // a redirection; the same mapping finds what that device holds under the window.
    QImage ReadWindow(const QRect& rect)
    {
        QImage result(rect.size(), kPixelFormat);
        // The window's background colour answers for any part that cannot be read, such as a
        // device that is neither an image nor a pixmap.
        result.fill(widget != nullptr ? widget->palette().color(QPalette::Window) : QColor(Qt::white));
        QPainter* active = RawPainter();
        if (active == nullptr || active->paintEngine() == nullptr)
            return result;
        QPaintDevice* device = active->paintEngine()->paintDevice();
        // Undoes the translation that Painter put in the world transform, then applies the
        // painter's full device mapping, taking widget coordinates to the pixels of the redirected
        // device.
        const QTransform toDevice = active->worldTransform().inverted() * active->deviceTransform();
        const QRect source = toDevice.mapRect(QRectF(rect)).toAlignedRect();
        QImage part;
        if (device->devType() == QInternal::Image)
            part = static_cast<QImage*>(device)->copy(source);
        else if (device->devType() == QInternal::Pixmap)
            part = static_cast<QPixmap*>(device)->copy(source).toImage();
        if (part.isNull())
            return result;
        // A device with more pixels than the window gives a larger part, which is scaled back to
        // the rectangle's size.
        if (part.size() != rect.size())
            part = part.scaled(rect.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return part.convertToFormat(kPixelFormat);
    }

    Surface surface;
    CBitmap* bitmap = nullptr;
    // The 1x1 bitmap a memory DC starts with; SelectObject hands it back as the previous bitmap.
    CBitmap stockBitmap;
    // Not owned; it must outlive the DC.
    QImage* image = nullptr;
    QWidget* widget = nullptr;
    // Owned by the paint event, not by the DC.
    QPainter* windowPainter = nullptr;
    // The owned painter of a Memory or Image DC. It is tied to one image, so it is dropped when
    // the bitmap changes.
    std::unique_ptr<QPainter> painter;
    DCState state;
    // The SaveDC stack; level n is saved[n - 1].
    std::vector<DCState> saved;
};

CDC::CDC() = default;

CDC::~CDC()
{
    // Handles taken with Attach belong to someone else and are left alone.
    if (m_bOwnsDC)
        delete m_hDC;
}

BOOL CDC::CreateCompatibleDC(CDC*)
{
    if (m_hDC != nullptr)
        return FALSE;
    m_hDC = new DCData(DCData::Surface::Memory);
    // A memory DC has a drawable surface from the start, before any bitmap is selected.
    m_hDC->stockBitmap.CreateCompatibleBitmap(nullptr, 1, 1);
    m_hDC->bitmap = &m_hDC->stockBitmap;
    m_hAttribDC = m_hDC;
    m_bOwnsDC = true;
    return TRUE;
}

BOOL CDC::CreateImageDC(QImage* image)
{
    // Refuses a null or empty image, since no painter could open it.
    if (m_hDC != nullptr || image == nullptr || image->isNull())
        return FALSE;
    m_hDC = new DCData(DCData::Surface::Image);
    m_hDC->image = image;
    m_hAttribDC = m_hDC;
    m_bOwnsDC = true;
    return TRUE;
}

BOOL CDC::CreateInfoDC(QWidget* window)
{
    if (m_hDC != nullptr)
        return FALSE;
    m_hDC = new DCData(DCData::Surface::Info);
    m_hDC->widget = window;
    m_hAttribDC = m_hDC;
    m_bOwnsDC = true;
    return TRUE;
}

void CDC::AttachWindowPaint(QWidget* window, QPainter* painter, const QRect& updateRect)
{
    // Any earlier surface is dropped first, so one CDC can be reused for each paint.
    DeleteDC();
    m_hDC = new DCData(DCData::Surface::Window);
    m_hDC->widget = window;
    m_hDC->windowPainter = painter;
    // Starts clipped to the update rectangle in device coordinates, so painting stays inside what
    // Qt is repainting.
    m_hDC->state.clip = QRegion(updateRect);
    m_hAttribDC = m_hDC;
    m_bOwnsDC = true;
}

BOOL CDC::DeleteDC()
{
    if (m_hDC == nullptr)
        return FALSE;
    if (m_bOwnsDC)
        delete m_hDC;
    m_hDC = m_hAttribDC = nullptr;
    m_bOwnsDC = false;
    return TRUE;
}

BOOL CDC::Attach(HDC dc)
{
    if (m_hDC != nullptr || dc == nullptr)
        return FALSE;
    // Shares the DC without owning it: deleting or detaching this CDC leaves the DC to its owner.
    m_hDC = m_hAttribDC = dc;
    m_bOwnsDC = false;
    return TRUE;
}

HDC CDC::Detach()
{
    HDC dc = m_hDC;
    m_hDC = m_hAttribDC = nullptr;
    m_bOwnsDC = false;
    return dc;
}

int CDC::SaveDC()
{
    if (m_hDC == nullptr)
        return 0;
    // Returns the new depth, 1 for the first save; 0 means there is no DC.
    m_hDC->saved.push_back(m_hDC->state);
    return static_cast<int>(m_hDC->saved.size());
}

BOOL CDC::RestoreDC(int savedDC)
{
    if (m_hDC == nullptr)
        return FALSE;
    const int count = static_cast<int>(m_hDC->saved.size());
    // Positive levels count from the bottom, negative ones from the top. With three saves, -1
    // gives index 2 and 1 gives index 0; either way the restored state and every later one leave
    // the stack.
    const int index = savedDC < 0 ? count + savedDC : savedDC - 1;
    if (index < 0 || index >= count)
        return FALSE;
    m_hDC->state = m_hDC->saved[index];
    m_hDC->saved.resize(index);
    return TRUE;
}

CFont* CDC::SelectObject(CFont* font)
{
    if (m_hDC == nullptr || font == nullptr)
        return nullptr;
    // The previous object is the effective one, so a DC that never had a font selected returns the
    // stock font; selecting that back gives the same result.
    CFont* previous = GetCurrentFont();
    m_hDC->state.font = font;
    return previous;
}

CPen* CDC::SelectObject(CPen* pen)
{
    if (m_hDC == nullptr || pen == nullptr)
        return nullptr;
    CPen* previous = GetCurrentPen();
    m_hDC->state.pen = pen;
    return previous;
}

CBrush* CDC::SelectObject(CBrush* brush)
{
    if (m_hDC == nullptr || brush == nullptr)
        return nullptr;
    CBrush* previous = GetCurrentBrush();
    m_hDC->state.brush = brush;
    return previous;
}

CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    // Only a memory DC takes a bitmap, and only one that has been created.
    if (m_hDC == nullptr || bitmap == nullptr || m_hDC->surface != DCData::Surface::Memory ||
        bitmap->GetSafeHandle() == nullptr)
        return nullptr;
    CBitmap* previous = m_hDC->bitmap;
    // The old painter is tied to the old image; RawPainter opens a new one at the next draw.
    m_hDC->painter.reset();
    m_hDC->bitmap = bitmap;
    return previous;
}

CGdiObject* CDC::SelectStockObject(int object)
{
    CGdiObject* stock = GetStockObject(object);
    // The stock object's class decides which slot it fills; any other kind selects nothing.
    if (auto* brush = dynamic_cast<CBrush*>(stock))
        return SelectObject(brush);
    if (auto* pen = dynamic_cast<CPen*>(stock))
        return SelectObject(pen);
    if (auto* font = dynamic_cast<CFont*>(stock))
        return SelectObject(font);
    return nullptr;
}

CFont* CDC::GetCurrentFont() const
{
    if (m_hDC == nullptr)
        return nullptr;
    return m_hDC->state.font != nullptr ? m_hDC->state.font : static_cast<CFont*>(GetStockObject(SYSTEM_FONT));
}

CPen* CDC::GetCurrentPen() const
{
    if (m_hDC == nullptr)
        return nullptr;
    return m_hDC->state.pen != nullptr ? m_hDC->state.pen : static_cast<CPen*>(GetStockObject(BLACK_PEN));
}

CBrush* CDC::GetCurrentBrush() const
{
    if (m_hDC == nullptr)
        return nullptr;
    return m_hDC->state.brush != nullptr ? m_hDC->state.brush : static_cast<CBrush*>(GetStockObject(WHITE_BRUSH));
}

CBitmap* CDC::GetCurrentBitmap() const
{
    return m_hDC != nullptr ? m_hDC->bitmap : nullptr;
}

COLORREF CDC::SetTextColor(COLORREF color)
{
    if (m_hDC == nullptr)
        return 0;
    return std::exchange(m_hDC->state.textColor, color);
}

COLORREF CDC::GetTextColor() const
{
    return m_hDC != nullptr ? m_hDC->state.textColor : 0;
}

COLORREF CDC::SetBkColor(COLORREF color)
{
    if (m_hDC == nullptr)
        return 0;
    return std::exchange(m_hDC->state.bkColor, color);
}

COLORREF CDC::GetBkColor() const
{
    return m_hDC != nullptr ? m_hDC->state.bkColor : 0;
}

int CDC::SetBkMode(int mode)
{
    // Any mode other than TRANSPARENT or OPAQUE is refused with 0, and the mode stays unchanged.
    if (m_hDC == nullptr || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    return std::exchange(m_hDC->state.bkMode, mode);
}

int CDC::GetBkMode() const
{
    return m_hDC != nullptr ? m_hDC->state.bkMode : 0;
}

int CDC::SetStretchBltMode(int mode)
{
    if (m_hDC == nullptr)
        return 0;
    // Any value is stored; StretchBlt checks only for HALFTONE.
    return std::exchange(m_hDC->state.stretchMode, mode);
}

int CDC::SetMapMode(int mode)
{
    // Only MM_TEXT exists: one logical unit is one pixel, and only the origins move coordinates.
    return m_hDC != nullptr && mode == MM_TEXT ? MM_TEXT : 0;
}

int CDC::GetMapMode() const
{
    return m_hDC != nullptr ? MM_TEXT : 0;
}

CPoint CDC::SetWindowOrg(int x, int y)
{
    if (m_hDC == nullptr)
        return {};
    const CPoint previous(m_hDC->state.windowOrg);
    m_hDC->state.windowOrg = QPoint(x, y);
    return previous;
}

CPoint CDC::GetWindowOrg() const
{
    return m_hDC != nullptr ? CPoint(m_hDC->state.windowOrg) : CPoint();
}

CPoint CDC::SetViewportOrg(int x, int y)
{
    if (m_hDC == nullptr)
        return {};
    const CPoint previous(m_hDC->state.viewportOrg);
    m_hDC->state.viewportOrg = QPoint(x, y);
    return previous;
}

CPoint CDC::GetViewportOrg() const
{
    return m_hDC != nullptr ? CPoint(m_hDC->state.viewportOrg) : CPoint();
}

void CDC::LPtoDP(LPRECT rect) const
{
    // Example: an offset of (10,20) turns logical rectangle (0,0,5,5) into device (10,20,15,25);
    // DPtoLP does the reverse.
    if (m_hDC != nullptr)
        static_cast<CRect*>(rect)->OffsetRect(m_hDC->Offset().x(), m_hDC->Offset().y());
}

void CDC::DPtoLP(LPRECT rect) const
{
    if (m_hDC != nullptr)
        static_cast<CRect*>(rect)->OffsetRect(-m_hDC->Offset().x(), -m_hDC->Offset().y());
}

void CDC::LPtoDP(POINT* point) const
{
    if (m_hDC != nullptr)
        static_cast<CPoint*>(point)->Offset(m_hDC->Offset().x(), m_hDC->Offset().y());
}

void CDC::DPtoLP(POINT* point) const
{
    if (m_hDC != nullptr)
        static_cast<CPoint*>(point)->Offset(-m_hDC->Offset().x(), -m_hDC->Offset().y());
}

int CDC::GetClipBox(LPRECT rect) const
{
    if (m_hDC == nullptr || rect == nullptr)
        return 0;
    QRect box = m_hDC->Bounds();
    // Without a clip the whole surface is the box; with one, the box is the clip's bounding
    // rectangle cut to the surface.
    if (m_hDC->state.clip)
        box = m_hDC->state.clip->boundingRect().intersected(box);
    CRect logical = CRect::FromQRect(box);
    DPtoLP(&logical);
    *rect = logical;
    return box.isEmpty() ? kNullRegion : kSimpleRegion;
}

int CDC::ExcludeClipRect(int x1, int y1, int x2, int y2)
{
    if (m_hDC == nullptr)
        return 0;
    // With no clip yet, the whole surface is the starting region.
    const QRegion current = m_hDC->state.clip.value_or(QRegion(m_hDC->Bounds()));
    // The logical rectangle is moved into device space, where the clip is kept.
    m_hDC->state.clip = current.subtracted(QRect(QPoint(x1, y1) + m_hDC->Offset(), QSize(x2 - x1, y2 - y1)));
    return m_hDC->state.clip->isEmpty() ? kNullRegion : kSimpleRegion;
}

int CDC::IntersectClipRect(int x1, int y1, int x2, int y2)
{
    if (m_hDC == nullptr)
        return 0;
    const QRegion current = m_hDC->state.clip.value_or(QRegion(m_hDC->Bounds()));
    m_hDC->state.clip = current.intersected(QRect(QPoint(x1, y1) + m_hDC->Offset(), QSize(x2 - x1, y2 - y1)));
    return m_hDC->state.clip->isEmpty() ? kNullRegion : kSimpleRegion;
}

int CDC::SelectClipRgn(std::nullptr_t)
{
    if (m_hDC == nullptr)
        return 0;
    // Back to no clip, so drawing covers the whole surface.
    m_hDC->state.clip.reset();
    return kSimpleRegion;
}

int CDC::GetDeviceCaps(int index) const
{
    if (m_hDC == nullptr)
        return 0;
    const QWidget* widget = m_hDC->widget;
    switch (index) {
    case LOGPIXELSX:
        // Memory and Image DCs have no widget and report kDefaultDpi.
        return widget != nullptr ? widget->logicalDpiX() : kDefaultDpi;
    case LOGPIXELSY:
        return widget != nullptr ? widget->logicalDpiY() : kDefaultDpi;
    case HORZRES:
        return m_hDC->Bounds().width();
    case VERTRES:
        return m_hDC->Bounds().height();
    case BITSPIXEL:
        // Always 32, whatever the surface.
        return 32;
    default:
        return 0;
    }
}

QPainter* CDC::Painter()
{
    if (m_hDC == nullptr)
        return nullptr;
    // Null when there is nothing to draw on; callers then do nothing.
    QPainter* painter = m_hDC->RawPainter();
    if (painter == nullptr)
        return nullptr;
    const QPoint offset = m_hDC->Offset();
    // The painter outlives each call and each state, so the origin and clip are applied again from
    // the current state every time.
    painter->setWorldTransform(QTransform::fromTranslate(offset.x(), offset.y()));
    // The clip is stored in device space, but QPainter takes a clip through the world transform,
    // so it is moved back by the offset.
    if (m_hDC->state.clip)
        painter->setClipRegion(m_hDC->state.clip->translated(-offset));
    else
        painter->setClipping(false);
    // Clears whatever the previous call left: plain source-over, full opacity, no antialiasing, no
    // pen and no brush. Each caller sets what it uses.
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->setOpacity(1.0);
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::NoBrush);
    return painter;
}

QImage CDC::ReadPixels(const CRect& rect) const
{
    if (m_hDC == nullptr || rect.IsRectEmpty())
        return {};
    // The logical rectangle reaches device space through this DC's own origins, so a blit source's
    // origins apply to its reads.
    return m_hDC->Read(rect.ToQRect().translated(m_hDC->Offset()));
}

QFont CDC::CurrentQFont() const
{
    const CFont* font = GetCurrentFont();
    return font != nullptr ? font->ToQFont() : QFont();
}

void CDC::FillSolidRect(const RECT* rect, COLORREF color)
{
    // The background colour stays set to the fill colour, so later opaque text uses it.
    SetBkColor(color);
    CRect area(*rect);
    // Normalised so negative widths or heights fill too; Draw3dRect relies on this.
    area.NormalizeRect();
    if (QPainter* painter = Painter())
        painter->fillRect(area.ToQRect(), ColorOf(color));
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color)
{
    const CRect rect(x, y, x + cx, y + cy);
    FillSolidRect(&rect, color);
}

void CDC::FillRect(const RECT* rect, CBrush* brush)
{
    // A null, uncreated or hollow brush paints nothing.
    if (brush == nullptr || brush->GetSafeHandle() == nullptr || brush->IsHollow())
        return;
    if (QPainter* painter = Painter())
        painter->fillRect(CRect(*rect).ToQRect(), ColorOf(brush->Color()));
}

void CDC::FrameRect(const RECT* rect, CBrush* brush)
{
    if (brush == nullptr || brush->GetSafeHandle() == nullptr || brush->IsHollow())
        return;
    const CRect r(*rect);
    const QColor color = ColorOf(brush->Color());
    if (QPainter* painter = Painter()) {
        // One-pixel lines inside the rectangle. Its right and bottom edges are exclusive, so the
        // last row is bottom - 1 and the last column right - 1.
        painter->fillRect(QRect(r.left, r.top, r.Width(), 1), color);
        painter->fillRect(QRect(r.left, r.bottom - 1, r.Width(), 1), color);
        painter->fillRect(QRect(r.left, r.top, 1, r.Height()), color);
        painter->fillRect(QRect(r.right - 1, r.top, 1, r.Height()), color);
    }
}

void CDC::Draw3dRect(const RECT* rect, COLORREF topLeft, COLORREF bottomRight)
{
    const CRect r(*rect);
    Draw3dRect(r.left, r.top, r.Width(), r.Height(), topLeft, bottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight)
{
    // Traced for (0,0,10,5): the top row (x 0 to 8) and left column (y 0 to 3) take topLeft.
    // FillSolidRect normalises (10,0,9,5) to column x 9 and (0,5,10,4) to row y 4, both at full
    // length, for bottomRight.
    FillSolidRect(x, y, cx - 1, 1, topLeft);
    FillSolidRect(x, y, 1, cy - 1, topLeft);
    FillSolidRect(x + cx, y, -1, cy, bottomRight);
    FillSolidRect(x, y + cy, cx, -1, bottomRight);
}

void CDC::DrawFocusRect(const RECT* rect)
{
    QPainter* painter = Painter();
    if (painter == nullptr)
        return;
    const CRect r(*rect);
    // XOR with white dots, so drawing the same rectangle twice erases it.
    painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    QPen pen(Qt::white);
    pen.setStyle(Qt::DotLine);
    pen.setCapStyle(Qt::FlatCap);
    painter->setPen(pen);
    // In Qt a one-pixel pen outlines width + 1 pixels, so one is taken off to stay inside the
    // exclusive right and bottom edges.
    painter->drawRect(r.left, r.top, r.Width() - 1, r.Height() - 1);
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

BOOL CDC::Rectangle(const RECT* rect)
{
    return Rectangle(rect->left, rect->top, rect->right, rect->bottom);
}

BOOL CDC::Rectangle(int x1, int y1, int x2, int y2)
{
    QPainter* painter = Painter();
    if (painter == nullptr)
        return FALSE;
    painter->setPen(GetCurrentPen()->ToQPen());
    painter->setBrush(GetCurrentBrush()->ToQBrush());
    // Example: (0,0,10,10) draws a 9-by-9 Qt rectangle whose outline covers pixels 0 to 9.
    painter->drawRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1);
    return TRUE;
}

BOOL CDC::RoundRect(const RECT* rect, POINT ellipse)
{
    QPainter* painter = Painter();
    if (painter == nullptr)
        return FALSE;
    const CRect r(*rect);
    painter->setPen(GetCurrentPen()->ToQPen());
    painter->setBrush(GetCurrentBrush()->ToQBrush());
    // The POINT gives the corner ellipse's width and height; Qt wants radii, hence the halves.
    painter->drawRoundedRect(QRectF(r.left, r.top, r.Width() - 1, r.Height() - 1), ellipse.x / 2.0, ellipse.y / 2.0);
    return TRUE;
}

BOOL CDC::Ellipse(const RECT* rect)
{
    QPainter* painter = Painter();
    if (painter == nullptr)
        return FALSE;
    const CRect r(*rect);
    painter->setPen(GetCurrentPen()->ToQPen());
    painter->setBrush(GetCurrentBrush()->ToQBrush());
    painter->drawEllipse(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
    return TRUE;
}

BOOL CDC::Polygon(const POINT* points, int count)
{
    QPainter* painter = Painter();
    // Fewer than two points is refused.
    if (painter == nullptr || points == nullptr || count < 2)
        return FALSE;
    QPolygon polygon;
    for (int i = 0; i < count; ++i)
        polygon << QPoint(points[i].x, points[i].y);
    painter->setPen(GetCurrentPen()->ToQPen());
    painter->setBrush(GetCurrentBrush()->ToQBrush());
    // Odd-even fill: areas overlapped an even number of times stay empty.
    painter->drawPolygon(polygon, Qt::OddEvenFill);
    return TRUE;
}

CPoint CDC::MoveTo(int x, int y)
{
    if (m_hDC == nullptr)
        return {};
    const CPoint previous(m_hDC->state.currentPos);
    m_hDC->state.currentPos = QPoint(x, y);
    return previous;
}

BOOL CDC::LineTo(int x, int y)
{
    if (m_hDC == nullptr)
        return FALSE;
    // The current position moves even when nothing can be drawn.
    const QPoint from = m_hDC->state.currentPos;
    m_hDC->state.currentPos = QPoint(x, y);
    QPainter* painter = Painter();
    if (painter == nullptr)
        return FALSE;
    painter->setPen(GetCurrentPen()->ToQPen());
    painter->drawLine(from, QPoint(x, y));
    return TRUE;
}

COLORREF CDC::GetPixel(int x, int y) const
{
    const QImage pixel = ReadPixels(CRect(x, y, x + 1, y + 1));
    // 0xFFFFFFFF when no image can be read.
    if (pixel.isNull())
        return 0xFFFFFFFF;
    // Un-premultiplied first, so a half-transparent pixel gives its own colour rather than one
    // darkened by its alpha.
    return ColorRefFromArgb(pixel.convertToFormat(QImage::Format_ARGB32).pixel(0, 0));
}

COLORREF CDC::SetPixel(int x, int y, COLORREF color)
{
    QPainter* painter = Painter();
    if (painter == nullptr)
        return 0xFFFFFFFF;
    painter->fillRect(QRect(x, y, 1, 1), ColorOf(color));
    // Returns the requested colour.
    return color;
}

int CDC::DrawText(const QString& text, LPRECT rect, UINT format)
{
    if (m_hDC == nullptr || rect == nullptr)
        return 0;
    const QFont font = CurrentQFont();
    const QFontMetrics metrics(font);
    const bool singleLine = (format & DT_SINGLELINE) != 0;
    int flags = 0;
    // Unless DT_NOPREFIX is set, '&' marks a mnemonic: Qt hides the ampersand and underlines the
    // next letter.
    if ((format & DT_NOPREFIX) == 0)
        flags |= Qt::TextShowMnemonic;
    if (format & DT_EXPANDTABS)
        flags |= Qt::TextExpandTabs;
    if (singleLine)
        flags |= Qt::TextSingleLine;
    else if (format & DT_WORDBREAK)
        flags |= Qt::TextWordWrap;
    const int horizontal = (format & DT_CENTER)  ? Qt::AlignHCenter
                           : (format & DT_RIGHT) ? Qt::AlignRight
                                                 : Qt::AlignLeft;
    int vertical = Qt::AlignTop;
    // Vertical placement applies to single lines only; wrapped text always starts at the top.
    if (singleLine && (format & DT_VCENTER))
        vertical = Qt::AlignVCenter;
    else if (singleLine && (format & DT_BOTTOM))
        vertical = Qt::AlignBottom;

    CRect area(*rect);
    QString shown = text;
    // Ellipsis only where the text is not wrapped; DT_WORD_ELLIPSIS elides at the right just like
    // DT_END_ELLIPSIS.
    if ((format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS)) && (singleLine || (format & DT_WORDBREAK) == 0))
        shown = metrics.elidedText(text, Qt::ElideRight, area.Width(), flags & Qt::TextShowMnemonic);

    if (format & DT_CALCRECT) {
        // Unwrapped text is measured against an effectively unlimited width; wrapped text against
        // the rectangle's width.
        const int widthLimit = singleLine || (format & DT_WORDBREAK) == 0 ? 0x3FFFFFFF : area.Width();
        const QRect bound =
            metrics.boundingRect(QRect(area.left, area.top, widthLimit, 0x3FFFFFFF), flags | Qt::AlignLeft, shown);
        // Empty text still measures one line high, with zero width.
        const int height = shown.isEmpty() ? metrics.height() : bound.height();
        // A single line measures where it would be drawn: centred or bottom-aligned, it ends lower; the top stays.
        int top = area.top;
        // Example: top 0, height 20 and text 13 high give top = 0 + 10 - 6 = 4 and bottom 17.
        if (singleLine && (format & DT_VCENTER))
            top = area.top + area.Height() / 2 - height / 2;
        else if (singleLine && (format & DT_BOTTOM))
            top = area.bottom - height;
        // Only right and bottom change, and nothing is drawn.
        rect->right = area.left + (shown.isEmpty() ? 0 : bound.width());
        rect->bottom = top + height;
        return height;
    }

    QPainter* painter = Painter();
    if (painter == nullptr)
        return 0;
    painter->setFont(font);
    const QRect box = area.ToQRect();
    // Clipped to the box, inside the DC's clip when there is one; without one, Painter left
    // clipping off, so the box replaces it.
    if ((format & DT_NOCLIP) == 0)
        painter->setClipRect(box, m_hDC->state.clip ? Qt::IntersectClip : Qt::ReplaceClip);
    // Only the text's own bounding box is filled, not the whole rectangle.
    if (m_hDC->state.bkMode == OPAQUE)
        painter->fillRect(metrics.boundingRect(box, flags | horizontal | vertical, shown),
                          ColorOf(m_hDC->state.bkColor));
    painter->setPen(ColorOf(m_hDC->state.textColor));
    QRect drawn;
    painter->drawText(box, flags | horizontal | vertical, shown, &drawn);
    // Height of the drawn text; 0 for empty text.
    return shown.isEmpty() ? 0 : drawn.height();
}

BOOL CDC::TextOut(int x, int y, const QString& text)
{
    QPainter* painter = Painter();
    if (painter == nullptr)
        return FALSE;
    const QFont font = CurrentQFont();
    const QFontMetrics metrics(font);
    // y is the top of the text, not its baseline; the background box spans the advance width and
    // one line height.
    const QRect box(x, y, metrics.horizontalAdvance(text), metrics.height());
    if (m_hDC->state.bkMode == OPAQUE)
        painter->fillRect(box, ColorOf(m_hDC->state.bkColor));
    painter->setFont(font);
    painter->setPen(ColorOf(m_hDC->state.textColor));
    // Qt draws at the baseline, so the ascent is added.
    painter->drawText(QPoint(x, y + metrics.ascent()), text);
    return TRUE;
}

CSize CDC::GetTextExtent(const QString& text) const
{
    const QFontMetrics metrics(CurrentQFont());
    return CSize(metrics.horizontalAdvance(text), metrics.height());
}

BOOL CDC::GetTextMetrics(TEXTMETRIC* textMetrics) const
{
    if (m_hDC == nullptr || textMetrics == nullptr)
        return FALSE;
    const QFont font = CurrentQFont();
    const QFontMetrics metrics(font);
    textMetrics->tmHeight = metrics.height();
    textMetrics->tmAscent = metrics.ascent();
    textMetrics->tmDescent = metrics.descent();
    textMetrics->tmInternalLeading = std::max(0, metrics.height() - font.pixelSize());
    textMetrics->tmExternalLeading = metrics.leading();
    textMetrics->tmAveCharWidth = metrics.averageCharWidth();
    textMetrics->tmMaxCharWidth = metrics.maxWidth();
    return TRUE;
}

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int xSource, int ySource, DWORD rop)
{
    // The same size on both sides, so StretchBlt never scales.
    return StretchBlt(x, y, width, height, source, xSource, ySource, width, height, rop);
}

BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* source, int xSource, int ySource, int sourceWidth,
                     int sourceHeight, DWORD rop)
{
    const QRect target(x, y, width, height);
    // These operations use no source, so they go to PatBlt before the source is checked.
    if (rop == BLACKNESS || rop == WHITENESS || rop == PATCOPY || rop == PATINVERT || rop == DSTINVERT)
        return PatBlt(x, y, width, height, rop);
    QPainter::CompositionMode mode;
    switch (rop) {
    case SRCCOPY:
        // Source replaces the destination's alpha too, so a copy carries transparency across.
        mode = QPainter::CompositionMode_Source;
        break;
    case SRCAND:
        mode = QPainter::RasterOp_SourceAndDestination;
        break;
    case SRCPAINT:
        mode = QPainter::RasterOp_SourceOrDestination;
        break;
    case SRCINVERT:
        mode = QPainter::RasterOp_SourceXorDestination;
        break;
    default:
        // Any other raster operation is refused.
        return FALSE;
    }
    if (source == nullptr || width <= 0 || height <= 0)
        return FALSE;
    QImage pixels = source->ReadPixels(CRect(xSource, ySource, xSource + sourceWidth, ySource + sourceHeight));
    QPainter* painter = Painter();
    if (painter == nullptr || pixels.isNull())
        return FALSE;
    // Scaled to the target size, smoothly only under HALFTONE; otherwise, for example, a 16x16
    // source drawn at 32x32 is enlarged without smoothing.
    if (pixels.size() != target.size())
        pixels =
            pixels.scaled(target.size(), Qt::IgnoreAspectRatio,
                          m_hDC->state.stretchMode == HALFTONE ? Qt::SmoothTransformation : Qt::FastTransformation);
    painter->setCompositionMode(mode);
    painter->drawImage(target.topLeft(), pixels);
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    return TRUE;
}

BOOL CDC::PatBlt(int x, int y, int width, int height, DWORD rop)
{
    QPainter* painter = Painter();
    if (painter == nullptr)
        return FALSE;
    const QRect target(x, y, width, height);
    // The pattern is the current brush's colour, filled solid.
    const QColor brushColor = ColorOf(GetCurrentBrush()->Color());
    switch (rop) {
    case BLACKNESS:
        painter->fillRect(target, Qt::black);
        break;
    case WHITENESS:
        painter->fillRect(target, Qt::white);
        break;
    case PATCOPY:
        painter->fillRect(target, brushColor);
        break;
    case PATINVERT:
        painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter->fillRect(target, brushColor);
        break;
    case DSTINVERT:
        // NotDestination inverts what is already there; the black fill only supplies the shape.
        painter->setCompositionMode(QPainter::RasterOp_NotDestination);
        painter->fillRect(target, Qt::black);
        break;
    default:
        return FALSE;
    }
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    return TRUE;
}

BOOL CDC::AlphaBlend(int x, int y, int width, int height, CDC* source, int xSource, int ySource, int sourceWidth,
                     int sourceHeight, BLENDFUNCTION blend)
{
    // Only AC_SRC_OVER blending exists.
    if (source == nullptr || blend.BlendOp != AC_SRC_OVER)
        return FALSE;
    QImage pixels = source->ReadPixels(CRect(xSource, ySource, xSource + sourceWidth, ySource + sourceHeight));
    QPainter* painter = Painter();
    if (painter == nullptr || pixels.isNull())
        return FALSE;
    // Without AC_SRC_ALPHA the source counts as opaque, and only the constant alpha blends it.
    if ((blend.AlphaFormat & AC_SRC_ALPHA) == 0)
        pixels = pixels.convertToFormat(QImage::Format_RGB32);
    // Example: a SourceConstantAlpha of 128 draws at 128/255, about half opacity.
    painter->setOpacity(blend.SourceConstantAlpha / 255.0);
    // Drawing into the target rectangle scales the source to fit it.
    painter->drawImage(QRect(x, y, width, height), pixels);
    painter->setOpacity(1.0);
    return TRUE;
}

BOOL CDC::TransparentBlt(int x, int y, int width, int height, CDC* source, int xSource, int ySource, int sourceWidth,
                         int sourceHeight, COLORREF transparent)
{
    if (source == nullptr)
        return FALSE;
    // Un-premultiplied, so colour channels can be compared with the key directly.
    QImage pixels = source->ReadPixels(CRect(xSource, ySource, xSource + sourceWidth, ySource + sourceHeight))
                        .convertToFormat(QImage::Format_ARGB32);
    QPainter* painter = Painter();
    if (painter == nullptr || pixels.isNull())
        return FALSE;
    // Alpha is ignored on both sides; a matching pixel becomes fully transparent (0) and lets the
    // destination show through.
    const QRgb key = ArgbFromColorRef(transparent) & 0x00FFFFFF;
    for (int row = 0; row < pixels.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(pixels.scanLine(row));
        for (int column = 0; column < pixels.width(); ++column)
            if ((line[column] & 0x00FFFFFF) == key)
                line[column] = 0;
    }
    painter->drawImage(QRect(x, y, width, height), pixels);
    return TRUE;
}

BOOL CDC::GradientFill(const TRIVERTEX* vertices, uint32_t vertexCount, const void* mesh, uint32_t meshCount,
                       uint32_t mode)
{
    // Only horizontal and vertical rectangle gradients exist; mesh is read as GRADIENT_RECT
    // entries.
    if (vertices == nullptr || mesh == nullptr || (mode != GRADIENT_FILL_RECT_H && mode != GRADIENT_FILL_RECT_V))
        return FALSE;
    QPainter* painter = Painter();
    if (painter == nullptr)
        return FALSE;
    const auto* rects = static_cast<const GRADIENT_RECT*>(mesh);
    for (uint32_t i = 0; i < meshCount; ++i) {
        // A vertex index out of range stops the fill with FALSE; rectangles already done stay
        // painted.
        if (rects[i].UpperLeft >= vertexCount || rects[i].LowerRight >= vertexCount)
            return FALSE;
        const TRIVERTEX& first = vertices[rects[i].UpperLeft];
        const TRIVERTEX& second = vertices[rects[i].LowerRight];
        CRect area(first.x, first.y, second.x, second.y);
        area.NormalizeRect();
        // Each vertex's colour lies on its own edge of the rectangle.
        QLinearGradient gradient = mode == GRADIENT_FILL_RECT_H ? QLinearGradient(first.x, 0, second.x, 0)
                                                                : QLinearGradient(0, first.y, 0, second.y);
        // TRIVERTEX channels are 16-bit and the high byte is the 8-bit colour, so 0xFF00 becomes
        // 255.
        gradient.setColorAt(0, QColor(first.Red >> 8, first.Green >> 8, first.Blue >> 8));
        gradient.setColorAt(1, QColor(second.Red >> 8, second.Green >> 8, second.Blue >> 8));
        painter->fillRect(area.ToQRect(), gradient);
    }
    return TRUE;
}
