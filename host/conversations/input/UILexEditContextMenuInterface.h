#pragma once

#include "WinDef.h"

class CUILexEdit;
class QMenu;

// Adds items to the chat input control's context menu and runs them.
class CUILexEditContextMenuInterface
{
public:
    virtual ~CUILexEditContextMenuInterface() = default;

    // Adds items numbered from `nextId` on, and moves `nextId` past them.
    virtual void AddMenuItems(QMenu* /*menu*/, UINT& /*nextId*/) {}
    // True when the command was one of this extension's.
    virtual bool OnMenuCommand(UINT /*id*/, CUILexEdit* /*control*/) { return false; }
};
