/*
 * Finds the screen rectangle of a tray icon by asking the shell, and falls back to a fixed 40x20
 * box at the primary screen's bottom-right corner when the shell gives no place.
 */
#include "TrayIconPosition.h"

#include "ShellNotifyIcon.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

constexpr int kInset = 6;
constexpr int kFallbackWidth = 40;
constexpr int kFallbackHeight = 20;

CRect BottomRightCorner()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen the area is empty, so the fallback box sits at 0,0 and extends to
    // negative coordinates.
    const QRect area = screen != nullptr ? screen->geometry() : QRect();
    const int right = area.x() + area.width();
    const int bottom = area.y() + area.height();
    return CRect(right - kFallbackWidth, bottom - kFallbackHeight, right, bottom);
}

} // namespace

int CTrayIconPosition::GetIconRect(CRect* rect, CPoint* point) const
{
    if (m_hOwner == nullptr || m_nID == static_cast<UINT>(-1))
        return -1;
    const NOTIFYICONIDENTIFIER identifier{sizeof(NOTIFYICONIDENTIFIER), m_hOwner, m_nID};
    RECT place{};
    const bool found = Shell_NotifyIconGetRect(&identifier, &place) != FALSE;
    const CRect result = found ? CRect(place) : BottomRightCorner();
    if (rect != nullptr)
        *rect = result;
    if (point != nullptr)
        *point = CPoint(result.left + kInset, result.top + kInset);
    // Callers treat only 1 as a real place; 0 still fills the outputs with the fallback.
    return found ? 1 : 0;
}
