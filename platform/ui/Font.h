#pragma once

#include "GdiObject.h"

#include <QFont>
#include <QString>

class CDC;

constexpr int LF_FACESIZE = 32;
constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE NONANTIALIASED_QUALITY = 3;
constexpr BYTE ANTIALIASED_QUALITY = 4;
constexpr BYTE CLEARTYPE_QUALITY = 5;

struct LOGFONTW
{
    LONG lfHeight = 0;
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    char16_t lfFaceName[LF_FACESIZE] = {};

    // Stores a face name, cut to the 31 characters the field holds.
    void SetFaceName(const QString& face);
    QString FaceName() const;
};
using LOGFONT = LOGFONTW;

// A font described as GDI describes it. A negative height is the character height in pixels, a positive one the
// cell height; weights run from 1 to 1000 (0 is normal). Windows face names that are not installed (Verdana, Tahoma,
// Segoe UI, MS Shell Dlg) fall back to DejaVu Sans, which fontconfig also picks for them, in the regular or bold
// face that the Windows face would show.
class ZAQUI_EXPORT CFont : public CGdiObject
{
public:
    CFont() = default;

    BOOL CreateFontIndirect(const LOGFONTW* logFont);
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                    BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                    BYTE pitchAndFamily, const QString& face);
    // A font of `pointTenths` tenths of a point, converted at the vertical resolution of `dc` (96 dpi without one).
    BOOL CreatePointFont(int pointTenths, const QString& face, CDC* dc = nullptr);
    int GetLogFont(LOGFONTW* logFont) const;

    const QFont& ToQFont() const { return m_font; }
    static QFont QFontFromLogFont(const LOGFONTW& logFont);

private:
    LOGFONTW m_logFont;
    QFont m_font;
};

using HFONT = CFont*;
