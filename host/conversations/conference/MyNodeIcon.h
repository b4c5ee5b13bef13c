#pragma once

#include "XImage.h"

#include <QRect>
#include <QString>

#include <cstdint>

// One picture of a participant row: a copy of an image-store picture and the name it has there.
class CMyNodeIcon
{
public:
    static constexpr int kSize = 16;

    CMyNodeIcon(const CxImage& picture, const QString& name);
    virtual ~CMyNodeIcon();

    // Releases the picture and empties the rectangle and the name.
    void Clear();

    QString name;
    CxImage picture;
    QRect rectangle{0, 0, kSize, kSize};
    int32_t reserved = 0;
};
