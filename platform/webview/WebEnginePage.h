#pragma once

#include "UserGestureFilter.h"
#include "WebRequestFilter.h"

#include <QWebEnginePage>

// The page of a view: it goes only where the program sends it (a load, a document, a reload), hands http, https and
// mailto links the user clicked to QDesktopServices and opens no windows. User-interface thread only.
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
    CWebRequestFilter m_filter;
    CUserGestureFilter* m_pGestures; // a child of the view
    int m_expectedNavigations = 0;
};
