/*
 * Builds the engine's view, a QWebEngineView whose page is a CWebEnginePage, with the page's
 * scripts, script-opened windows, clipboard access, remote access from local content and drops
 * switched off. Load, SetHtml and Reload each tell the page to expect a navigation before starting
 * it, so the page's navigation check accepts the one the program started. Load and SetHtml also
 * give the page's request filter the document's base folder first. The view's context-menu and
 * load-finished signals go on to the owner's handlers, and zaqCreateWebView is the library's
 * exported way to make the view.
 */
#include "WebEngineView.h"

#include "WebEnginePage.h"

#include <QFileInfo>
#include <QMenu>
#include <QWebEngineContextMenuRequest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

CWebEngineView::CWebEngineView(QWidget* parent, WebViewHandlers handlers)
    : m_pView(new QWebEngineView(parent)), m_pPage(new CWebEnginePage(m_pView)), m_handlers(std::move(handlers))
{
    m_pView->setPage(m_pPage);
    QWebEngineSettings* settings = m_pPage->settings();
    // Documents are written by the program; nothing in them may run scripts of its own unless the owner allows it.
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    m_pView->setAcceptDrops(false);
    m_pView->setContextMenuPolicy(Qt::CustomContextMenu);
    // The request kept for the last context-menu event may be null; the handler then gets an empty
    // address, which means the click was not over a link. The view is the connection's context, so
    // the connection ends with the view.
    QObject::connect(m_pView, &QWidget::customContextMenuRequested, m_pView, [this](const QPoint& position) {
        const QWebEngineContextMenuRequest* request = m_pView->lastContextMenuRequest();
        if (m_handlers.contextMenuRequested)
            m_handlers.contextMenuRequested(position, request != nullptr ? request->linkUrl() : QUrl());
    });
    // The success flag is dropped: the handler hears of every finished load, whether or not it
    // succeeded.
    QObject::connect(m_pPage, &QWebEnginePage::loadFinished, m_pView, [this](bool) {
        if (m_handlers.loadFinished)
            m_handlers.loadFinished();
    });
}

CWebEngineView::~CWebEngineView()
{
    // The page goes with the view as its child. m_pView is a QPointer, so if the parent already
    // destroyed the view, this deletes null and does nothing.
    delete m_pView;
}

QWidget* CWebEngineView::Widget()
{
    return m_pView;
}

void CWebEngineView::Load(const QUrl& url)
{
    m_pPage->SetBaseFolder(url.isLocalFile() ? QFileInfo(url.toLocalFile()).absolutePath() + u'/' : QString());
    // Must come before load() so that the main-frame navigation that load() causes is counted as
    // expected.
    m_pPage->ExpectNavigation();
    m_pPage->load(url);
}

void CWebEngineView::SetHtml(const QString& html, const QUrl& baseUrl)
{
    m_pPage->SetBaseFolder(baseUrl.isLocalFile() ? QFileInfo(baseUrl.toLocalFile() + u'x').absolutePath() + u'/'
                                                 : QString());
    m_pPage->ExpectNavigation();
    m_pPage->setHtml(html, baseUrl);
}

void CWebEngineView::Reload()
{
    m_pPage->ExpectNavigation();
    m_pPage->triggerAction(QWebEnginePage::Reload);
}

void CWebEngineView::SetPageScripts(bool enabled)
{
    m_pPage->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, enabled);
}

void CWebEngineView::AddDocumentScript(const QString& source)
{
    QWebEngineScript script;
    script.setSourceCode(source);
    // Injected at document creation, so it runs before any script of the page; in the main world,
    // so it shares the page's globals; also on subframes.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    m_pPage->scripts().insert(script);
}

void CWebEngineView::RunScript(const QString& script)
{
    // The program's own world runs while the page's scripts are off.
    m_pPage->runJavaScript(script, QWebEngineScript::ApplicationWorld);
}

QString CWebEngineView::SelectedText() const
{
    return m_pPage->selectedText();
}

QWebEnginePage* CWebEngineView::Page() const
{
    return m_pPage;
}

void CWebEngineView::ShowStandardContextMenu(const QPoint& globalPosition)
{
    QMenu* menu = m_pView->createStandardContextMenu();
    // popup() does not block, so the menu deletes itself once it is closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPosition);
}

// C linkage and default visibility let the loader find it by the name kCreateWebViewExport; the
// caller gets the new view.
extern "C" __attribute__((visibility("default"))) IWebView* zaqCreateWebView(QWidget* parent, WebViewHandlers handlers)
{
    return new CWebEngineView(parent, std::move(handlers));
}
