#pragma once

#include "zaq/zaqMenu.h"

#include <QString>

class QPixmap;

// The registry's own copy of one menu item.
struct CMenuItemEntry
{
    QString caption;
    QString itemId;
    QString menuPath;
    QString subMenuPath;
    uint32_t flags = 0;
    int32_t commandId = 0;
    int32_t order = 0;
    const QPixmap* image = nullptr; // the image store's, or null
    int32_t reserved = 0;
    void* module = nullptr;
    zaqMenuProc proc = nullptr;
    void* userData = nullptr;
    // Whether the item stands in its menu's live menu; a pop-up item whose sub-menu was missing does not.
    bool inLiveMenu = false;
};
