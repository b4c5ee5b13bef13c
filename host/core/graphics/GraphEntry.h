#pragma once

#include "XImage.h"

#include <QIcon>
#include <QPixmap>
#include <QString>

#include <cstdint>
#include <memory>

// One loaded image of the image store; owned by the store and kept until shutdown.
class CGraphEntry
{
public:
    QString name; // the image id, compared exactly
    int32_t width = 0;
    int32_t height = 0;
    CxImage image;
    QString source;                  // the file the image came from, or "##RESOURCE"
    std::unique_ptr<QIcon> icon;     // made on the first icon request
    std::unique_ptr<QPixmap> bitmap; // made on the first bitmap request
};
