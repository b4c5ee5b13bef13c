/*
 * Wraps a valid picture's image as a platform icon or bitmap; an empty picture gives a null one.
 */
#include "XImageConvert.h"

QIcon lutIconFromXImage(const CxImage& image)
{
    if (!image.IsValid())
        return {};
    return QIcon(QPixmap::fromImage(image.Image()));
}

QPixmap lutBitmapFromXImage(const CxImage& image)
{
    if (!image.IsValid())
        return {};
    return QPixmap::fromImage(image.Image());
}
