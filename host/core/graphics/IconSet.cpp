/*
 * Finds the status or overlay image a set keeps for a code by scanning the set's code-to-index
 * pairs.
 */
#include "IconSet.h"

namespace {

CGraphEntry* ImageForCode(const std::vector<std::pair<int32_t, int32_t>>& map, const std::vector<CGraphEntry*>& images,
                          int32_t code)
{
    for (const auto& [mappedCode, index] : map) {
        if (mappedCode != code)
            continue;
        // A stored index outside the image list gives null at once, without trying any later pair
        // with the same code.
        if (index < 0 || static_cast<size_t>(index) >= images.size())
            return nullptr;
        return images[static_cast<size_t>(index)];
    }
    return nullptr;
}

} // namespace

CGraphEntry* CIconSet::ImageForStatus(int32_t status) const
{
    return ImageForCode(statusMap, statusImages, status);
}

CGraphEntry* CIconSet::ImageForOverlay(int32_t overlay) const
{
    return ImageForCode(overlayMap, overlayImages, overlay);
}
