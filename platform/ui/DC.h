#pragma once

#include "Bitmap.h"
#include "Brush.h"
#include "Font.h"
#include "Pen.h"
#include "Rect.h"
#include "UiExport.h"

#include <QImage>

class QPainter;
class QWidget;
struct DCData;

// A device context handle: the drawing surface with its state (selected objects, colours, origins, clipping).
using HDC = DCData*;

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
constexpr int MM_TEXT = 1;

// GetDeviceCaps indexes.
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;

// DrawText formats.
constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_EXPANDTABS = 0x0040;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;
constexpr UINT DT_END_ELLIPSIS = 0x8000;
constexpr UINT DT_WORD_ELLIPSIS = 0x40000;

// Raster operations.
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

// Stretch modes: COLORONCOLOR drops pixels, HALFTONE smooths.
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;

// Alpha blending.
constexpr BYTE AC_SRC_OVER = 0x00;
constexpr BYTE AC_SRC_ALPHA = 0x01;
struct BLENDFUNCTION
{
    BYTE BlendOp = AC_SRC_OVER;
    BYTE BlendFlags = 0;
    BYTE SourceConstantAlpha = 255;
    BYTE AlphaFormat = 0;
};

// Gradient fills: colours of 16 bits per channel (the high byte counts).
struct TRIVERTEX
{
    LONG x;
    LONG y;
    uint16_t Red;
    uint16_t Green;
    uint16_t Blue;
    uint16_t Alpha;
};
struct GRADIENT_RECT
{
    uint32_t UpperLeft;
    uint32_t LowerRight;
};
constexpr uint32_t GRADIENT_FILL_RECT_H = 0;
constexpr uint32_t GRADIENT_FILL_RECT_V = 1;

struct TEXTMETRIC
{
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
};

// A device context in GDI's model over QPainter: objects are selected into it and stay borrowed, drawing uses the
// selected pen, brush, font and the text and background colours, logical coordinates are device coordinates moved
// by the window and viewport origins (the text mapping mode only), and clipping narrows what drawing reaches.
// Surfaces: a memory context draws into the bitmap selected into it, an image context into a QImage, a window
// context into a window during its paint, and an information context only measures. Pixels can be read back from
// every surface, a window's too (what the window shows at that place while it paints).
class ZAQUI_EXPORT CDC
{
public:
    CDC();
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC m_hDC = nullptr;
    HDC m_hAttribDC = nullptr;
    BOOL m_bPrinting = FALSE;

    HDC GetSafeHdc() const { return m_hDC; }
    BOOL IsPrinting() const { return m_bPrinting; }

    // A memory context holding a 1 x 1 bitmap until another is selected.
    BOOL CreateCompatibleDC(CDC* dc);
    // A context that draws into `image`, which the caller keeps alive and does not paint on meanwhile.
    BOOL CreateImageDC(QImage* image);
    // A context that only measures text with the window's font resolution.
    BOOL CreateInfoDC(QWidget* window);
    BOOL DeleteDC();
    BOOL Attach(HDC dc);
    HDC Detach();

    int SaveDC();
    // Restores a saved state: a positive number from SaveDC, or -1 for the last one.
    BOOL RestoreDC(int savedDC);

    CFont* SelectObject(CFont* font);
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CBitmap* SelectObject(CBitmap* bitmap);
    CGdiObject* SelectStockObject(int object);
    CFont* GetCurrentFont() const;
    CPen* GetCurrentPen() const;
    CBrush* GetCurrentBrush() const;
    CBitmap* GetCurrentBitmap() const;

    COLORREF SetTextColor(COLORREF color);
    COLORREF GetTextColor() const;
    COLORREF SetBkColor(COLORREF color);
    COLORREF GetBkColor() const;
    int SetBkMode(int mode);
    int GetBkMode() const;
    int SetStretchBltMode(int mode);

    int SetMapMode(int mode);
    int GetMapMode() const;
    CPoint SetWindowOrg(int x, int y);
    CPoint SetWindowOrg(POINT point) { return SetWindowOrg(point.x, point.y); }
    CPoint GetWindowOrg() const;
    CPoint SetViewportOrg(int x, int y);
    CPoint GetViewportOrg() const;
    void LPtoDP(LPRECT rect) const;
    void DPtoLP(LPRECT rect) const;
    void LPtoDP(POINT* point) const;
    void DPtoLP(POINT* point) const;

    // Clip box in logical units; the answer is a region kind (1 null, 2 simple).
    int GetClipBox(LPRECT rect) const;
    int ExcludeClipRect(int x1, int y1, int x2, int y2);
    int ExcludeClipRect(const RECT* rect) { return ExcludeClipRect(rect->left, rect->top, rect->right, rect->bottom); }
    int IntersectClipRect(int x1, int y1, int x2, int y2);
    int IntersectClipRect(const RECT* rect)
    {
        return IntersectClipRect(rect->left, rect->top, rect->right, rect->bottom);
    }
    // Removes the clipping the caller added.
    int SelectClipRgn(std::nullptr_t);

    int GetDeviceCaps(int index) const;

    // FillSolidRect also makes the colour the background colour, as GDI's does.
    void FillSolidRect(const RECT* rect, COLORREF color);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
    void FillRect(const RECT* rect, CBrush* brush);
    void FrameRect(const RECT* rect, CBrush* brush);
    void Draw3dRect(const RECT* rect, COLORREF topLeft, COLORREF bottomRight);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
    void DrawFocusRect(const RECT* rect);
    BOOL Rectangle(const RECT* rect);
    BOOL Rectangle(int x1, int y1, int x2, int y2);
    BOOL RoundRect(const RECT* rect, POINT ellipse);
    BOOL Ellipse(const RECT* rect);
    BOOL Polygon(const POINT* points, int count);
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT point) { return MoveTo(point.x, point.y); }
    BOOL LineTo(int x, int y);
    BOOL LineTo(POINT point) { return LineTo(point.x, point.y); }
    COLORREF GetPixel(int x, int y) const;
    COLORREF SetPixel(int x, int y, COLORREF color);

    // Draws or (with DT_CALCRECT) measures text; answers the text's height. DT_CALCRECT grows `rect` to the text.
    int DrawText(const QString& text, LPRECT rect, UINT format);
    BOOL TextOut(int x, int y, const QString& text);
    CSize GetTextExtent(const QString& text) const;
    BOOL GetTextMetrics(TEXTMETRIC* metrics) const;

    BOOL BitBlt(int x, int y, int width, int height, CDC* source, int xSource, int ySource, DWORD rop);
    BOOL StretchBlt(int x, int y, int width, int height, CDC* source, int xSource, int ySource, int sourceWidth,
                    int sourceHeight, DWORD rop);
    BOOL PatBlt(int x, int y, int width, int height, DWORD rop);
    BOOL AlphaBlend(int x, int y, int width, int height, CDC* source, int xSource, int ySource, int sourceWidth,
                    int sourceHeight, BLENDFUNCTION blend);
    BOOL TransparentBlt(int x, int y, int width, int height, CDC* source, int xSource, int ySource, int sourceWidth,
                        int sourceHeight, COLORREF transparent);
    BOOL GradientFill(const TRIVERTEX* vertices, uint32_t vertexCount, const void* mesh, uint32_t meshCount,
                      uint32_t mode);

    // The painter in logical coordinates with the context's clipping, for drawing the layer has no call for
    // (images, antialiased shapes); null for a context without a surface.
    QPainter* Painter();
    // The pixels of a rectangle in logical units, as the surface shows them now.
    QImage ReadPixels(const CRect& rect) const;

    // Makes this a context over a window that is painting with `painter`, clipped to the update rectangle. The
    // window layer's paint dispatch calls it; CPaintDC then shares the context.
    void AttachWindowPaint(QWidget* window, QPainter* painter, const QRect& updateRect);

private:
    QFont CurrentQFont() const;
    bool m_bOwnsDC = false;
};
