#pragma once

#include "UiExport.h"
#include "WinDef.h"

// The base of pens, brushes, fonts and bitmaps. An object is empty until one of its Create calls succeeds and empty
// again after DeleteObject; a device context only borrows what is selected into it.
class ZAQUI_EXPORT CGdiObject
{
public:
    virtual ~CGdiObject() = default;
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    // This object while it holds something, null while it is empty.
    const void* GetSafeHandle() const { return m_bCreated ? this : nullptr; }
    BOOL DeleteObject()
    {
        if (!m_bCreated)
            return FALSE;
        Clear();
        m_bCreated = false;
        return TRUE;
    }

protected:
    CGdiObject() = default;
    virtual void Clear() {}
    bool m_bCreated = false;
};

using HGDIOBJ = CGdiObject*;

// Stock objects, shared and never deleted.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int ANSI_VAR_FONT = 12;
constexpr int SYSTEM_FONT = 13;
constexpr int DEFAULT_GUI_FONT = 17;

ZAQUI_EXPORT HGDIOBJ GetStockObject(int object);
