// Draws the program's theme: every picture the host loads from "theme/" at start-up, and the host's status set in
// "theme/setZAQ/". Run once with the output folder; the PNGs it writes are kept under theme/ in the sources. Given a
// second folder it also draws the ignore plug-in's two icons there (plugins/ignore/resources), given a third the Tlen
// plug-in's two (plugins/tlen/resources).
//
// Every icon is drawn on a 16 x 16 design grid and scaled to its size, so all sizes share one look: a dark outline,
// a soft top-to-bottom gradient and one accent colour.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

namespace palette {
// Every picture's edge colour unless a caller passes another. Each hue below comes as a dark and a
// light pair, which Gradient blends from light at the top to dark at the bottom.
const QColor kOutline(0x2E, 0x3A, 0x46);
const QColor kBlue(0x3B, 0x82, 0xC4);
const QColor kBlueLight(0x8C, 0xC4, 0xF0);
const QColor kGreen(0x35, 0xA2, 0x45);
const QColor kGreenLight(0x8E, 0xDB, 0x8E);
const QColor kRed(0xD2, 0x3F, 0x36);
const QColor kRedLight(0xF3, 0x8A, 0x80);
const QColor kYellow(0xE8, 0xA8, 0x1C);
const QColor kYellowLight(0xFF, 0xE0, 0x7A);
const QColor kOrange(0xE5, 0x7A, 0x1E);
const QColor kOrangeLight(0xFF, 0xB8, 0x6A);
const QColor kGrey(0x86, 0x90, 0x9A);
const QColor kGreyLight(0xD8, 0xDE, 0xE3);
const QColor kPurple(0x84, 0x52, 0xC0);
const QColor kPurpleLight(0xC6, 0xA6, 0xEE);
const QColor kBrown(0x9A, 0x6A, 0x3A);
const QColor kBrownLight(0xD9, 0xAE, 0x78);
const QColor kPaper(0xFB, 0xFB, 0xF6);
const QColor kWhite(0xFF, 0xFF, 0xFF);
} // namespace palette

using Drawing = std::function<void(QPainter&)>;

// One output file: a path relative to its set's folder, which may name a subfolder as in
// "setZAQ/ZAQchat.png", a pixel size, and a drawing in 16 x 16 design units that Render scales to
// that size.
struct Picture
{
    const char* file;
    // Edge length of the square image in pixels. Render scales by size / 16, so 32 doubles every
    // coordinate and pen width, and 128 multiplies them by eight.
    int size;
    // Called once with a painter that is already scaled and antialiased. It may leave pen, brush,
    // opacity or transform changed, because Render destroys the painter right after.
    Drawing draw;
};

// A vertical gradient from y = top (light) to y = bottom (dark), constant along x. Callers pass
// their shape's own top and bottom so the whole blend falls inside it; Nodes, for example, passes
// node.y() - 2.4 and node.y() + 2.4. The stops are in the painter's logical units, so they scale
// with the picture.
QBrush Gradient(const QColor& light, const QColor& dark, qreal top = 1, qreal bottom = 15)
{
    QLinearGradient gradient(0, top, 0, bottom);
    gradient.setColorAt(0, light);
    gradient.setColorAt(1, dark);
    return gradient;
}

// Round joins and caps soften corners and line ends that would look jagged at 16 pixels. The width
// is in design units, so a width of 1 becomes 2 pixels in a 32-pixel icon.
QPen Outline(const QColor& colour = palette::kOutline, qreal width = 1)
{
    QPen pen(colour, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// Fills the path and draws its 1-unit edge. The pen and brush stay set on the painter afterwards,
// so callers that then draw dots directly set Qt::NoPen and their own brush first.
void Shape(QPainter& p, const QPainterPath& path, const QBrush& fill, const QColor& outline = palette::kOutline)
{
    p.setPen(Outline(outline));
    p.setBrush(fill);
    p.drawPath(path);
}

// Draws only the path's line with no fill. Open paths from Polyline stay open, which is how
// strokes such as clock hands and letter strokes are drawn.
void Stroke(QPainter& p, const QPainterPath& path, const QColor& colour, qreal width)
{
    p.setPen(Outline(colour, width));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// The corner radius r is used for both axes, in the same units as the rectangle.
QPainterPath RoundRect(qreal x, qreal y, qreal w, qreal h, qreal r)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, w, h), r, r);
    return path;
}

QPainterPath Circle(qreal cx, qreal cy, qreal r)
{
    QPainterPath path;
    path.addEllipse(QPointF(cx, cy), r, r);
    return path;
}

// The first point starts the subpath and each later one adds a straight segment. With closed set,
// a segment back to the first point is added. An empty list gives an empty path.
QPainterPath Polyline(std::initializer_list<QPointF> points, bool closed = false)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF& point : points) {
        if (first)
            path.moveTo(point);
        else
            path.lineTo(point);
        first = false;
    }
    if (closed)
        path.closeSubpath();
    return path;
}

// The program's mark: a speech bubble with a zigzag.
void Logo(QPainter& p)
{
    // The tail triangle is united with the body so the outline runs around one shape, with no edge
    // drawn across the join inside the bubble.
    QPainterPath bubble = RoundRect(1.5, 1.5, 13, 10, 3);
    bubble = bubble.united(Polyline({{4, 11}, {3, 14.5}, {8, 11}}, true));
    Shape(p, bubble, Gradient(palette::kBlueLight, palette::kBlue, 1.5, 12));
    // The zigzag is an open four-point line (top edge, diagonal, bottom edge) stroked in white at
    // 1.6 units.
    Stroke(p, Polyline({{5.2, 4.3}, {10.8, 4.3}, {5.2, 8.7}, {10.8, 8.7}}), palette::kWhite, 1.6);
}

// The 0.12 opacity applies to everything Logo paints after it. Used for the 128-pixel background,
// where the grid is scaled by 8.
void Watermark(QPainter& p)
{
    p.setOpacity(0.12);
    Logo(p);
}

// A status dot: the colour says the status, a small white sign inside says it once more.
void StatusDot(QPainter& p, const QColor& light, const QColor& dark)
{
    // A radius of 6.5 around (8, 8) spans 1.5 to 14.5, the same range as the gradient. The
    // translucent white ellipse at the upper left is a highlight with no outline, so the pen is
    // cleared first.
    Shape(p, Circle(8, 8, 6.5), Gradient(light, dark, 1.5, 14.5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 90));
    p.drawEllipse(QPointF(6.5, 5.8), 3, 2);
}

// A line from (8, 4.5) down to the centre and out to (10.5, 9.5), stroked in the outline colour
// over whatever dot was drawn before. StatusAway and StatusXa share it.
void ClockHands(QPainter& p)
{
    Stroke(p, Polyline({{8, 4.5}, {8, 8}, {10.5, 9.5}}), palette::kOutline, 1.3);
}

void StatusAvailable(QPainter& p)
{
    StatusDot(p, palette::kGreenLight, palette::kGreen);
}

// The three white dots at x = 5, 8 and 11 are drawn after StatusDot so they sit on top of its
// highlight.
void StatusChat(QPainter& p)
{
    StatusDot(p, palette::kGreenLight, palette::kGreen);
    p.setPen(Qt::NoPen);
    p.setBrush(palette::kWhite);
    for (qreal x : {5.0, 8.0, 11.0})
        p.drawEllipse(QPointF(x, 8.5), 1.1, 1.1);
}

// A white bar from x = 4 to 12 and y = 7 to 9.2, just below the dot's centre.
void StatusDnd(QPainter& p)
{
    StatusDot(p, palette::kRedLight, palette::kRed);
    p.setPen(Qt::NoPen);
    p.setBrush(palette::kWhite);
    p.drawRoundedRect(QRectF(4, 7, 8, 2.2), 1, 1);
}

void StatusAway(QPainter& p)
{
    StatusDot(p, palette::kYellowLight, palette::kYellow);
    ClockHands(p);
}

// Besides the clock hands, adds a faint ring of radius 4.6 in the outline colour at alpha 110,
// which separates it from StatusAway's look.
void StatusXa(QPainter& p)
{
    StatusDot(p, palette::kOrangeLight, palette::kOrange);
    ClockHands(p);
    Stroke(p, Circle(8, 8, 4.6), QColor(46, 58, 70, 110), 0.8);
}

// A flat translucent fill with a grey edge instead of the dark one, plus a grey inner ring of
// radius 3, so the dot reads as faded.
void StatusInvisible(QPainter& p)
{
    Shape(p, Circle(8, 8, 6.5), QColor(0xD8, 0xDE, 0xE3, 110), palette::kGrey);
    Stroke(p, Circle(8, 8, 3), palette::kGrey, 1);
}

void StatusUnavailable(QPainter& p)
{
    StatusDot(p, palette::kGreyLight, palette::kGrey);
}

// The Tlen network's statuses: a speech bubble in the status colour with a small "t" in it, and the same marks as
// the host's own set.
void TlenBubble(QPainter& p, const QColor& light, const QColor& dark)
{
    // The tail is added as a second subpath of the same path rather than united. simplified()
    // merges the overlapping subpaths into one outline, so the tail's edge inside the bubble is
    // not stroked.
    QPainterPath bubble = RoundRect(1.5, 1.5, 13, 10.5, 3);
    bubble.moveTo(4, 11);
    bubble.lineTo(3.5, 14.8);
    bubble.lineTo(8, 11);
    bubble.closeSubpath();
    Shape(p, bubble.simplified(), Gradient(light, dark, 1.5, 14.5));
}

// A stem with a hooked foot and a crossbar. The default is white; TlenInvisible passes grey.
void TlenLetter(QPainter& p, const QColor& colour = palette::kWhite)
{
    Stroke(p, Polyline({{7.2, 3.6}, {7.2, 8.6}, {8.2, 9.4}, {9.6, 9}}), colour, 1.5);
    Stroke(p, Polyline({{5.4, 5.6}, {9.6, 5.6}}), colour, 1.4);
}

void TlenAvailable(QPainter& p)
{
    TlenBubble(p, palette::kGreenLight, palette::kGreen);
    TlenLetter(p);
}

// The dots sit at y = 6.8, higher than StatusChat's 8.5, so they stay in the bubble's body above
// the tail, spaced 3.2 apart.
void TlenChat(QPainter& p)
{
    TlenBubble(p, palette::kGreenLight, palette::kGreen);
    p.setPen(Qt::NoPen);
    p.setBrush(palette::kWhite);
    for (qreal x : {4.8, 8.0, 11.2})
        p.drawEllipse(QPointF(x, 6.8), 1.1, 1.1);
}

// The same bar as StatusDnd, raised to y = 5.7 to fit the bubble's body.
void TlenDnd(QPainter& p)
{
    TlenBubble(p, palette::kRedLight, palette::kRed);
    p.setPen(Qt::NoPen);
    p.setBrush(palette::kWhite);
    p.drawRoundedRect(QRectF(4, 5.7, 8, 2.2), 1, 1);
}

// The clock hands are drawn inline rather than through ClockHands, moved up by 1 to 1.4 units to
// fit inside the bubble.
void TlenAway(QPainter& p)
{
    TlenBubble(p, palette::kYellowLight, palette::kYellow);
    Stroke(p, Polyline({{8, 3.5}, {8, 6.8}, {10.5, 8.2}}), palette::kOutline, 1.3);
}

// The faint ring has radius 4 and is centred at y = 6.7, matching the raised hands rather than the
// grid's centre.
void TlenXa(QPainter& p)
{
    TlenBubble(p, palette::kOrangeLight, palette::kOrange);
    Stroke(p, Polyline({{8, 3.5}, {8, 6.8}, {10.5, 8.2}}), palette::kOutline, 1.3);
    Stroke(p, Circle(8, 6.7, 4), QColor(46, 58, 70, 110), 0.8);
}

// Repeats TlenBubble's path because it needs a flat translucent fill and a grey edge, which
// TlenBubble's gradient cannot give. Any change to the bubble's outline must be made in both
// places.
void TlenInvisible(QPainter& p)
{
    QPainterPath bubble = RoundRect(1.5, 1.5, 13, 10.5, 3);
    bubble.moveTo(4, 11);
    bubble.lineTo(3.5, 14.8);
    bubble.lineTo(8, 11);
    bubble.closeSubpath();
    Shape(p, bubble.simplified(), QColor(0xD8, 0xDE, 0xE3, 110), palette::kGrey);
    TlenLetter(p, palette::kGrey);
}

void TlenUnavailable(QPainter& p)
{
    TlenBubble(p, palette::kGreyLight, palette::kGrey);
    TlenLetter(p);
}

// Overlays, drawn over a status icon's lower right corner: no authorization (a question mark on red) and a status
// description (a sheet with lines).
void TlenNoAuthorization(QPainter& p)
{
    // A circle of radius 4 at (11.5, 11.5) spans 7.5 to 15.5, the gradient's range. The rest of
    // the 16 x 16 image stays transparent. The question mark is two cubic curves, a hook and then
    // a drop to y = 12.4, followed by a dot.
    Shape(p, Circle(11.5, 11.5, 4), Gradient(palette::kRedLight, palette::kRed, 7.5, 15.5));
    QPainterPath mark;
    mark.moveTo(10.1, 10.4);
    mark.cubicTo(10.1, 8.6, 12.9, 8.6, 12.9, 10.2);
    mark.cubicTo(12.9, 11.2, 11.5, 11.3, 11.5, 12.4);
    Stroke(p, mark, palette::kWhite, 1.1);
    p.setPen(Qt::NoPen);
    p.setBrush(palette::kWhite);
    p.drawEllipse(QPointF(11.5, 13.9), 0.6, 0.6);
}

void TlenDescription(QPainter& p)
{
    // The sheet spans x 8.5 to 15.5 and y 7.5 to 15.5. Three blue lines at y = 10, 12 and 14 run
    // from x = 10 to 14.
    Shape(p, RoundRect(8.5, 7.5, 7, 8, 1), palette::kPaper, palette::kOutline);
    for (qreal y : {10.0, 12.0, 14.0})
        Stroke(p, Polyline({{10, y}, {14, y}}), palette::kBlue, 0.9);
}

// The transforms map x to dx + 8 + scale * (x - 8) and y to 15 + scale * (y - 15). Scaling
// therefore shrinks the figure around its bottom centre, keeping it on the same baseline, and dx
// is in unscaled units. For example, at scale 0.85 the head centre moves from y = 5.5 to 6.925.
// save and restore keep the transform local to this figure.
void Person(QPainter& p, const QColor& light, const QColor& dark, qreal dx = 0, qreal scale = 1)
{
    p.save();
    p.translate(dx, 0);
    p.translate(8, 15);
    p.scale(scale, scale);
    p.translate(-8, -15);
    QPainterPath body;
    // A dome from (2.5, 14.5) to (13.5, 14.5) with both control points at y = 9.5. closeSubpath
    // adds the flat bottom edge.
    body.moveTo(2.5, 14.5);
    body.cubicTo(2.5, 9.5, 13.5, 9.5, 13.5, 14.5);
    body.closeSubpath();
    Shape(p, body, Gradient(light, dark, 9, 15));
    Shape(p, Circle(8, 5.5, 3.3), Gradient(light, dark, 2, 9));
    p.restore();
}

// A circle of radius 3.5 at (12, 12) covers 8.5 to 15.5 in the lower right. The sign is drawn
// after it so it lies on top; PlusSign, MinusSign and Exclamation are all centred on x = 12.
void Badge(QPainter& p, const QColor& fill, const std::function<void(QPainter&)>& sign)
{
    Shape(p, Circle(12, 12, 3.5), fill);
    sign(p);
}

void PlusSign(QPainter& p)
{
    Stroke(p, Polyline({{10.3, 12}, {13.7, 12}}), palette::kOutline, 1.1);
    Stroke(p, Polyline({{12, 10.3}, {12, 13.7}}), palette::kOutline, 1.1);
}

void MinusSign(QPainter& p)
{
    Stroke(p, Polyline({{10.3, 12}, {13.7, 12}}), palette::kOutline, 1.1);
}

void Exclamation(QPainter& p)
{
    Stroke(p, Polyline({{12, 10.2}, {12, 12.3}}), palette::kWhite, 1.2);
    p.setPen(Qt::NoPen);
    p.setBrush(palette::kWhite);
    p.drawEllipse(QPointF(12, 13.9), 0.65, 0.65);
}

// Ten vertices that alternate between r and 0.45 r, starting straight up (y grows downward) and
// stepping 36 degrees. For ChatRole's call (12.5, 3.8, 3.2), the first point is (12.5, 0.6). The
// gradient spans the star's full height, cy - r to cy + r.
void Star(QPainter& p, qreal cx, qreal cy, qreal r)
{
    QPainterPath star;
    for (int i = 0; i < 10; ++i) {
        const qreal radius = i % 2 == 0 ? r : r * 0.45;
        const qreal angle = -M_PI / 2 + i * M_PI / 5;
        const QPointF point(cx + radius * std::cos(angle), cy + radius * std::sin(angle));
        if (i == 0)
            star.moveTo(point);
        else
            star.lineTo(point);
    }
    star.closeSubpath();
    Shape(p, star, Gradient(palette::kYellowLight, palette::kYellow, cy - r, cy + r));
}

// The body, the paper tip reaching x = -7 and the cap from x = 5 to 7 are laid along the x axis
// around the origin, then rotated about the grid's centre. restore comes before the dots so they
// are not rotated. When inactive, the pencil is grey and the three blue dots are skipped.
void Pencil(QPainter& p, bool active)
{
    p.save();
    p.translate(8, 8);
    p.rotate(-45);
    const QColor body = active ? palette::kYellow : palette::kGrey;
    const QColor bodyLight = active ? palette::kYellowLight : palette::kGreyLight;
    Shape(p, RoundRect(-3.5, -1.8, 8.5, 3.6, 0.6), Gradient(bodyLight, body, -1.8, 1.8));
    Shape(p, Polyline({{-3.5, -1.8}, {-7, 0}, {-3.5, 1.8}}, true), palette::kPaper);
    Shape(p, RoundRect(5, -1.8, 2, 3.6, 0.6), active ? palette::kRedLight : palette::kGreyLight);
    p.restore();
    if (!active)
        return;
    p.setPen(Qt::NoPen);
    p.setBrush(palette::kBlue);
    for (qreal x : {9.5, 11.8, 14.1})
        p.drawEllipse(QPointF(x, 14), 0.9, 0.9);
}

// The handset is an open curve stroked twice: wide in the outline colour, then narrow in blue on
// top, which gives an outlined tube. The keys are a 2 x 3 grid of dots at x = 5.5, 8 and 10.5 and
// y = 10 and 12.2.
void Phone(QPainter& p)
{
    Shape(p, RoundRect(2.5, 7.5, 11, 7, 1.5), Gradient(palette::kGreyLight, palette::kGrey, 7.5, 14.5));
    QPainterPath handset;
    handset.moveTo(2.5, 6.5);
    handset.cubicTo(3.5, 1.5, 12.5, 1.5, 13.5, 6.5);
    Stroke(p, handset, palette::kOutline, 3);
    Stroke(p, handset, palette::kBlue, 1.4);
    p.setPen(Qt::NoPen);
    p.setBrush(palette::kOutline);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            p.drawEllipse(QPointF(5.5 + 2.5 * col, 10 + 2.2 * row), 0.7, 0.7);
}

void Mobile(QPainter& p)
{
    // The default gradient range 1 to 15 roughly covers the body's 1.5 to 14.5. The screen and the
    // button are drawn over it.
    Shape(p, RoundRect(4.5, 1.5, 7, 13, 1.5), Gradient(palette::kGrey, palette::kOutline));
    Shape(p, RoundRect(6, 3.5, 4, 6.5, 0.5), Gradient(palette::kWhite, palette::kBlueLight, 3.5, 10));
    p.setPen(Qt::NoPen);
    p.setBrush(palette::kGreyLight);
    p.drawEllipse(QPointF(8, 12.3), 0.9, 0.9);
}

void OpenFolder(QPainter& p)
{
    // The back of the folder with its tab is drawn first. The slanted front flap drawn next covers
    // its lower part.
    Shape(p, Polyline({{1.5, 13.5}, {1.5, 3.5}, {6, 3.5}, {7.5, 5}, {13.5, 5}, {13.5, 13.5}}, true),
          Gradient(palette::kBrownLight, palette::kBrown));
    Shape(p, Polyline({{1.5, 13.5}, {4, 7.5}, {15, 7.5}, {13.5, 13.5}}, true),
          Gradient(palette::kYellowLight, palette::kYellow, 7.5, 13.5));
}

void Envelope(QPainter& p)
{
    Shape(p, RoundRect(1.5, 3.5, 13, 9, 1), Gradient(palette::kPaper, palette::kGreyLight, 3.5, 12.5));
    Stroke(p, Polyline({{2, 4}, {8, 9}, {14, 4}}), palette::kOutline, 1);
}

// The triangle of links is stroked first, so the node circles drawn after it cover the line ends.
// Each node's gradient follows its own y.
void Nodes(QPainter& p)
{
    Stroke(p, Polyline({{4, 12}, {8, 4}, {12, 12}, {4, 12}}), palette::kOutline, 1.2);
    for (const QPointF& node : {QPointF(8, 4), QPointF(4, 12), QPointF(12, 12)})
        Shape(p, Circle(node.x(), node.y(), 2.4),
              Gradient(palette::kBlueLight, palette::kBlue, node.y() - 2.4, node.y() + 2.4));
}

void NotOnList(QPainter& p)
{
    // A grey figure shrunk to 0.85 and moved 1.5 units left, so the orange badge in the lower
    // right covers less of it.
    Person(p, palette::kGreyLight, palette::kGrey, -1.5, 0.85);
    Badge(p, palette::kOrange, Exclamation);
}

void Expander(QPainter& p, bool opened)
{
    // The horizontal bar is always drawn. The vertical one is added only when closed, giving a
    // plus when closed and a minus when opened.
    Shape(p, RoundRect(3.5, 3.5, 9, 9, 2), Gradient(palette::kWhite, palette::kGreyLight, 3.5, 12.5), palette::kGrey);
    Stroke(p, Polyline({{5.5, 8}, {10.5, 8}}), palette::kOutline, 1.3);
    if (!opened)
        Stroke(p, Polyline({{8, 5.5}, {8, 10.5}}), palette::kOutline, 1.3);
}

void MetaContact(QPainter& p, bool opened)
{
    // The grey figure on the right is drawn first, so the larger blue one on the left overlaps it.
    // The badge shows a minus when opened and a plus when closed.
    Person(p, palette::kGreyLight, palette::kGrey, 2, 0.8);
    Person(p, palette::kBlueLight, palette::kBlue, -2.5, 0.85);
    Badge(p, palette::kWhite, opened ? MinusSign : PlusSign);
}

// The tail starts 0.5 units above the body's bottom edge, so the union overlaps and yields one
// outline. Its tip lies 3 units below that edge.
QPainterPath Bubble(qreal x, qreal y, qreal w, qreal h)
{
    QPainterPath bubble = RoundRect(x, y, w, h, 2.5);
    return bubble.united(Polyline({{x + 2.5, y + h - 0.5}, {x + 1.5, y + h + 3}, {x + 6, y + h - 0.5}}, true));
}

// An event tab is an orange bubble with white dots. Otherwise the bubble is white to light blue
// with blue dots; in both cases the dots sit at y = 7.
void Tab(QPainter& p, bool event)
{
    if (event)
        Shape(p, Bubble(1.5, 2.5, 13, 9), Gradient(palette::kOrangeLight, palette::kOrange, 2.5, 11.5));
    else
        Shape(p, Bubble(1.5, 2.5, 13, 9), Gradient(palette::kWhite, palette::kBlueLight, 2.5, 11.5));
    p.setPen(Qt::NoPen);
    p.setBrush(event ? palette::kWhite : palette::kBlue);
    for (qreal x : {5.0, 8.0, 11.0})
        p.drawEllipse(QPointF(x, 7), 1, 1);
}

// A full-size figure, with a star at the upper right only when asked, which in the theme is only
// for the owner.
void ChatRole(QPainter& p, const QColor& light, const QColor& dark, bool star)
{
    Person(p, light, dark);
    if (star)
        Star(p, 12.5, 3.8, 3.2);
}

// An open path: up the left side, an arc from 180 degrees sweeping -180 over the top to (11, 5),
// then down to (11, 8). It is stroked wide and dark, then narrow and light, for a tube. The body
// is drawn after it and covers the shackle's ends.
void Padlock(QPainter& p)
{
    QPainterPath shackle;
    shackle.moveTo(5, 8);
    shackle.lineTo(5, 5);
    shackle.arcTo(QRectF(5, 2, 6, 6), 180, -180);
    shackle.lineTo(11, 8);
    Stroke(p, shackle, palette::kOutline, 2.4);
    Stroke(p, shackle, palette::kGreyLight, 1);
    Shape(p, RoundRect(3.5, 7.5, 9, 7, 1.2), Gradient(palette::kYellowLight, palette::kYellow, 7.5, 14.5));
    Stroke(p, Polyline({{8, 10}, {8, 12}}), palette::kOutline, 1.5);
}

void Chat(QPainter& p)
{
    // The grey bubble at the lower right is drawn first, so the blue one at the upper left lies
    // over it.
    Shape(p, Bubble(5.5, 5.5, 9.5, 6.5), Gradient(palette::kWhite, palette::kGreyLight, 5.5, 12));
    Shape(p, Bubble(1, 1.5, 9.5, 6.5), Gradient(palette::kBlueLight, palette::kBlue, 1.5, 8));
}

QPainterPath Sheet(qreal x, qreal y, qreal w, qreal h)
{
    // A rectangle whose top right corner is cut off by a 3-unit fold.
    const qreal fold = 3;
    return Polyline({{x, y}, {x + w - fold, y}, {x + w, y + fold}, {x + w, y + h}, {x, y + h}}, true);
}

void SheetWithLines(QPainter& p, qreal x, qreal y, qreal w, qreal h)
{
    Shape(p, Sheet(x, y, w, h), Gradient(palette::kWhite, palette::kPaper, y, y + h));
    // The crease outlines the cut corner. Ruled lines start at y + 5 and step by 2 while below y +
    // h - 1. For Message (y 1.5, h 13) they fall at 6.5, 8.5, 10.5 and 12.5. For Copy's first
    // sheet (h 10) they fall only at 6.5 and 8.5.
    Stroke(p, Polyline({{x + w - 3, y}, {x + w - 3, y + 3}, {x + w, y + 3}}), palette::kOutline, 0.8);
    for (qreal line = y + 5; line < y + h - 1; line += 2)
        Stroke(p, Polyline({{x + 2, line}, {x + w - 2, line}}), palette::kGrey, 0.8);
}

void Message(QPainter& p)
{
    SheetWithLines(p, 3.5, 1.5, 9, 13);
}

void Arrow(QPainter& p)
{
    // A seven-point arrow pointing right, filling x 8.5 to 15 in the lower right corner. SendFile
    // draws it over its sheet.
    Shape(p, Polyline({{8.5, 10}, {11.5, 10}, {11.5, 8}, {15, 11.5}, {11.5, 15}, {11.5, 13}, {8.5, 13}}, true),
          Gradient(palette::kGreenLight, palette::kGreen, 8, 15));
}

void SendFile(QPainter& p)
{
    SheetWithLines(p, 1.5, 1.5, 9, 12);
    Arrow(p);
}

void Landscape(QPainter& p)
{
    // A sky from light blue to white, then a sun with no outline, then hills, whose polygon is
    // drawn last over the sun's lower edge.
    Shape(p, RoundRect(1.5, 2.5, 13, 11, 1), Gradient(palette::kBlueLight, palette::kWhite, 2.5, 13.5));
    p.setPen(Qt::NoPen);
    p.setBrush(palette::kYellow);
    p.drawEllipse(QPointF(10.5, 5.8), 1.6, 1.6);
    Shape(p, Polyline({{2, 13}, {6, 7.5}, {9, 11}, {10.5, 9.5}, {14, 13}}, true),
          Gradient(palette::kGreenLight, palette::kGreen, 7.5, 13));
}

void SendPicture(QPainter& p)
{
    Landscape(p);
}

void Gear(QPainter& p)
{
    QPainterPath gear;
    const int teeth = 8;
    // 32 points around the centre, 11.25 degrees apart. In each group of four, points 1 and 2 lie
    // at radius 7 (a tooth's tip) and points 0 and 3 at 5.2 (the root), giving 8 teeth. The first
    // point is (13.2, 8). The hole of radius 2.2 is subtracted so it stays transparent.
    for (int i = 0; i < teeth * 4; ++i) {
        const qreal radius = (i % 4 == 1 || i % 4 == 2) ? 7 : 5.2;
        const qreal angle = i * 2 * M_PI / (teeth * 4);
        const QPointF point(8 + radius * std::cos(angle), 8 + radius * std::sin(angle));
        if (i == 0)
            gear.moveTo(point);
        else
            gear.lineTo(point);
    }
    gear.closeSubpath();
    gear = gear.subtracted(Circle(8, 8, 2.2));
    Shape(p, gear, Gradient(palette::kGreyLight, palette::kGrey));
}

void Power(QPainter& p)
{
    Shape(p, Circle(8, 8, 6.5), Gradient(palette::kRedLight, palette::kRed, 1.5, 14.5));
    QPainterPath arc;
    // arcMoveTo starts at 120 degrees without a line, and the 300-degree sweep ends at 60 degrees.
    // That leaves a gap around the top for the vertical stroke from y = 3.5 to 8.
    arc.arcMoveTo(QRectF(4.5, 4.5, 7, 7), 120);
    arc.arcTo(QRectF(4.5, 4.5, 7, 7), 120, 300);
    Stroke(p, arc, palette::kWhite, 1.4);
    Stroke(p, Polyline({{8, 3.5}, {8, 8}}), palette::kWhite, 1.4);
}

void Console(QPainter& p)
{
    // A dark screen with a light strip along its top, a green prompt chevron and a white cursor
    // line.
    Shape(p, RoundRect(1.5, 2.5, 13, 11, 1.5), Gradient(palette::kGrey, palette::kOutline, 2.5, 13.5));
    p.setPen(Qt::NoPen);
    p.setBrush(palette::kGreyLight);
    p.drawRect(QRectF(2, 3, 12, 2));
    Stroke(p, Polyline({{4, 7}, {6.5, 9}, {4, 11}}), palette::kGreenLight, 1.2);
    Stroke(p, Polyline({{8, 11}, {11.5, 11}}), palette::kWhite, 1.2);
}

void Globe(QPainter& p)
{
    Shape(p, Circle(8, 8, 6.5), Gradient(palette::kBlueLight, palette::kBlue, 1.5, 14.5));
    QPainterPath lines;
    lines.addEllipse(QPointF(8, 8), 2.8, 6.5);
    lines.moveTo(1.5, 8);
    lines.lineTo(14.5, 8);
    lines.moveTo(2.8, 4.8);
    lines.lineTo(13.2, 4.8);
    lines.moveTo(2.8, 11.2);
    lines.lineTo(13.2, 11.2);
    // A meridian ellipse, the equator and two parallels, all in translucent white. The rim is
    // stroked again afterwards so it lies over the lines' ends.
    Stroke(p, lines, QColor(255, 255, 255, 200), 0.8);
    Stroke(p, Circle(8, 8, 6.5), palette::kOutline, 1);
}

void Archive(QPainter& p)
{
    // The box body is drawn first, then the lid overlapping its top, then the paper label on the
    // front.
    Shape(p, RoundRect(2.5, 6.5, 11, 8, 1), Gradient(palette::kBrownLight, palette::kBrown, 6.5, 14.5));
    Shape(p, RoundRect(1.5, 2.5, 13, 4, 1), Gradient(palette::kBrownLight, palette::kBrown, 2.5, 6.5));
    Shape(p, RoundRect(6, 8.5, 4, 2, 0.8), palette::kPaper);
}

void Copy(QPainter& p)
{
    SheetWithLines(p, 1.5, 1.5, 8.5, 10);
    // The second sheet, offset down and to the right, is drawn later and covers part of the first.
    SheetWithLines(p, 6, 5, 8.5, 10);
}

void Warning(QPainter& p)
{
    QPainterPath triangle = Polyline({{8, 1.5}, {15, 14.5}, {1, 14.5}}, true);
    Shape(p, triangle, Gradient(palette::kYellowLight, palette::kYellow, 1.5, 14.5));
    Stroke(p, Polyline({{8, 5.8}, {8, 10}}), palette::kOutline, 1.6);
    p.setPen(Qt::NoPen);
    p.setBrush(palette::kOutline);
    p.drawEllipse(QPointF(8, 12.3), 0.9, 0.9);
}

// A square with two round knobs united at the top and right and a notch subtracted from its left
// edge. The notch stays transparent.
void Puzzle(QPainter& p)
{
    QPainterPath piece = RoundRect(2.5, 4.5, 9, 9, 1);
    piece = piece.united(Circle(7, 3.2, 2));
    piece = piece.united(Circle(12.8, 9, 2));
    piece = piece.subtracted(Circle(2.5, 9, 1.6));
    Shape(p, piece, Gradient(palette::kGreenLight, palette::kGreen));
}

// A 7 x 5.5 screen at (x, y) with a neck and foot reaching y + 7.3.
void Monitor(QPainter& p, qreal x, qreal y)
{
    Shape(p, RoundRect(x, y, 7, 5.5, 0.8), Gradient(palette::kBlueLight, palette::kBlue, y, y + 5.5));
    Stroke(p, Polyline({{x + 2, y + 7.3}, {x + 5, y + 7.3}}), palette::kOutline, 1.2);
    Stroke(p, Polyline({{x + 3.5, y + 5.5}, {x + 3.5, y + 7.3}}), palette::kOutline, 1);
}

void Network(QPainter& p)
{
    // The cable is drawn before the monitors so they cover its ends. The monitors sit at the upper
    // left and the lower right.
    Stroke(p, Polyline({{5, 8}, {5, 10}, {11, 10}, {11, 8}}), palette::kOutline, 1);
    Monitor(p, 0.5, 1.5);
    Monitor(p, 8.5, 7);
}

void Heart(QPainter& p)
{
    // Four cubic curves: from the bottom tip up the left lobe to the dip at (8, 4.8), then over
    // the right lobe back to the tip. Every point mirrors around x = 8.
    QPainterPath heart;
    heart.moveTo(8, 14);
    heart.cubicTo(1, 9, 0.5, 3, 4.5, 2.5);
    heart.cubicTo(6.5, 2.3, 7.6, 3.5, 8, 4.8);
    heart.cubicTo(8.4, 3.5, 9.5, 2.3, 11.5, 2.5);
    heart.cubicTo(15.5, 3, 15, 9, 8, 14);
    Shape(p, heart, Gradient(palette::kRedLight, palette::kRed, 2.5, 14));
}

void Eraser(QPainter& p)
{
    // The white and red halves meet at x = -1 along the rotated axis. The ground line is drawn
    // after restore, so it stays level.
    p.save();
    p.translate(8, 8);
    p.rotate(-35);
    Shape(p, RoundRect(-6, -3, 5, 6, 1), Gradient(palette::kWhite, palette::kGreyLight, -3, 3));
    Shape(p, RoundRect(-1, -3, 7, 6, 1), Gradient(palette::kRedLight, palette::kRed, -3, 3));
    p.restore();
    Stroke(p, Polyline({{1.5, 14.5}, {14.5, 14.5}}), palette::kGrey, 1);
}

void TabClose(QPainter& p)
{
    Shape(p, RoundRect(2.5, 2.5, 11, 11, 2.5), Gradient(palette::kWhite, palette::kGreyLight, 2.5, 13.5),
          palette::kGrey);
    Stroke(p, Polyline({{5.5, 5.5}, {10.5, 10.5}}), palette::kOutline, 1.4);
    Stroke(p, Polyline({{10.5, 5.5}, {5.5, 10.5}}), palette::kOutline, 1.4);
}

// Fills the whole grid with no outline; at 64 pixels the scale is 4. One translucent white brush
// paints both the body, which reaches the bottom edge at y = 16, and the head.
void Avatar(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Gradient(palette::kGreyLight, palette::kGrey, 0, 16));
    p.drawRoundedRect(QRectF(0, 0, 16, 16), 1.5, 1.5);
    QPainterPath body;
    body.moveTo(2.5, 16);
    body.cubicTo(2.5, 9.5, 13.5, 9.5, 13.5, 16);
    body.closeSubpath();
    p.setBrush(QColor(255, 255, 255, 225));
    p.drawPath(body);
    p.drawEllipse(QPointF(8, 6.2), 3.3, 3.3);
}

// A person behind a red no-entry sign: a blocked contact.
void BlockedPerson(QPainter& p)
{
    Person(p, palette::kBlueLight, palette::kBlue);
    // The red circle takes the badge's place at (12, 12) with radius 3.5, and the white bar across
    // it is drawn last.
    Shape(p, Circle(12, 12, 3.5), palette::kRed);
    Stroke(p, Polyline({{10.2, 12}, {13.8, 12}}), palette::kWhite, 1.4);
}

// The ignore plug-in's PNG resources 101 and 102.
std::vector<Picture> MutelistPictures()
{
    // The same drawing at 16 and 32 pixels. Render names the files inside the folder given as the
    // second argument.
    return {{"101.png", 16, BlockedPerson}, {"102.png", 32, BlockedPerson}};
}

// The Tlen plug-in's options page icons 100 and 101.
std::vector<Picture> CorvetPictures()
{
    return {{"100.png", 16, TlenAvailable}, {"101.png", 32, TlenAvailable}};
}

// Files are written in list order. Paths that name a subfolder get it created by Render. Lambdas
// adapt drawings that need extra arguments to the one-argument Drawing type, and the
// using-directive lets them name colours without the namespace.
std::vector<Picture> ThemePictures()
{
    using namespace palette;
    return {
        {"logoBackground.png", 128, Watermark},
        {"logoIcon48.png", 48, Logo},
        {"logoIcon32.png", 32, Logo},
        {"logoIcon16.png", 16, Logo},
        {"iconTnOn.png", 16, [](QPainter& p) { Pencil(p, true); }},
        {"iconTnOff.png", 16, [](QPainter& p) { Pencil(p, false); }},
        {"iconPhone.png", 16, Phone},
        {"iconMobile.png", 16, Mobile},
        {"iconOpen.png", 16, OpenFolder},
        {"iconMail.png", 16, Envelope},
        {"iconIP.png", 16, Nodes},
        {"iconNotOnList.png", 16, NotOnList},
        {"iconGroupOpened.png", 16, [](QPainter& p) { Expander(p, true); }},
        {"iconGroupClosed.png", 16, [](QPainter& p) { Expander(p, false); }},
        {"iconMetaOpened.png", 16, [](QPainter& p) { MetaContact(p, true); }},
        {"iconMetaClosed.png", 16, [](QPainter& p) { MetaContact(p, false); }},
        {"iconTabNormal.png", 16, [](QPainter& p) { Tab(p, false); }},
        {"iconTabEvent.png", 16, [](QPainter& p) { Tab(p, true); }},
        {"iconChatUser.png", 16, [](QPainter& p) { ChatRole(p, kBlueLight, kBlue, false); }},
        {"iconChatOwner.png", 16, [](QPainter& p) { ChatRole(p, kOrangeLight, kOrange, true); }},
        {"iconChatOper.png", 16, [](QPainter& p) { ChatRole(p, kGreenLight, kGreen, false); }},
        {"iconChatSuperUser.png", 16, [](QPainter& p) { ChatRole(p, kPurpleLight, kPurple, false); }},
        {"iconEncryption.png", 16, Padlock},
        {"iconChat.png", 16, Chat},
        {"iconMessage.png", 16, Message},
        {"iconSendFile.png", 16, SendFile},
        {"iconSendPicture.png", 16, SendPicture},
        {"iconSettings.png", 16, Gear},
        {"iconExit.png", 16, Power},
        {"iconConsole.png", 16, Console},
        {"iconWeb.png", 16, Globe},
        {"iconArchive.png", 16, Archive},
        {"iconCopy.png", 16, Copy},
        {"iconWarning32.png", 32, Warning},
        {"iconPlugin.png", 16, Puzzle},
        {"iconPlugin32.png", 32, Puzzle},
        {"iconNetwork.png", 16, Network},
        {"iconDonate.png", 16, Heart},
        {"iconClear.png", 16, Eraser},
        {"iconTabClose.png", 16, TabClose},
        {"defaultAvatar.png", 64, Avatar},
        {"setZAQ/ZAQavailable.png", 16, StatusAvailable},
        {"setZAQ/ZAQchat.png", 16, StatusChat},
        {"setZAQ/ZAQdnd.png", 16, StatusDnd},
        {"setZAQ/ZAQaway.png", 16, StatusAway},
        {"setZAQ/ZAQxa.png", 16, StatusXa},
        {"setZAQ/ZAQinvisible.png", 16, StatusInvisible},
        {"setZAQ/ZAQunavailable.png", 16, StatusUnavailable},
        {"setTLEN/TLENavailable.png", 16, TlenAvailable},
        {"setTLEN/TLENchat.png", 16, TlenChat},
        {"setTLEN/TLENdnd.png", 16, TlenDnd},
        {"setTLEN/TLENaway.png", 16, TlenAway},
        {"setTLEN/TLENxa.png", 16, TlenXa},
        {"setTLEN/TLENinvisible.png", 16, TlenInvisible},
        {"setTLEN/TLENunavailable.png", 16, TlenUnavailable},
        {"setTLEN/TLENnol.png", 16, TlenNoAuthorization},
        {"setTLEN/TLENdesc.png", 16, TlenDescription},
    };
}

bool Render(const Picture& picture, const QDir& folder)
{
    // The image is painted premultiplied and converted to plain ARGB32 only for saving. The
    // transparent fill keeps every unpainted pixel transparent.
    QImage image(picture.size, picture.size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Maps the 16-unit grid onto the image. For a 48-pixel logo the factor is 3, so the
        // bubble's 13-unit width becomes 39 pixels.
        painter.scale(picture.size / 16.0, picture.size / 16.0);
        // The painter lives in its own block, so painting ends when it is destroyed, before the
        // image is converted and saved.
        picture.draw(painter);
    }
    const QString path = folder.filePath(QString::fromLatin1(picture.file));
    // Creates the file's folder part under the set's folder: "setZAQ" for "setZAQ/ZAQchat.png", or
    // "." for a bare name. If this fails, save returns false.
    folder.mkpath(QFileInfo(QString::fromLatin1(picture.file)).path());
    return image.convertToFormat(QImage::Format_ARGB32).save(path, "PNG");
}

} // namespace

int main(int argc, char** argv)
{
    // Set before QGuiApplication is constructed, so the offscreen platform is chosen and no
    // display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr,
                     "usage: zaq-themegen <theme folder> [<mutelist resources folder> [<corvet resources folder>]]\n");
        return 2;
    }
    // Pairs each output folder with its picture list. The theme set always comes first; the second
    // argument adds the ignore set and the third the Tlen set.
    std::vector<std::pair<QDir, std::vector<Picture>>> sets{{QDir(QString::fromLocal8Bit(argv[1])), ThemePictures()}};
    if (argc >= 3)
        sets.emplace_back(QDir(QString::fromLocal8Bit(argv[2])), MutelistPictures());
    if (argc == 4)
        sets.emplace_back(QDir(QString::fromLocal8Bit(argv[3])), CorvetPictures());
    for (const auto& [folder, pictures] : sets) {
        // Creates the output folder itself, with any missing parents, before its files are
        // written.
        folder.mkpath(QStringLiteral("."));
        for (const Picture& picture : pictures) {
            // Stops at the first file that cannot be written and returns 1. Files written before
            // it stay on disk.
            if (!Render(picture, folder)) {
                std::fprintf(stderr, "cannot write %s\n", picture.file);
                return 1;
            }
        }
    }
    return 0;
}
