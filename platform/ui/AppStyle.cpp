/*
 * Draws two things itself and passes everything else to the wrapped style. It paints the tool bar
 * extension arrows into a 16 x 16 pixmap through the style's own primitives. It also draws scroll
 * bars without the base thumb and then paints a rounded thumb over them. The thumb's shade depends
 * on whether the thumb is the active sub-control and on its pressed or hovered state.
 */
#include "AppStyle.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QStyleOption>

namespace {

constexpr int kArrowSize = 16;
// How much darker than the button colour the thumb is drawn: at rest, under the pointer, held.
constexpr int kThumbDarker = 150;
// QColor::darker divides the brightness by factor/100. A button brightness of 240 gives 160 at
// rest, 141 under the pointer and 126 while held.
constexpr int kHoveredThumbDarker = 170;
constexpr int kPressedThumbDarker = 190;
// Shrinks the thumb by 2 px on each side, so some track shows around it.
constexpr int kThumbInset = 2;
constexpr qreal kThumbRadius = 3;

QColor ThumbColour(const QStyleOptionSlider& bar)
{
    const QColor button = bar.palette.color(QPalette::Button);
    // A thumb that is not the active sub-control keeps the resting shade, even when the pointer is
    // elsewhere on the bar. A pressed thumb takes precedence over hover.
    if (!(bar.activeSubControls & QStyle::SC_ScrollBarSlider))
        return button.darker(kThumbDarker);
    if (bar.state & QStyle::State_Sunken)
        return button.darker(kPressedThumbDarker);
    return bar.state & QStyle::State_MouseOver ? button.darker(kHoveredThumbDarker) : button.darker(kThumbDarker);
}

} // namespace

QIcon CAppStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option, const QWidget* widget) const
{
    if (standardIcon != SP_ToolBarHorizontalExtensionButton && standardIcon != SP_ToolBarVerticalExtensionButton)
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    QPixmap arrow(kArrowSize, kArrowSize);
    arrow.fill(Qt::transparent);
    QPainter painter(&arrow);
    QStyleOption arrowOption;
    arrowOption.rect = arrow.rect();
    // Without a widget, the application palette colours the arrow.
    arrowOption.palette = widget != nullptr ? widget->palette() : QApplication::palette();
    const PrimitiveElement element =
        standardIcon == SP_ToolBarHorizontalExtensionButton ? PE_IndicatorArrowRight : PE_IndicatorArrowDown;
    // Going through proxy() lets a style that wraps this one still draw the arrow.
    proxy()->drawPrimitive(element, &arrowOption, &painter, widget);
    return QIcon(arrow);
}

void CAppStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                   const QWidget* widget) const
{
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    // Other controls, and scroll bars whose option omits the thumb, are drawn entirely by the base
    // style.
    if (control != CC_ScrollBar || bar == nullptr || !(bar->subControls & SC_ScrollBarSlider)) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // The base style draws the track and buttons from a copy with the slider sub-control removed,
    // so it paints no thumb under the one drawn below.
    QStyleOptionSlider withoutThumb(*bar);
    withoutThumb.subControls &= ~SC_ScrollBarSlider;
    QProxyStyle::drawComplexControl(control, &withoutThumb, painter, widget);
    const QRect thumb = proxy()->subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
    // A disabled bar or an empty thumb rectangle gets no thumb at all.
    if (thumb.isEmpty() || !(bar->state & State_Enabled))
        return;
    // save and restore keep the antialiasing, pen and brush from leaking into the caller's
    // painter.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(ThumbColour(*bar));
    painter->drawRoundedRect(QRectF(thumb.adjusted(kThumbInset, kThumbInset, -kThumbInset, -kThumbInset)), kThumbRadius,
                             kThumbRadius);
    painter->restore();
}
