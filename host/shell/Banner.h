#pragma once

#include "Static.h"

#include <cstdint>

// The strip some host dialogs place at their top: three lines of text beside an optional 48-pixel image, over a
// light gradient, with a line along the bottom edge.
class CBanner : public CStatic
{
public:
    CBanner();
    ~CBanner() override;

    // Replaces the three lines and repaints; answers 1.
    BOOL SetTexts(const QString& first, const QString& second, const QString& third);

    // The image, which callers set and the banner frees: an HICON when m_bBitmap is 0, else an HBITMAP, drawn with
    // magenta (0xFF00FF) as its transparent colour.
    void* m_hImage = nullptr;
    int32_t m_bBitmap = 0;

protected:
    void OnPaint() override;

private:
    QString m_strFirst;
    QString m_strSecond;
    QString m_strThird;
};
