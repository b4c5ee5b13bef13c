#include "WebEnginePage.h"

#include <QDesktopServices>
#include <QWidget>

namespace {

bool OpensOutside(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https" || scheme == u"mailto";
}

} // namespace

CWebEnginePage::CWebEnginePage(QWidget* view) : QWebEnginePage(view), m_pGestures(new CUserGestureFilter(view))
{
    setUrlRequestInterceptor(&m_filter);
    QObject::connect(this, &QWebEnginePage::loadFinished, this, [this] { m_expectedNavigations = 0; });
}

CWebEnginePage::~CWebEnginePage()
{
    setUrlRequestInterceptor(nullptr);
}

bool CWebEnginePage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (type == NavigationTypeLinkClicked) {
        // A script's navigation is reported as a clicked link too; only one the user just started leaves the view.
        if (OpensOutside(url) && m_pGestures->Recent())
            QDesktopServices::openUrl(url);
        return false;
    }
    if (!isMainFrame || m_expectedNavigations == 0)
        return false;
    --m_expectedNavigations;
    return true;
}

QWebEnginePage* CWebEnginePage::createWindow(WebWindowType)
{
    return nullptr;
}
