/*
 * Answers system colour, metric and key-state queries from Qt. Colours come from the application
 * palette, metrics from the style, the primary screen or fixed sizes, and key state from the
 * modifiers of the last input message. Nothing is cached: each call reads the palette, style or
 * screen again. Unknown indices answer black for colours and 0 for metrics and keys.
 */
#include "System.h"

#include "Color.h"
#include "InputMessages.h"
#include "Messages.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QStyle>

namespace {

constexpr int kIconSize = 32;
constexpr int kSmallIconSize = 16;
constexpr int kBorderWidth = 1;
constexpr int kSizingFrameWidth = 4;
// 0x8000 as int16_t is -32768, so a held key answers a negative number; callers testing for a
// negative value or for bit 0x8000 both see it.
constexpr int16_t kKeyDown = static_cast<int16_t>(0x8000);

QColor PaletteColor(int index)
{
    const QPalette palette = QGuiApplication::palette();
    switch (index) {
    case COLOR_WINDOW:
        return palette.color(QPalette::Base);
    case COLOR_WINDOWTEXT:
        return palette.color(QPalette::Text);
    case COLOR_MENUTEXT:
        return palette.color(QPalette::WindowText);
    case COLOR_HIGHLIGHT:
        return palette.color(QPalette::Highlight);
    case COLOR_HIGHLIGHTTEXT:
        return palette.color(QPalette::HighlightedText);
    case COLOR_SCROLLBAR:
    // The scroll bar and button face share the Button role; COLOR_3DFACE and the other 3D aliases
    // land on the same cases because they have the same values.
    case COLOR_BTNFACE:
        return palette.color(QPalette::Button);
    case COLOR_BTNSHADOW:
        return palette.color(QPalette::Dark);
    case COLOR_GRAYTEXT:
        // Grey text is the Text colour of the Disabled group, not a separate role.
        return palette.color(QPalette::Disabled, QPalette::Text);
    case COLOR_BTNTEXT:
        return palette.color(QPalette::ButtonText);
    case COLOR_BTNHIGHLIGHT:
        return palette.color(QPalette::Light);
    case COLOR_3DDKSHADOW:
        return palette.color(QPalette::Shadow);
    case COLOR_3DLIGHT:
        return palette.color(QPalette::Midlight);
    case COLOR_INFOTEXT:
        return palette.color(QPalette::ToolTipText);
    case COLOR_INFOBK:
        return palette.color(QPalette::ToolTipBase);
    default:
        return Qt::black;
    }
}

int StyleMetric(QStyle::PixelMetric metric)
{
    // With no application style, every style-based metric answers 0.
    return QApplication::style() != nullptr ? QApplication::style()->pixelMetric(metric) : 0;
}

QRect VirtualScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // virtualGeometry spans all screens of the primary screen's virtual desktop, so x and y can be
    // negative when a screen lies left of or above the primary; with no screen, a null QRect gives
    // 0 for all four values.
    return screen != nullptr ? screen->virtualGeometry() : QRect();
}

QRect PrimaryScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry() : QRect();
}

} // namespace

COLORREF GetSysColor(int index)
{
    return ColorRefFromQColor(PaletteColor(index));
}

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN:
        return PrimaryScreen().width();
    case SM_CYSCREEN:
        return PrimaryScreen().height();
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CXHTHUMB:
        // Every scroll bar width, height and thumb size is the one style extent.
        return StyleMetric(QStyle::PM_ScrollBarExtent);
    case SM_CXBORDER:
    case SM_CYBORDER:
        // Border and frame sizes are fixed, not taken from the style.
        return kBorderWidth;
    case SM_CYFRAME:
        return kSizingFrameWidth;
    case SM_CYCAPTION:
        return StyleMetric(QStyle::PM_TitleBarHeight);
    case SM_CYMENU:
        // Font height plus the bar's vertical margin on both sides plus 6: a font 16 high with a
        // margin of 2 gives 16 + 4 + 6 = 26.
        return QFontMetrics(QApplication::font()).height() + 2 * StyleMetric(QStyle::PM_MenuBarVMargin) + 6;
    case SM_CXICON:
    case SM_CYICON:
        // Icon sizes are fixed at 32 and 16 whatever the screen's resolution.
        return kIconSize;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return kSmallIconSize;
    case SM_XVIRTUALSCREEN:
        return VirtualScreen().x();
    case SM_YVIRTUALSCREEN:
        return VirtualScreen().y();
    case SM_CXVIRTUALSCREEN:
        return VirtualScreen().width();
    case SM_CYVIRTUALSCREEN:
        return VirtualScreen().height();
    default:
        return 0;
    }
}

int16_t GetKeyState(int virtualKey)
{
    const Qt::KeyboardModifiers modifiers = MessageModifiers();
    switch (static_cast<UINT>(virtualKey)) {
    case VK_SHIFT:
        // Only the held bit is ever set; the low toggle bit always answers 0.
        return (modifiers & Qt::ShiftModifier) ? kKeyDown : 0;
    case VK_CONTROL:
        return (modifiers & Qt::ControlModifier) ? kKeyDown : 0;
    case VK_MENU:
        return (modifiers & Qt::AltModifier) ? kKeyDown : 0;
    default:
        return 0;
    }
}
