#pragma once

#include "MenuItemEntry.h"
#include "UIMenu.h"

#include <QString>

#include <memory>
#include <vector>

// One menu of the registry: a stored menu owns a live menu that follows its items; a built menu has none.
struct CMenuEntry
{
    QString path;
    void* module = nullptr; // null for every menu the registry creates
    std::unique_ptr<CUIMenu> liveMenu;
    std::vector<std::unique_ptr<CMenuItemEntry>> items; // by order, higher first; equal orders as added
    int stored = 0;
};
