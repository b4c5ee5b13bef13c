#pragma once

#include "Rect.h"
#include "UiExport.h"

#include <QImage>

#include <vector>

class CBitmap;
class CDC;

// Image list flags: ILC_MASK makes the mask colour of added bitmaps transparent.
constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR = 0x0000;
constexpr UINT ILC_COLOR32 = 0x0020;

// Drawing styles: ILD_NORMAL fills the image's cell with the background colour first (unless it is CLR_NONE),
// ILD_TRANSPARENT never does, ILD_SELECTED blends the highlight colour half into the image.
constexpr UINT ILD_NORMAL = 0x0000;
constexpr UINT ILD_TRANSPARENT = 0x0001;
constexpr UINT ILD_SELECTED = 0x0004;

constexpr COLORREF CLR_NONE = 0xFFFFFFFF;

// A list of images of one size, drawn by index. Empty (GetSafeHandle null) until Create.
class ZAQUI_EXPORT CImageList
{
public:
    CImageList() = default;
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    // `initial` and `grow` are capacity hints only.
    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    // A copy of another list: its images, size, flags and background colour.
    BOOL Create(const CImageList* source);
    BOOL DeleteImageList();
    const void* GetSafeHandle() const { return m_bCreated ? this : nullptr; }

    // Cuts the bitmap into images of the list's width, left to right, and appends them; with ILC_MASK the pixels
    // of `mask` become transparent. Answers the index of the first new image, or -1.
    int Add(const CBitmap* bitmap, COLORREF mask);
    int GetImageCount() const { return static_cast<int>(m_images.size()); }
    CSize GetImageSize() const { return m_size; }
    UINT GetFlags() const { return m_flags; }
    QImage GetImage(int index) const;

    COLORREF SetBkColor(COLORREF color);
    COLORREF GetBkColor() const { return m_bkColor; }

    BOOL Draw(CDC* dc, int index, POINT point, UINT style);

private:
    bool m_bCreated = false;
    CSize m_size;
    UINT m_flags = 0;
    COLORREF m_bkColor = CLR_NONE;
    std::vector<QImage> m_images;
};
