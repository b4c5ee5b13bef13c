#pragma once

#include "Wnd.h"

#include <QUrl>

class CWebBrowser;
class QMenu;

// The context menu of a view in the conversation tab and the archive window: "Kopiuj" (901); over a link, a separator
// and "Kopiuj element docelowy" (902); a separator and "Zaznacz wszystko" (903). The menu answers the view's
// "zaqControlSite" requests of code 2 at the hosting window; a chosen item reaches that window as WM_COMMAND, whose
// handler hands it to OnCommand. User-interface thread only.
class CChatViewMenu
{
public:
    static constexpr UINT ID_COPY = 901;
    static constexpr UINT ID_COPY_TARGET = 902;
    static constexpr UINT ID_SELECT_ALL = 903;

    // Registers the handler of "zaqControlSite" on `host`, which holds `browser`.
    CChatViewMenu(CWnd& host, CWebBrowser& browser);

    // Runs one of the menu's commands; FALSE for any other command id.
    BOOL OnCommand(UINT id);

    // The menu's items, over a link or elsewhere; each chosen item sends its id to `host` as WM_COMMAND.
    static void Fill(QMenu& menu, bool overLink, CWnd& host);

private:
    LRESULT OnControlSite(WPARAM kind, LPARAM request);

    CWnd& m_host;
    CWebBrowser& m_browser;
    QUrl m_link; // the link the menu was opened over
};
