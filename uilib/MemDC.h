#pragma once

#include "PanelryExport.h"

#include "DC.h"

// The off-screen context through which owner-drawn controls paint a whole picture that reaches the target in one
// copy when the object goes. It starts either with a copy of the target's pixels (taken from the target's origin)
// or filled with the target's background colour. On a printing context it draws straight on the target.
class PANELRY_EXPORT CMemDC : public CDC
{
public:
    // `rect` is in the target's logical units; without one the target's clip box is painted.
    explicit CMemDC(CDC* dc, const CRect* rect = nullptr, bool copyBackground = false);
    ~CMemDC() override;

    CMemDC* operator->() { return this; }
    operator CMemDC*() { return this; }

private:
    CBitmap m_bitmap;
    CBitmap* m_oldBitmap = nullptr;
    CDC* m_pDC;
    CRect m_rect;
    BOOL m_bMemDC;
};
