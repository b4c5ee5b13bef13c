#pragma once

#include "DC.h"
#include "Font.h"
#include "Wnd.h"

// Owner-drawn controls write their text in their parent's font, with the default character set. Creates that font
// in `font` and selects it into `dc`; answers the font it replaced, or null when the parent has no font.
inline CFont* SelectParentFont(CDC& dc, CFont& font, CWnd* parent)
{
    CFont* parentFont = parent != nullptr ? parent->GetFont() : nullptr;
    if (parentFont == nullptr)
        return nullptr;
    LOGFONT logFont;
    parentFont->GetLogFont(&logFont);
    logFont.lfCharSet = DEFAULT_CHARSET;
    font.CreateFontIndirect(&logFont);
    return dc.SelectObject(&font);
}
