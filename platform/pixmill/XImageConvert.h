#pragma once

#include "XImage.h"

#include <QIcon>
#include <QPixmap>

// The utility module's conversions of a picture to the platform's icon and bitmap; both keep the alpha channel.
// A bitmap needs the application's GUI to exist.
QIcon lutIconFromXImage(const CxImage& image);
QPixmap lutBitmapFromXImage(const CxImage& image);
