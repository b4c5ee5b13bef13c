#pragma once

#include "Color.h"
#include "Messages.h"
#include "Rect.h"

#include <QString>

#include <array>
#include <cstdint>

// The kind of a tip: a registered tool or tool-bar button (also the debug tip), a help tip shown at a point the
// owner chooses, or the tip of a menu item.
enum TooltipType
{
    TipTypeTool = 0,
    TipTypeHelp = 1,
    TipTypeMenu = 2,
};

// One tool of the rich tool-tip and its tip. The fields the mask does not mark as given are taken from the tool-tip's
// settings when the tip is shown.
struct tagUITOOLTIP_INFO
{
    uint32_t toolId = 0;
    // The tool's area in the tool window's client coordinates; empty for a tool covering the whole window.
    CRect rect;
    // The tip in the tip markup.
    QString text;
    uint32_t mask = 0;
    // Carried along, not interpreted.
    uint32_t styles = 0;
    uint32_t direction = 0;
    // A background effect of CUIDrawManager.
    uint32_t effect = 0;
    uint32_t behaviour = 0;
    uint8_t granularity = 0;
    // 0 (opaque) to 100 (invisible) percent.
    uint8_t transparency = 0;
    COLORREF colorBegin = 0;
    COLORREF colorMid = 0;
    COLORREF colorEnd = 0;
};

// Mask bits: which fields of a record are given.
enum : uint32_t
{
    TipMaskStyles = 0x01,
    TipMaskEffect = 0x02,
    TipMaskColors = 0x04,
    TipMaskDirection = 0x08,
    TipMaskBehaviour = 0x10,
    TipMaskTransparency = 0x20,
};

// Behaviour flags.
enum : uint32_t
{
    // The tip shows again on every move inside its tool, and the tool is forgotten when the tip hides.
    TipBehaveMultiShow = 0x01,
    // The tip follows the mouse inside its tool.
    TipBehaveTrackMouse = 0x02,
    // The tip stays while the mouse moves inside its tool.
    TipBehaveKeepInTool = 0x04,
    // The tip stays while the mouse is over it.
    TipBehaveKeepOverTip = 0x08,
    // The tip stays until something hides it.
    TipBehaveNoAutoPop = 0x10,
};

// Directions: where the tip's body lies relative to its point, and where on the facing edge its anchor sits.
// Bit 0x20 selects a side anchor, bit 0x10 the opposite side, bit 0x01 the far end and bit 0x02 the centre.
enum : uint32_t
{
    TipDirBelowLeft = 0x00,
    TipDirBelowRight = 0x01,
    TipDirBelowCenter = 0x02,
    TipDirAboveLeft = 0x10,
    TipDirAboveRight = 0x11,
    TipDirAboveCenter = 0x12,
    TipDirRightTop = 0x20,
    TipDirRightBottom = 0x21,
    TipDirRightCenter = 0x22,
    TipDirLeftTop = 0x30,
    TipDirLeftBottom = 0x31,
    TipDirLeftCenter = 0x32,
};

// Indexes of the size table.
enum
{
    TipSizeRoundX = 0,
    TipSizeRoundY = 1,
    TipSizeMarginX = 2,
    TipSizeMarginY = 3,
    TipSizeAnchorWidth = 4,
    TipSizeAnchorHeight = 5,
    TipSizeAnchorMargin = 6,
    TipSizeReserved1 = 7,
    TipSizeReserved2 = 8,
    TipSizeCount = 9,
};
using TipSizes = std::array<int, TipSizeCount>;

// Show states.
enum TipShowState
{
    TipHidden = 0,
    TipAppearing = 1,
    TipShown = 2,
    TipDisappearing = 3,
};

// Delay types of SetDelayTime and GetDelayTime.
enum
{
    TipDelayAutoPop = 2,
    TipDelayInitial = 3,
    TipDelayFadeIn = 4,
    TipDelayFadeOut = 5,
    TipDelayAnimation = 6,
};

// Timers of the tool-tip window.
enum : UINT_PTR
{
    TipTimerShow = 256,
    TipTimerHide = 257,
    TipTimerFadeIn = 258,
    TipTimerFadeOut = 259,
    TipTimerAnimate = 260,
};

// Menu tip position flags.
enum : uint32_t
{
    TipMenuPosRight = 0x01,
    TipMenuPosCenterX = 0x02,
    TipMenuPosBottom = 0x10,
    TipMenuPosCenterY = 0x20,
};

// The WM_NOTIFY code sent to the notify window before each display.
constexpr UINT TIPN_DISPLAY = WM_USER + 100;

// The record of TIPN_DISPLAY. The receiver may change the point and any field of the tool, its text included; the
// changes hold for this display.
struct NMTIPDISPLAY
{
    NMHDR header;
    // Null for a help tip.
    HWND toolWindow = nullptr;
    // Screen coordinates.
    POINT* point = nullptr;
    tagUITOOLTIP_INFO* tool = nullptr;
};
