#pragma once

#include "StatusTray.h"
#include "TrayIconInfo.h"

#include "Rect.h"
#include "ShellNotifyIcon.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class CWnd;

// The main window's icons in the notification area, kept by id ("ZAQ/Tray", "ZAQ/NewEvents"). Their clicks come back
// to the main window as message 1029 (wParam the icon's number, lParam the mouse message) and reach OnTrayMessage: a
// left click shows or hides the main window, a right click opens "ZAQ/Menu/TrayMenu", and every message of a known
// icon goes on to the icon's callback. While the cursor rests on an icon, a 200 ms poll of its place reports the
// hover's beginning (673) and end (675). User-interface thread only.
class CTrayManager : public IStatusTray
{
public:
    static constexpr UINT kTrayMessage = 0x0400 + 5;

    // The cursor and an icon's place, in screen coordinates; tests put their own in.
    using CursorSource = std::function<CPoint()>;
    using PlaceSource = std::function<bool(UINT uID, CRect* rect)>;

    explicit CTrayManager(CWnd* mainWindow);
    // Deletes every icon from the tray.
    ~CTrayManager() override;

    // 1 when added; 0 when an icon with the same iconId exists.
    int AddIcon(const CTrayIconInfo* info);
    // 1 done, 0 no icon with that id.
    int ModifyIcon(const CTrayIconInfo* info);
    // 1 removed, 0 no icon with that id.
    int DeleteIcon(const CTrayIconInfo* info);
    // Adds every icon to the tray again under its old number.
    void RestoreAll();
    // Acts on message 1029 only; true for a known icon.
    bool OnTrayMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // The image "ZAQ/Icon/<status>" on the icon "ZAQ/Tray".
    void ShowStatusImage(const QString& imageName) override;

    // What the tray was last told about the icon, or null for an unknown id.
    const NOTIFYICONDATAW* GetIconData(const QString& id) const;

    void SetPointerSources(CursorSource cursor, PlaceSource place);

private:
    struct Entry;

    Entry* FindById(const QString& id) const;
    Entry* FindByNumber(UINT uID) const;
    bool HasIconImage(const QString& iconId) const;
    void ToggleMainWindow();
    void OpenTrayMenu();
    void Notify(Entry& entry, UINT message, const CPoint& cursor);
    void OnHoverTimer(UINT uID);
    void EndHover(Entry& entry);
    CPoint CursorPos() const;
    bool IconPlace(const Entry& entry, CRect* rect) const;

    CWnd* m_pMainWnd;
    std::vector<std::unique_ptr<Entry>> m_icons;
    UINT m_nCounter = 0;
    CursorSource m_cursor;
    PlaceSource m_place;
};
