// The images and hyperlinks of the markup: image sources, their sizes and places on the line, animated strips, the
// image list, and hyperlink areas with hover and click.
#include "UIHtmlDrawer.h"

#include "UIHtmlTag.h"
#include "UIMarkupNumbers.h"
#include "UIResourceImages.h"
#include "Wnd.h"
#include "sys/Module.h"

#include <QDesktopServices>
#include <QPainter>
#include <QUrl>

#include <algorithm>
#include <cstdlib>

namespace {

// Image drop shadows, fixed for every drawer.
constexpr int kShadowOffset = 4;
constexpr int kShadowBlur = 7;
constexpr COLORREF kShadowColor = RGB(127, 127, 127);
// The system icon size that icon sizes in percent refer to.
constexpr int kSystemIconSize = 32;

// Builds a style bitmask from single letters: g gray, d darker, l lighter, s blurred shadow. Other
// characters are ignored, a repeated letter changes nothing, and an empty value gives 0. For
// example "gs" gives ImgGray | ImgShadowBlur. No letter here sets ImgShadow on its own.
unsigned ImageStyleLetters(const QString& value)
{
    unsigned style = 0;
    for (QChar c : value) {
        if (c == u'g')
            style |= CUIDrawManager::ImgGray;
        else if (c == u'd')
            style |= CUIDrawManager::ImgDarker;
        else if (c == u'l')
            style |= CUIDrawManager::ImgLighter;
        else if (c == u's')
            style |= CUIDrawManager::ImgShadowBlur;
    }
    return style;
}

// Either shadow flag counts. PlaceImage uses this to enlarge the image box by the shadow offset,
// and the paint calls use it to decide whether to draw the shadow.
bool HasShadow(unsigned style)
{
    return (style & (CUIDrawManager::ImgShadow | CUIDrawManager::ImgShadowBlur)) != 0;
}

// A percentage is taken of `whole`, rounded by MulDiv; any other value is used as given. Both are
// clamped to ±kMaxLength. For example, 50% of a 40-pixel bitmap gives 20. A result of 0 or below
// is later skipped by PlaceImage, so nothing is drawn and no room is taken.
int SizeOf(bool percent, int value, int whole)
{
    const int size = percent ? uimarkup::MulDiv(whole, value, 100) : value;
    return std::clamp(size, -CUIHtmlStyleSheet::kMaxLength, CUIHtmlStyleSheet::kMaxLength);
}

} // namespace

// Each recognised name fills one field. Unknown names are ignored, and a repeated name overwrites
// the earlier value because the attributes are read in order. width and height ending in '%' keep
// only their leading number and set the percent flag, so width="150%" stores 150 with widthPercent
// true.
HTML_IMAGE_ATTRS CUIHtmlDrawer::ReadImageAttributes(const QString& attributes) const
{
    HTML_IMAGE_ATTRS attrs;
    const auto length = [this](const QString& value) {
        return CUIHtmlStyleSheet::ConvertLength(value, 0, false, *m_metrics);
    };
    for (const HTML_ATTRIBUTE& attribute : CUIHtmlTag::ReadAttributes(attributes)) {
        const QString& name = attribute.name;
        const QString& value = attribute.value;
        if (name == u"index") {
            attrs.index = length(value);
        } else if (name == u"idres") {
            attrs.idres = length(value);
        } else if (name == u"iddll") {
            attrs.iddll = length(value);
        } else if (name == u"handle") {
            // strtoull with base 0 accepts hex with a 0x prefix, octal with a leading 0, or
            // decimal. Text it cannot read gives 0, which LoadImageSource treats as no handle.
            attrs.handle = std::strtoull(value.toLatin1().constData(), nullptr, 0);
        } else if (name == u"cx") {
            attrs.cx = length(value);
        } else if (name == u"cy") {
            attrs.cy = length(value);
        } else if (name == u"width") {
            attrs.widthPercent = value.endsWith(u'%');
            attrs.width = attrs.widthPercent ? uimarkup::LeadingNumber(value) : length(value);
        } else if (name == u"height") {
            attrs.heightPercent = value.endsWith(u'%');
            attrs.height = attrs.heightPercent ? uimarkup::LeadingNumber(value) : length(value);
        } else if (name == u"speed") {
            attrs.speed = length(value);
        } else if (name == u"style") {
            attrs.style = ImageStyleLetters(value);
        } else if (name == u"hotstyle") {
            attrs.hotStyle = ImageStyleLetters(value);
        } else if (name == u"mask") {
            // useMask is switched on even when the colour cannot be parsed; the previous maskColor
            // is then kept as the fallback.
            attrs.maskColor = m_styleSheet.ParseColor(value, attrs.maskColor);
            attrs.useMask = true;
        } else if (name == u"maxh") {
            attrs.maxHeight = length(value);
        } else if (name == u"maxw") {
            attrs.maxWidth = length(value);
        } else if (name == u"file") {
            attrs.file = value;
        } else if (name == u"srcdll") {
            attrs.srcdll = value;
        }
    }
    return attrs;
}

// hotStyle applies only while the current text is a link whose number equals m_hotLink, the link
// TrackHotLink last found under the pointer. A change of hot link followed by a repaint therefore
// swaps the image's look.
unsigned CUIHtmlDrawer::EffectiveImageStyle(const HTML_IMAGE_ATTRS& attrs) const
{
    const bool hot = m_style.linkKind != HTML_STYLE::LinkNone && m_linkNumber == m_hotLink;
    return hot ? attrs.hotStyle : attrs.style;
}

// The image a tag names: a resource of the program ("idres"), a file under the theme folders ("file"), a resource of
// a module the program has already loaded ("iddll" with "srcdll"), or an image lent by handle.
QImage CUIHtmlDrawer::LoadImageSource(const HTML_IMAGE_ATTRS& attrs, bool icon, const QSize& iconSize) const
{
    const auto fromModule = [&](HMODULE module, int id) {
        return icon ? LoadIconResource(module, static_cast<UINT>(id), iconSize)
                    : LoadBitmapResource(module, static_cast<UINT>(id));
    };
    // The sources are tried in a fixed order: idres, file, iddll, handle. The first one that is
    // set is the only one tried, even if loading it fails. So a tag with idres=5 and a file loads
    // only resource 5.
    if (attrs.idres != 0)
        return fromModule(GetProgramModule(), attrs.idres);
    if (!attrs.file.isEmpty()) {
        const QString path = m_themeFolders.Resolve(attrs.file);
        QImage image = path.isEmpty() ? QImage() : QImage(path);
        // Only file images are scaled here, stretched to the exact requested icon size without
        // keeping the aspect ratio. Bitmaps pass an empty size and keep their own size.
        if (icon && !image.isNull() && !iconSize.isEmpty() && image.size() != iconSize)
            image = image.scaled(iconSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return image;
    }
    if (attrs.iddll != 0) {
        // GetModuleHandle finds only modules already loaded. A missing srcdll gives a null image;
        // it does not fall back to the program's own module.
        const HMODULE module = attrs.srcdll.isEmpty() ? nullptr : GetModuleHandle(attrs.srcdll);
        return module == nullptr ? QImage() : fromModule(module, attrs.iddll);
    }
    if (attrs.handle != 0) {
        const QImage* image = m_images.Find(attrs.handle);
        return image == nullptr ? QImage() : *image;
    }
    return {};
}

// A percentage width or height is taken of the bitmap's own size, so width="50%" on a 64-pixel
// bitmap gives 32. The image is loaded in both passes because its size is needed for measuring.
// The paint callback runs only when drawing.
void CUIHtmlDrawer::RenderBitmap(const HTML_IMAGE_ATTRS& attrs)
{
    const QImage bitmap = LoadImageSource(attrs, false, QSize());
    if (bitmap.isNull())
        return;
    const int width = SizeOf(attrs.widthPercent, attrs.width, bitmap.width());
    const int height = SizeOf(attrs.heightPercent, attrs.height, bitmap.height());
    const unsigned style = EffectiveImageStyle(attrs);
    PlaceImage(width, height, style, [&](int x, int y) {
        m_drawManager.PaintBitmap(*m_dc, x, y, width, height, bitmap, attrs.useMask, attrs.maskColor, style,
                                  HasShadow(style), kShadowOffset, kShadowOffset, kShadowBlur, kShadowBlur,
                                  kShadowColor);
    });
}

// The size is settled before loading: percentages refer to kSystemIconSize, so height="50%" gives
// 16. IsPictureSize can reject the size before any resource or file is touched. The size is then
// passed in so that file icons get scaled to it.
void CUIHtmlDrawer::RenderIcon(const HTML_IMAGE_ATTRS& attrs)
{
    const int width = SizeOf(attrs.widthPercent, attrs.width, kSystemIconSize);
    const int height = SizeOf(attrs.heightPercent, attrs.height, kSystemIconSize);
    if (!CUIDrawManager::IsPictureSize(width, height))
        return;
    const QImage icon = LoadImageSource(attrs, true, QSize(width, height));
    if (icon.isNull())
        return;
    const unsigned style = EffectiveImageStyle(attrs);
    PlaceImage(width, height, style, [&](int x, int y) {
        m_drawManager.PaintIcon(*m_dc, x, y, width, height, icon, style, HasShadow(style), kShadowOffset, kShadowOffset,
                                kShadowBlur, kShadowBlur, kShadowColor);
    });
}

// Two modes. Without a loadable source, `index` picks an entry of the image list, bounds-checked
// and sized by the list's image size. With a source, the source is a strip of equal frames and
// `index` is the frame to show.
void CUIHtmlDrawer::RenderStrip(const HTML_IMAGE_ATTRS& attrs)
{
    const unsigned style = EffectiveImageStyle(attrs);
    const QImage strip = LoadImageSource(attrs, false, QSize());
    if (strip.isNull()) {
        if (m_imageList.empty() || attrs.index < 0 || attrs.index >= static_cast<int>(m_imageList.size()))
            return;
        const QImage& icon = m_imageList[static_cast<size_t>(attrs.index)];
        const int width = SizeOf(attrs.widthPercent, attrs.width, m_imageListSize.width());
        const int height = SizeOf(attrs.heightPercent, attrs.height, m_imageListSize.height());
        PlaceImage(width, height, style, [&](int x, int y) {
            m_drawManager.PaintIcon(*m_dc, x, y, width, height, icon, style, HasShadow(style), kShadowOffset,
                                    kShadowOffset, kShadowBlur, kShadowBlur, kShadowColor);
        });
        return;
    }
    // cx and cy together give a cx×cy frame. Only cx, or only cy, gives a square of that side.
    // Neither gives a square of the strip's shorter side. For example, a 160×32 strip with neither
    // gives 32×32 frames, and 5×1 = 5 frames.
    int frameWidth = attrs.cx;
    int frameHeight = attrs.cy != 0 ? attrs.cy : attrs.cx;
    if (attrs.cx == 0) {
        frameWidth = frameHeight = attrs.cy != 0 ? attrs.cy : std::min(strip.width(), strip.height());
    }
    if (frameWidth <= 0 || frameHeight <= 0)
        return;
    const int frames = (strip.width() / frameWidth) * (strip.height() / frameHeight);
    int frame = attrs.index;
    // An animated strip is identified only by its position among the animated strips of the
    // markup. Measuring appends a record starting at `index` with zero ticks and `speed` ticks per
    // frame. Drawing reads the current frame from the record at the same position, so both passes
    // must meet the animated strips in the same order with the counter restarted identically.
    if (attrs.speed != 0) {
        ++m_animationNumber;
        if (m_measuring)
            m_animations.push_back(HTML_ANIMATION{attrs.index, frames, 0, attrs.speed});
        else if (m_animationNumber < static_cast<int>(m_animations.size()))
            frame = m_animations[static_cast<size_t>(m_animationNumber)].frame;
    }
    const int width = SizeOf(attrs.widthPercent, attrs.width, frameWidth);
    const int height = SizeOf(attrs.heightPercent, attrs.height, frameHeight);
    PlaceImage(width, height, style, [&](int x, int y) {
        // A frame out of range still takes its room on the line but draws nothing. This includes a
        // negative index and a strip smaller than one frame, which gives 0 frames.
        if (frame < 0 || frame >= frames)
            return;
        m_drawManager.PaintListImage(*m_dc, x, y, width, height, strip, frame, frameWidth, frameHeight, attrs.useMask,
                                     attrs.maskColor, style, HasShadow(style), kShadowOffset, kShadowOffset,
                                     kShadowBlur, kShadowBlur, kShadowColor);
    });
}

// Scaling down, with the aspect ratio kept, happens only when maxh is non-zero and a dimension
// exceeds its bound. Width is checked first. For example, 400×200 with maxw 100 and maxh 100
// becomes 100×50. 100×300 with maxw 200 and maxh 150 becomes 50×150.
void CUIHtmlDrawer::RenderXImage(const HTML_IMAGE_ATTRS& attrs)
{
    const QImage* image = m_images.Find(attrs.handle);
    if (image == nullptr || image->isNull())
        return;
    int width = image->width();
    int height = image->height();
    if (attrs.maxHeight != 0 && (width > attrs.maxWidth || height > attrs.maxHeight)) {
        const float ratio = static_cast<float>(width) / static_cast<float>(height);
        if (width > attrs.maxWidth) {
            width = attrs.maxWidth;
            height = static_cast<int>(static_cast<float>(attrs.maxWidth) / ratio);
        } else {
            height = attrs.maxHeight;
            width = static_cast<int>(static_cast<float>(attrs.maxHeight) * ratio);
        }
    }
    // PlaceImage uses the style only through its shadow bits. Clearing them makes the box exactly
    // the image size, and the other style letters have no effect on this image.
    PlaceImage(width, height, EffectiveImageStyle(attrs) & ~(CUIDrawManager::ImgShadow | CUIDrawManager::ImgShadowBlur),
               [&](int x, int y) {
                   // save and restore keep the smooth-scaling hint from staying on the painter for
                   // the text drawn afterwards.
                   m_dc->save();
                   m_dc->setRenderHint(QPainter::SmoothPixmapTransform, true);
                   m_dc->drawImage(QRect(x, y, width, height), *image);
                   m_dc->restore();
               });
}

// Shared by every image kind. A non-positive size takes no room at all. The pen advances in both
// passes so that measured and drawn positions match. Only drawing records the link area and calls
// `paint`.
void CUIHtmlDrawer::PlaceImage(int width, int height, unsigned style, const std::function<void(int x, int y)>& paint)
{
    if (width <= 0 || height <= 0)
        return;
    const int boxWidth = HasShadow(style) ? width + kShadowOffset : width;
    const int boxHeight = HasShadow(style) ? height + kShadowOffset : height;
    // With a width limit and a block of non-zero width, an image that would pass the right edge
    // first ends the line and is marked as wrapped. An image wider than the whole block is still
    // placed on the new line.
    if (m_maxWidth > 0 && m_block.Width() > 0 && m_block.pen + boxWidth > m_block.right) {
        m_line.wrapped = 1;
        EndLine(1);
    }
    if (m_measuring)
        m_line.align = m_style.horzAlign;
    const int top = AlignImageVertically(m_block.lineTop, boxHeight);
    if (!m_measuring) {
        // The link area includes the shadow margin, so hovering the shadow also counts as hovering
        // the link.
        if (m_style.linkKind != HTML_STYLE::LinkNone)
            RecordLink(QRect(m_block.pen, top, boxWidth, boxHeight));
        paint(m_block.pen, top);
    }
    AdvancePen(boxWidth, boxWidth);
}

// Stores edges, with right and bottom one past the rectangle because they are left + width and top
// + height. AreaContains compares inclusively, so QRect(10, 5, 20, 8) gives right 30 and bottom
// 13, and the point (30, 13) still hits.
void CUIHtmlDrawer::RecordLink(const QRect& area)
{
    m_links.push_back(HTML_LINK{area.left(), area.top(), area.left() + area.width(), area.top() + area.height(),
                                m_style.linkKind, m_linkNumber, m_style.linkText});
}

// The list is cleared first, so a null bitmap or a non-positive image size leaves it empty, and
// RenderStrip then draws nothing. Images are cut left to right along the top only. `count` only
// reserves space and does not limit the number of images. A partial image at the right is dropped:
// a 100-wide bitmap with 16-wide images yields 6.
void CUIHtmlDrawer::SetImageList(const QImage& bitmap, int imageWidth, int imageHeight, int count, COLORREF maskColor)
{
    m_imageList.clear();
    m_imageListSize = QSize();
    if (bitmap.isNull() || imageWidth <= 0 || imageHeight <= 0)
        return;
    m_imageList.reserve(static_cast<size_t>(std::max(count, 0)));
    const QRgb mask = ArgbFromColorRef(maskColor, 0);
    for (int left = 0; left + imageWidth <= bitmap.width(); left += imageWidth) {
        QImage image = bitmap.copy(left, 0, imageWidth, imageHeight).convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // Only the RGB part is compared. A matching pixel becomes fully transparent.
                if ((row[x] & 0xFFFFFF) == mask)
                    row[x] = 0;
            }
        }
        m_imageList.push_back(std::move(image));
    }
    m_imageListSize = QSize(imageWidth, imageHeight);
}

void CUIHtmlDrawer::SetImageList(std::uint32_t bitmapResourceId, int imageWidth, int imageHeight, int count,
                                 COLORREF maskColor)
{
    // Loads the bitmap from the program's own resources and reuses the bitmap overload.
    SetImageList(LoadBitmapResource(GetProgramModule(), bitmapResourceId), imageWidth, imageHeight, count, maskColor);
}

// Each call is one tick. An animation moves on when its tick count reaches ticksPerFrame, wrapping
// to frame 0, so a speed of 3 changes frame every third call. A speed of 1 or below changes it
// every call. A starting frame at or past the count wraps to 0 on its first step. Returns 1 when
// any frame changed, so the caller knows to repaint.
int CUIHtmlDrawer::StepAnimation()
{
    int changed = 0;
    for (HTML_ANIMATION& animation : m_animations) {
        if (animation.frames <= 0)
            continue;
        if (++animation.ticks < animation.ticksPerFrame)
            continue;
        animation.frame = animation.frame + 1 >= animation.frames ? 0 : animation.frame + 1;
        animation.ticks = 0;
        changed = 1;
    }
    return changed;
}

namespace {

// Both edges are inclusive, matching the one-past right and bottom stored by RecordLink.
bool AreaContains(const HTML_LINK& link, const QPoint& point)
{
    return point.x() >= link.left && point.x() <= link.right && point.y() >= link.top && point.y() <= link.bottom;
}

} // namespace

// The first recorded area containing the point wins where areas overlap. The repaint window is
// told only when the hot link number changes, with the new number, or kNoHotLink, as wParam.
// Moving within the same link sends nothing. Returns 1 only after setting the hand cursor, which
// needs link text and a loaded cursor, so the caller can choose its own cursor on 0.
int CUIHtmlDrawer::TrackHotLink(const QPoint& point)
{
    const auto found = std::find_if(m_links.begin(), m_links.end(),
                                    [&point](const HTML_LINK& link) { return AreaContains(link, point); });
    const int hot = found != m_links.end() ? found->number : kNoHotLink;
    const bool hand = found != m_links.end() && !found->text.isEmpty() && m_hHandCursor != nullptr;
    if (hot != m_hotLink) {
        m_hotLink = hot;
        if (m_hRepaintWindow != nullptr && m_nRepaintMessage != 0)
            ::SendMessage(m_hRepaintWindow, m_nRepaintMessage, static_cast<WPARAM>(static_cast<intptr_t>(hot)),
                          m_lRepaintParam);
    }
    if (!hand)
        return 0;
    SetCursor(m_hHandCursor);
    return 1;
}

void CUIHtmlDrawer::ActivateLink(const QPoint& point)
{
    const auto found = std::find_if(m_links.begin(), m_links.end(),
                                    [&point](const HTML_LINK& link) { return AreaContains(link, point); });
    if (found == m_links.end() || found->text.isEmpty())
        return;
    // The local copy keeps the text alive through the synchronous SendMessage, whose wParam points
    // into that text's buffer. This holds even if the receiver causes m_links to be rebuilt.
    const HTML_LINK link = *found;
    if (link.kind == HTML_STYLE::LinkTarget)
        OpenLinkTarget(link.text);
    else if (link.kind == HTML_STYLE::LinkMessage && m_hHyperlinkWindow != nullptr && m_nHyperlinkMessage != 0)
        ::SendMessage(m_hHyperlinkWindow, m_nHyperlinkMessage, reinterpret_cast<WPARAM>(link.text.utf16()),
                      m_lHyperlinkParam);
}

// A null window turns repaint notices off by zeroing the message. lParam is always 0.
void CUIHtmlDrawer::SetCallbackRepaint(HWND window)
{
    m_hRepaintWindow = window;
    m_nRepaintMessage = window != nullptr ? WM_TIP_REPAINT : 0;
    m_lRepaintParam = 0;
}

// A null window clears both the message and its parameter, so ActivateLink sends nothing.
void CUIHtmlDrawer::SetCallbackHyperlink(HWND window, UINT message, LPARAM lParam)
{
    m_hHyperlinkWindow = window;
    m_nHyperlinkMessage = window != nullptr ? message : 0;
    m_lHyperlinkParam = window != nullptr ? lParam : 0;
}

// The trimmed text must parse strictly as a URL. Only http or https with a host, or mailto with a
// non-empty path, is opened, with the scheme matched case-insensitively. Anything else returns
// false without opening, for example a relative path or "mailto:" alone.
bool CUIHtmlDrawer::OpenLinkTarget(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    const bool web = (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
    const bool mail = scheme == u"mailto" && !url.path().isEmpty();
    if (!web && !mail)
        return false;
    return QDesktopServices::openUrl(url);
}
