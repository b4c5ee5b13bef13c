#pragma once

#include "UiExport.h"

#include <QProxyStyle>

// The program's style: the platform's, except that the tool bar and menu bar extension buttons draw their arrows
// instead of reading Qt's icon files, whose reading would load every image plug-in at the first menu bar, and that a
// scroll bar's thumb is drawn darker than its track (the platform's lighter thumb reads as the track).
class ZAQUI_EXPORT CAppStyle : public QProxyStyle
{
public:
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
};
