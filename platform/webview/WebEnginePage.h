#pragma once

#include "UserGestureFilter.h"
#include "WebRequestFilter.h"

#include <QWebEnginePage>

// The page of a view: it goes only where the program sends it (a load, a document, a reload), hands the http, https
// and mailto links the user clicked to QDesktopServices and opens no windows. A script never navigates out: a
// navigation opens on the desktop only when the user just clicked (or pressed a key on) a link element whose address
// it is. User-interface thread only.
class CWebEnginePage : public QWebEnginePage
{
public:
    // `view` is the widget the user clicks in.
    explicit CWebEnginePage(QWidget* view);
    ~CWebEnginePage() override;

    // The program is about to navigate the page; the next navigation of the main frame is accepted.
    void ExpectNavigation() { ++m_expectedNavigations; }
    void SetBaseFolder(const QString& folder) { m_filter.SetBaseFolder(folder); }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    // Opens `url` on the desktop once the page confirms that the user's gesture was on a link to it.
    void OpenIfTheUserChoseIt(const QUrl& url);

    CWebRequestFilter m_filter;
    CUserGestureFilter* m_pGestures; // a child of the view
    int m_expectedNavigations = 0;
};
