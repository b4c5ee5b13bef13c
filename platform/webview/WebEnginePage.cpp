#include "WebEnginePage.h"

#include <QDesktopServices>
#include <QWidget>

namespace {

bool OpensOutside(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https" || scheme == u"mailto";
}

// The address of the link element the user clicked or focused; empty when it was no link. Runs in a world of its
// own, which the page's scripts cannot reach.
QString LinkScript(CUserGestureFilter::Gesture gesture, QPointF click)
{
    const QString element = gesture == CUserGestureFilter::Gesture::Click
                                ? QStringLiteral("document.elementFromPoint(%1, %2)").arg(click.x()).arg(click.y())
                                : QStringLiteral("document.activeElement");
    return QStringLiteral("(function () { const element = %1; const link = element && element.closest && "
                          "element.closest('a[href], area[href]'); return link && typeof link.href === 'string' "
                          "? link.href : ''; })()")
        .arg(element);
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
        // A script's navigation is reported as a clicked link too, so the page is asked what the user chose.
        if (OpensOutside(url) && isMainFrame)
            OpenIfTheUserChoseIt(url);
        return false;
    }
    if (!isMainFrame || m_expectedNavigations == 0)
        return false;
    --m_expectedNavigations;
    return true;
}

void CWebEnginePage::OpenIfTheUserChoseIt(const QUrl& url)
{
    const CUserGestureFilter::Gesture gesture = m_pGestures->Recent();
    if (gesture == CUserGestureFilter::Gesture::None)
        return;
    const QPointF click = QPointF(m_pGestures->LastClick()) / zoomFactor();
    runJavaScript(LinkScript(gesture, click), QWebEngineScript::ApplicationWorld, [url](const QVariant& address) {
        if (QUrl(address.toString()) == url)
            QDesktopServices::openUrl(url);
    });
}

QWebEnginePage* CWebEnginePage::createWindow(WebWindowType)
{
    return nullptr;
}
