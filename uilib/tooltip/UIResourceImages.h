#pragma once

#include "Resources.h"

#include <QImage>
#include <QSize>

// The pictures of loaded modules that tip texts name by number, from the window layer's resources: bitmaps and
// icons (any image format); an icon is brought to `size` unless that is empty. Null for an unknown resource.
inline QImage LoadBitmapResource(HMODULE module, UINT id)
{
    return QImage::fromData(LoadResourceData(module, RT_BITMAP, id));
}

inline QImage LoadIconResource(HMODULE module, UINT id, const QSize& size)
{
    const QImage icon = QImage::fromData(LoadResourceData(module, RT_ICON, id));
    if (icon.isNull() || size.isEmpty() || icon.size() == size)
        return icon;
    return icon.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
