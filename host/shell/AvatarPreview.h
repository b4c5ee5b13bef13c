#pragma once

#include "Static.h"

class CxImage;

// The avatar options page's preview: the picture centred on white in a light grey frame, shrunk (keeping its
// proportions) to fit the control with a 4-pixel frame, or "[ Brak ]" when there is no picture.
class CAvatarPreview : public CStatic
{
public:
    // The size assumed for a missing picture or one of size 0.
    static constexpr int kDefaultSize = 110;

    CAvatarPreview();
    ~CAvatarPreview() override;

    // Where a picture of the given size is drawn in a control of the given client size.
    static CRect ImageRect(int controlWidth, int controlHeight, int imageWidth, int imageHeight);

    // The picture shown; borrowed, may be null.
    CxImage* m_pImage = nullptr;

protected:
    void OnPaint() override;
};
