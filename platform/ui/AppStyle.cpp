#include "AppStyle.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QStyleOption>

namespace {

constexpr int kArrowSize = 16;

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
    arrowOption.palette = widget != nullptr ? widget->palette() : QApplication::palette();
    const PrimitiveElement element =
        standardIcon == SP_ToolBarHorizontalExtensionButton ? PE_IndicatorArrowRight : PE_IndicatorArrowDown;
    proxy()->drawPrimitive(element, &arrowOption, &painter, widget);
    return QIcon(arrow);
}
