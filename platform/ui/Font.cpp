/*
 * CFont turns a LOGFONTW into a QFont. Face, weight, style, quality and height are mapped, with a
 * fallback family after the face. A font can be created once, through CreateFontIndirect, which
 * CreateFont and CreatePointFont fill in; GetLogFont returns the stored LOGFONTW. FamilyInstalled
 * caches font database answers under a mutex, because those lookups are slow.
 */
#include "Font.h"

#include "DC.h"
#include "KeptName.h"
#include "System.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>
#include <QMutex>

#include <algorithm>
#include <cmath>

namespace {

// Pixel size used when lfHeight is 0.
constexpr int kDefaultPixelHeight = 12;
const char* const kFallbackFamily = "DejaVu Sans";
constexpr LONG kBoldFrom = 550;

// The font database resolves a family through the font configuration on every ask (about 0.15 ms); the program adds
// no fonts of its own, so an answer holds for the life of the process.
bool FamilyInstalled(const QString& face)
{
    // The mutex guards the cache shared by every caller.
    static QMutex lock;
    static QHash<QString, bool> known;
    QMutexLocker guard(&lock);
    const auto found = known.constFind(face);
    if (found != known.cend())
        return *found;
    const bool installed = QFontDatabase::hasFamily(face);
    known.insert(KeptName(face), installed);
    return installed;
}

// The weight to ask for. A Windows face that is not installed has only its regular and bold faces (GDI makes no
// lighter face of them), so its stand-in is asked for one of those two as well.
QFont::Weight WeightFor(const QString& face, LONG weight)
{
    // A weight of 0 or below means FW_NORMAL, and anything above 1000 is capped at 1000.
    const LONG requested = weight <= 0 ? FW_NORMAL : std::min<LONG>(weight, 1000);
    if (!face.isEmpty() && !FamilyInstalled(face))
        return requested >= kBoldFrom ? QFont::Bold : QFont::Normal;
    return static_cast<QFont::Weight>(requested);
}

// A pixel size whose line height comes closest to a GDI cell height.
int PixelSizeForCellHeight(QFont font, int cellHeight)
{
    // GDI's positive height is the whole cell, while Qt's pixel size is the character height. The
    // line height at that size gives the ratio: cell 16 with a line height of 19 gives 16 × 16 /
    // 19 ≈ 13.5, rounded to 13. The answer is at least 1.
    font.setPixelSize(cellHeight);
    const int lineHeight = QFontMetrics(font).height();
    if (lineHeight <= 0)
        return cellHeight;
    return std::max(1, static_cast<int>(std::lround(double(cellHeight) * cellHeight / lineHeight)));
}

} // namespace

void LOGFONTW::SetFaceName(const QString& face)
{
    // Zero-filled first, so the name stays NUL-terminated when it is cut to LF_FACESIZE - 1
    // characters.
    std::fill(std::begin(lfFaceName), std::end(lfFaceName), u'\0');
    const int length = std::min<int>(face.size(), LF_FACESIZE - 1);
    for (int i = 0; i < length; ++i)
        lfFaceName[i] = face.at(i).unicode();
}

QString LOGFONTW::FaceName() const
{
    // Reads up to the first NUL, or the whole array when there is none.
    return QString::fromUtf16(lfFaceName,
                              std::find(std::begin(lfFaceName), std::end(lfFaceName), u'\0') - std::begin(lfFaceName));
}

QFont CFont::QFontFromLogFont(const LOGFONTW& logFont)
{
    QFont font;
    const QString face = logFont.FaceName();
    // The fallback family follows the face, so a missing face falls back to it; an empty face uses
    // the fallback alone.
    font.setFamilies(face.isEmpty() ? QStringList{QString::fromLatin1(kFallbackFamily)}
                                    : QStringList{face, QString::fromLatin1(kFallbackFamily)});
    font.setWeight(WeightFor(face, logFont.lfWeight));
    font.setItalic(logFont.lfItalic != 0);
    font.setUnderline(logFont.lfUnderline != 0);
    font.setStrikeOut(logFont.lfStrikeOut != 0);
    // Other quality values leave Qt's default strategy.
    if (logFont.lfQuality == NONANTIALIASED_QUALITY)
        font.setStyleStrategy(QFont::NoAntialias);
    else if (logFont.lfQuality == ANTIALIASED_QUALITY || logFont.lfQuality == CLEARTYPE_QUALITY)
        font.setStyleStrategy(QFont::PreferAntialias);
    // A negative height is the character height in pixels, a positive one the cell height, and 0
    // the default.
    if (logFont.lfHeight < 0)
        font.setPixelSize(-logFont.lfHeight);
    else if (logFont.lfHeight > 0)
        font.setPixelSize(PixelSizeForCellHeight(font, logFont.lfHeight));
    else
        font.setPixelSize(kDefaultPixelHeight);
    return font;
}

BOOL CFont::CreateFontIndirect(const LOGFONTW* logFont)
{
    // A font is created once: a second call, like a null argument, answers FALSE and leaves the
    // font as it was.
    if (m_bCreated || logFont == nullptr)
        return FALSE;
    m_logFont = *logFont;
    m_font = QFontFromLogFont(m_logFont);
    m_bCreated = true;
    return TRUE;
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                       BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                       BYTE pitchAndFamily, const QString& face)
{
    LOGFONTW logFont;
    logFont.lfHeight = height;
    logFont.lfWidth = width;
    logFont.lfEscapement = escapement;
    logFont.lfOrientation = orientation;
    logFont.lfWeight = weight;
    logFont.lfItalic = italic;
    logFont.lfUnderline = underline;
    logFont.lfStrikeOut = strikeOut;
    logFont.lfCharSet = charSet;
    logFont.lfOutPrecision = outPrecision;
    logFont.lfClipPrecision = clipPrecision;
    logFont.lfQuality = quality;
    logFont.lfPitchAndFamily = pitchAndFamily;
    logFont.SetFaceName(face);
    return CreateFontIndirect(&logFont);
}

BOOL CFont::CreatePointFont(int pointTenths, const QString& face, CDC* dc)
{
    const int dpiY = dc != nullptr ? dc->GetDeviceCaps(LOGPIXELSY) : kDefaultDpi;
    LOGFONTW logFont;
    // MulDiv rounds, so 90 tenths at 96 dpi give 90 × 96 / 720 = 12, stored as -12, a character
    // height of 12 pixels.
    logFont.lfHeight = -MulDiv(pointTenths, dpiY, 720);
    logFont.lfCharSet = DEFAULT_CHARSET;
    logFont.SetFaceName(face);
    return CreateFontIndirect(&logFont);
}

int CFont::GetLogFont(LOGFONTW* logFont) const
{
    if (!m_bCreated || logFont == nullptr)
        return 0;
    *logFont = m_logFont;
    // The answer is the number of bytes copied, and 0 for a font not yet created or a null
    // pointer.
    return sizeof(LOGFONTW);
}
