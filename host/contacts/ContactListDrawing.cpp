/*
 * Drawing helpers for the contact list: a gradient-filled rectangle with optional rounded corners,
 * a description cut to a number of lines, and an avatar width scaled to the picture's shape. The
 * functions share no state, and each saves whatever it changes on the painter.
 */
#include "ContactListDrawing.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr int kAvatarWidth = 36;
constexpr int kMinimumAvatarWidth = 10;

QColor Argb(uint32_t color)
{
    return QColor::fromRgba(color);
}

} // namespace

// left/top/right/bottom are edges, so the rectangle is right − left wide and bottom − top high.
void FillRoundRectGradient(QPainter& painter, int left, int top, int right, int bottom, int rounding, uint32_t start,
                           uint32_t end, uint32_t border, double penWidth, bool vertical)
{
    const QRectF rect(left, top, right - left, bottom - top);
    QLinearGradient gradient(rect.topLeft(), vertical ? rect.bottomLeft() : rect.topRight());
    gradient.setColorAt(0, Argb(start));
    gradient.setColorAt(1, Argb(end));
    // Saving here and restoring at the end keeps the pen, brush, antialiasing and composition mode
    // from leaking into the caller's later drawing.
    painter.save();
    painter.setPen(QPen(Argb(border), penWidth));
    painter.setBrush(gradient);
    if (rounding > 0) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        const double side = rounding;
        QPainterPath path;
        // Each corner arc sits in a rounding×rounding box, so the corner radius is half of
        // rounding. The path runs clockwise from the top of the top-right arc. Each arcTo joins
        // the previous arc's end with a straight edge, and those joins form the four sides.
        path.arcMoveTo(rect.right() - side, rect.top(), side, side, 90);
        path.arcTo(rect.right() - side, rect.top(), side, side, 90, -90);
        path.arcTo(rect.right() - side, rect.bottom() - side, side, side, 0, -90);
        path.arcTo(rect.left(), rect.bottom() - side, side, side, 270, -90);
        path.arcTo(rect.left(), rect.top(), side, side, 180, -90);
        path.closeSubpath();
        painter.drawPath(path);
    } else {
        painter.drawRect(rect);
    }
    painter.restore();
}

// The lines-th line feed sets the cut. For "a\nb\nc" with 2 lines, the feeds sit at 1 and 3, so
// the result is "a\nb[...]". "a\nb\n" stays whole, because nothing follows its second feed. A
// count of 0 or less also keeps the text whole.
QString TrimToLines(const QString& description, int lines)
{
    if (lines <= 0)
        return description;
    qsizetype lineFeed = -1;
    for (int line = 0; line < lines; ++line) {
        lineFeed = description.indexOf(u'\n', lineFeed + 1);
        if (lineFeed < 0)
            return description;
    }
    if (lineFeed + 1 >= description.size())
        return description;
    qsizetype cut = lineFeed;
    if (cut > 0 && description[cut - 1] == u'\r')
        --cut;
    return description.left(cut) + QStringLiteral("[...]");
}

// A wide picture, a square one, or a height of zero or less gets 36. A 20×40 picture gives
// 36·20/40 = 18. A 5×100 picture gives 1, which is raised to the 10 minimum.
int AvatarWidth(int width, int height)
{
    if (width > height || height <= 0)
        return kAvatarWidth;
    return std::max(kAvatarWidth * width / height, kMinimumAvatarWidth);
}
