#pragma once

#include "TrayIconInfo.h"
#include "UIToolTip.h"

#include "zaq/zaqProtocol.h"

#include <QString>

#include <vector>

class CWnd;

// The rich tip of the program's own tray icon: the own status and description, then every visible account with its
// status icon, name and description. It is the main window's second tool-tip; the icon's callback (TrayProc, with
// this object as the icon's userData) shows it at the cursor when the hover begins and hides it when the hover ends.
// The status icons are lent to the tool-tip while the tip shows. User-interface thread only.
class CTrayTooltip
{
public:
    explicit CTrayTooltip(CWnd* mainWindow);
    ~CTrayTooltip();

    // 673 shows the tip, 675 hides it; other messages and a null userData do nothing.
    static int TrayProc(TrayIconNotify* notify, intptr_t reserved);

    void Show(const CPoint& point);
    void Hide();
    // The tip's markup for the protocol registry's present state; lends the status icons it names.
    QString BuildTip();

    CUIToolTip& ToolTip() { return m_tip; }

private:
    QString AccountIconCell(const CProtocolEntry& account);
    void ReturnImages();

    CUIToolTip m_tip;
    std::vector<CUIToolTip::ImageHandle> m_lentImages;
};
