#pragma once

#include "zaq/zaqContactList.h"
#include "zaq/zaqTypes.h"

#include <QRect>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class CGraphEntry;

// A named set of status and overlay images (or a single decoration) that contact-list items draw. A value type: the
// store keeps its own sets and items keep copies; the image entries stay owned by the store.
struct CIconSet
{
    QString name;
    std::vector<CGraphEntry*> statusImages;
    std::vector<CGraphEntry*> overlayImages;
    int32_t currentStatus = -1;  // index into statusImages of the image to draw
    int32_t currentOverlay = -1; // index into overlayImages of the overlay drawn over it, -1 for none
    int32_t placement = 0;       // 1 in the item's left row of icons, 2 at its right edge; others are not drawn
    QRect area;                  // where the set was last drawn
    std::vector<std::pair<int32_t, int32_t>> statusMap;  // (status code, index into statusImages)
    std::vector<std::pair<int32_t, int32_t>> overlayMap; // (overlay code, index into overlayImages)
    zaqIconPrepareProc prepare = nullptr;
    QString hint; // fixed hint text of the icon

    // The image standing for a status or an overlay code (the first pair with that code), or null when the set has
    // none.
    CGraphEntry* ImageForStatus(int32_t status) const;
    CGraphEntry* ImageForOverlay(int32_t overlay) const;
};
