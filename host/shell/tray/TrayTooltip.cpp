/*
 * Builds and shows the rich tip of the program's own tray icon. TrayProc is the icon's callback,
 * with this object as userData: the start of a hover shows the tip at the cursor, and the end of a
 * hover hides it. Show rebuilds the markup from the protocol manager every time. AccountIconCell
 * lends each account's status image to the tool-tip and keeps its handle in m_lentImages.
 * ReturnImages gives those handles back before the next tip, on Hide and on destruction, so images
 * do not pile up across hovers.
 */
#include "TrayTooltip.h"

#include "GraphManager.h"
#include "HostMenus.h"
#include "ProtocolManager.h"

#include "Wnd.h"
#include "mortar/TextConvert.h"

namespace {

constexpr COLORREF kBackground = RGB(0xFA, 0xFA, 0xFA);
constexpr COLORREF kBorder = RGB(0xAA, 0xAA, 0xAA);
constexpr UINT kDisplayMs = 5000;
constexpr uint32_t kAccountHidden = 2;

} // namespace

CTrayTooltip::CTrayTooltip(CWnd* mainWindow)
{
    m_tip.Create(mainWindow);
    m_tip.SetNotify(TRUE);
    m_tip.SetBehaviour(1);
    m_tip.SetColorBk(kBackground);
    m_tip.SetBorder(kBorder, 1, 1);
    // Once shown, the tip goes away by itself after five seconds, even if the cursor stays on the
    // icon.
    m_tip.SetDelayTime(TipDelayAutoPop, kDisplayMs);
}

CTrayTooltip::~CTrayTooltip()
{
    ReturnImages();
}

int CTrayTooltip::TrayProc(TrayIconNotify* notify, intptr_t)
{
    // A notification without userData has no tooltip object to act on, so it is ignored.
    if (notify == nullptr || notify->userData == nullptr)
        return 0;
    auto* tooltip = static_cast<CTrayTooltip*>(notify->userData);
    if (notify->message == kTrayHoverBegan)
        tooltip->Show(CPoint(notify->point.x, notify->point.y));
    else if (notify->message == kTrayHoverEnded)
        tooltip->Hide();
    return 0;
}

void CTrayTooltip::Show(const CPoint& point)
{
    // The images lent to the previous tip are removed first, because BuildTip lends a fresh set. A
    // tip shown twice without a Hide in between then keeps only its own images.
    ReturnImages();
    m_tip.ShowHelpTooltip(point, BuildTip());
}

void CTrayTooltip::Hide()
{
    m_tip.HideTooltip();
    // The tip is hidden before its images are removed, so the tip on screen never names a handle
    // that is already gone.
    ReturnImages();
}

void CTrayTooltip::ReturnImages()
{
    for (const CUIToolTip::ImageHandle handle : m_lentImages)
        m_tip.RemoveImage(handle);
    m_lentImages.clear();
}

QString CTrayTooltip::BuildTip()
{
    // Without a protocol manager, the own status is 0, there is no description, and the account
    // table stays empty.
    const int32_t ownStatus = g_pProtocolManager != nullptr ? g_pProtocolManager->GetOverallStatus() : 0;
    const QString description = g_pProtocolManager != nullptr ? g_pProtocolManager->GetCurrentDescription() : QString();
    QString html = QStringLiteral("<table><tr><td>") + StatusCaption(ownStatus);
    if (!description.isEmpty())
        html += QStringLiteral("\r\n<font color=#666666 size=3>") + CUIToolTip::EscapeText(description) +
                QStringLiteral("</font>");
    html += QStringLiteral("</td></tr></table><hr color=#DEDEDE><br><table>");
    const int count = g_pProtocolManager != nullptr ? g_pProtocolManager->GetCount() : 0;
    for (int index = 0; index < count; ++index) {
        const CProtocolEntry* account = g_pProtocolManager->GetAt(index);
        // Null entries are skipped, as are accounts whose flags have the bit of value 2 set.
        if (account == nullptr || (account->flags & kAccountHidden) != 0)
            continue;
        QString name = FromUtf16(account->displayName);
        // An account without a display name is shown as its net class and id: class "X" with id 3
        // gives "X :: 3".
        if (name.isEmpty())
            name = QStringLiteral("%1 :: %2").arg(FromUtf16(account->netClass)).arg(account->netId);
        // Each account takes two rows: the icon, the name and an empty third cell, then the status
        // description across all three columns.
        html += QStringLiteral("<tr><td align=left width=20>") + AccountIconCell(*account) +
                QStringLiteral("</td><td align=left>") + CUIToolTip::EscapeText(name) +
                QStringLiteral("</td><td align=left></td></tr><tr><td colspan=3><font color=#666666 size=3>") +
                CUIToolTip::EscapeText(FromUtf16(account->statusDescription)) + QStringLiteral("</font></td></tr>");
    }
    return html + QStringLiteral("</table>");
}

// The account's status image from its network's icon set "<net class>/Icon", lent to the tool-tip; the status name
// when the set has no image for the status.
QString CTrayTooltip::AccountIconCell(const CProtocolEntry& account)
{
    // Status 0 is treated as unavailable, so that an image can still be looked up for it.
    const int32_t status = account.status == 0 ? CProtocolManager::kStatusUnavailable : account.status;
    CIconSet* set = g_pGraphManager != nullptr
                        ? g_pGraphManager->FindIconSet(FromUtf16(account.netClass) + QStringLiteral("/Icon"))
                        : nullptr;
    const CGraphEntry* image = set != nullptr ? set->ImageForStatus(status) : nullptr;
    // Without an icon set or an image for this status, the cell holds the status name as text.
    if (image == nullptr)
        return statusToIconName(status);
    // The handle stays valid until ReturnImages removes it, which happens when the next tip is
    // built or the tip is hidden.
    const CUIToolTip::ImageHandle handle = m_tip.AddImage(&image->image);
    m_lentImages.push_back(handle);
    return QStringLiteral("<ximage handle=%1>").arg(handle);
}
