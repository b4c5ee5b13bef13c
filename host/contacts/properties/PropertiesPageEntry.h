#pragma once

#include "zaq/zaqProperties.h"

#include <QString>

#include <cstdint>
#include <memory>

class CxImage;

// The host's copy of a registered properties page: one per page of a window and one per static page.
struct CPropertiesPageEntry
{
    QString pageId;
    QString parent;
    QString caption;
    int32_t kind = 0;
    int32_t order = 0;
    std::shared_ptr<CxImage> image; // null when the record gave no usable icon
    QString iconId;
    zaqPropertyPageProc proc = nullptr;
    uintptr_t data = 0;
    QString netClass;
    int32_t netId = 0;

    // Copies the record; an icon id up to 256 is no id, and a known image-store id wins over the icon handle.
    static CPropertiesPageEntry FromRecord(const zaqPropertyPage& page);
    // True when the page's procedure lies in the code of `module`.
    bool LiesIn(const void* module) const;
};
