/*
 * Paints the avatar preview. OnPaint asks ImageRect where the picture goes and fills a grey frame
 * four pixels wider on each side. It then draws the picture scaled into that rectangle or, without
 * a valid picture, the text "[ Brak ]" in the parent's font.
 */
#include "AvatarPreview.h"

#include "Color.h"
#include "PaintDC.h"
#include "XImage.h"

namespace {

constexpr int kFrame = 4;
constexpr COLORREF kFrameColor = 0xE7E7E7;

} // namespace

CAvatarPreview::CAvatarPreview() = default;

CAvatarPreview::~CAvatarPreview() = default;

CRect CAvatarPreview::ImageRect(int controlWidth, int controlHeight, int imageWidth, int imageHeight)
{
    if (imageWidth <= 0 || imageHeight <= 0) {
        imageWidth = kDefaultSize;
        imageHeight = kDefaultSize;
    }
    int width = imageWidth;
    int height = imageHeight;
    // Scaling happens only when the picture plus its frame does not fit. For example, the 110×110
    // default in a 100×100 control takes the width branch: width = 100 - 8 = 92 and height = 110 ×
    // 92 / 110 = 92, placed at (4, 4).
    if (controlWidth < imageWidth + 2 * kFrame || controlHeight < imageHeight + 2 * kFrame) {
        if (imageWidth < imageHeight || controlHeight < controlWidth - 2 * kFrame * imageHeight / imageWidth) {
            height = controlHeight - 2 * kFrame;
            width = imageWidth * height / imageHeight;
        } else {
            width = controlWidth - 2 * kFrame;
            height = imageHeight * width / imageWidth;
        }
    }
    const int left = (controlWidth - width) / 2;
    const int top = (controlHeight - height) / 2;
    return CRect(left, top, left + width, top + height);
}

void CAvatarPreview::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, RGB(255, 255, 255));
    // An invalid or absent picture is passed as size 0, which ImageRect treats as kDefaultSize, so
    // the empty frame keeps the default's shape.
    const bool valid = m_pImage != nullptr && m_pImage->IsValid();
    const CRect image = ImageRect(client.Width(), client.Height(), valid ? static_cast<int>(m_pImage->GetWidth()) : 0,
                                  valid ? static_cast<int>(m_pImage->GetHeight()) : 0);
    CRect frame = image;
    frame.InflateRect(kFrame, kFrame);
    dc.FillSolidRect(&frame, kFrameColor);
    if (valid) {
        m_pImage->Draw(&dc, image.left, image.top, image.Width(), image.Height(), nullptr, true);
        return;
    }
    CWnd* parent = GetParent();
    CFont* font = parent != nullptr ? parent->GetFont() : nullptr;
    CFont* previous = font != nullptr ? dc.SelectObject(font) : nullptr;
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 0));
    dc.DrawText(QStringLiteral("[ Brak ]"), &frame, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (previous != nullptr)
        dc.SelectObject(previous);
}
