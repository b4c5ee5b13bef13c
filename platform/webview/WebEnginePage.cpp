#include "WebEnginePage.h"

#include <QDesktopServices>
#include <QWebEngineScript>
#include <QWidget>

#include <algorithm>

namespace {

bool OpensOutside(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https" || scheme == u"mailto";
}

// The addresses of the link elements under the user's recent clicks and, after a key press, of the focused one; an
// empty text where there was no link. Runs in a world of its own, which the page's scripts cannot reach.
QString LinksScript(const CUserGestureFilter::Gestures& gestures, qreal zoom)
{
    QStringList elements;
    for (const QPoint& click : gestures.clicks)
        elements << QStringLiteral("document.elementFromPoint(%1, %2)").arg(click.x() / zoom).arg(click.y() / zoom);
    if (gestures.keyPressed)
        elements << QStringLiteral("document.activeElement");
    return QStringLiteral("[%1].map(element => { const link = element && element.closest && "
                          "element.closest('a[href], area[href]'); return link && typeof link.href === 'string' "
                          "? link.href : ''; })")
        .arg(elements.join(u','));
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
    const CUserGestureFilter::Gestures gestures = m_pGestures->Recent();
    if (gestures.clicks.isEmpty() && !gestures.keyPressed)
        return;
    runJavaScript(LinksScript(gestures, zoomFactor()), QWebEngineScript::ApplicationWorld,
                  [url](const QVariant& addresses) {
                      const QVariantList links = addresses.toList();
                      if (std::any_of(links.begin(), links.end(),
                                      [&url](const QVariant& link) { return QUrl(link.toString()) == url; }))
                          QDesktopServices::openUrl(url);
                  });
}

QWebEnginePage* CWebEnginePage::createWindow(WebWindowType)
{
    return nullptr;
}
