#pragma once

#include "Icon.h"
#include "UiExport.h"

#include <QImage>

#include <vector>

// Image list flags.
constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR32 = 0x0020;
// Draw styles.
constexpr UINT ILD_NORMAL = 0x0000;
constexpr UINT ILD_TRANSPARENT = 0x0001;

// A list of images of one size, added as icons or as bitmap strips (cut into images of that width, with a colour
// that becomes transparent), and drawn or handed out as icons by index. User-interface thread only.
class ZAQUI_EXPORT CImageList
{
public:
    CImageList() = default;
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    BOOL DeleteImageList();
    bool IsCreated() const { return m_size.cx > 0; }

    // The index of the first new image, or -1.
    int Add(HICON icon);
    int Add(CBitmap* bitmap, COLORREF mask);
    int Add(const QImage& image);
    int GetImageCount() const { return static_cast<int>(m_images.size()); }
    BOOL GetIconSize(int* cx, int* cy) const;
    // A new icon of the image the caller destroys with DestroyIcon; null for an invalid index.
    HICON ExtractIcon(int index) const;
    BOOL Draw(CDC* dc, int index, POINT point, UINT style) const;

private:
    CSize m_size;
    std::vector<QImage> m_images;
};
