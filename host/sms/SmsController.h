#pragma once

#include "BaseManager.h"

#include "zaq/zaqMenu.h"
#include "zaq/zaqTypes.h"

#include <QString>

#include <vector>

class CWndSmsSend;

// The SMS controller ("SMSCntr"): the contact-menu item "Wyślij SMS...", shown for contacts that have a mobile
// number, and the SMS windows it opens, kept until shutdown. User-interface thread only.
class CSmsController : public CBaseManager
{
public:
    CSmsController();
    ~CSmsController() override;

    // Opens a send window with the recipients filled in.
    CWndSmsSend* OpenSendWindow(const QString& recipients);
    const std::vector<CWndSmsSend*>& Windows() const { return m_windows; }

    // Whether the menu of this context shows "SMS/Send": not for a meta-contact or a contact of no net class, and
    // only when the contacts' mobile numbers make a text of 4 characters or more.
    static bool OffersSms(const zaqMenuContext& context);

    // Ends every send and waits for it; the shutdown runs it once the plug-ins have stopped (and with them the sends
    // through their transports).
    static void EndAllSends();

private:
    std::vector<CWndSmsSend*> m_windows;
    zaqHookHandle m_hRebuildHook = 0;
};
