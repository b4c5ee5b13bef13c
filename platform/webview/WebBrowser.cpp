/*
 * A child window that holds an engine view, with a first-in, first-out queue of loads, scripts and
 * other calls. RunQueue drains the queue while a view exists and no load is pending. A load sets
 * m_bLoading, which halts draining until the view's load-finished handler clears it. Settings made
 * before Create are kept and replayed onto the view. A context-menu request goes first to the
 * window and its ancestors, and the view's own menu shows only if none of them handled it.
 */
#include "WebBrowser.h"

#include "WebEngine.h"
#include "WebView.h"

#include <QUrl>

CWebBrowser::CWebBrowser() : m_pDocument(std::make_unique<CHtmlDocument>(*this)) {}

CWebBrowser::~CWebBrowser() = default;

BOOL CWebBrowser::Create(const QString& windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    if (!CWnd::Create(QString(), windowName, style | WS_CHILD, rect, parent, id))
        return FALSE;
    // The handlers capture `this`; the view that calls them is owned by this object.
    m_pView = CWebEngine::CreateView(
        this, {[this] { OnLoadFinished(); },
               [this](const QPoint& position, const QUrl& link) { OnContextMenu(position, link); }});
    if (m_pView == nullptr)
        return FALSE;
    m_pView->SetPageScripts(m_bPageScripts);
    for (const QString& script : m_documentScripts)
        m_pView->AddDocumentScript(script);
    CRect client;
    GetClientRect(&client);
    m_pView->Widget()->setGeometry(client.ToQRect());
    m_pView->Widget()->show();
    // Runs the calls made before creation.
    RunQueue();
    return TRUE;
}

void CWebBrowser::Navigate(const QString& url)
{
    // Marked as a load: later calls wait for OnLoadFinished.
    Enqueue({true, [this, url] { m_pView->Load(QUrl(url)); }, QString()});
}

void CWebBrowser::LoadHtml(const QString& html, const QUrl& baseUrl)
{
    Enqueue({true, [this, html, baseUrl] { m_pView->SetHtml(html, baseUrl); }, QString()});
}

void CWebBrowser::SetPageScripts(bool enabled)
{
    m_bPageScripts = enabled;
    if (m_pView != nullptr)
        m_pView->SetPageScripts(enabled);
}

void CWebBrowser::AddDocumentScript(const QString& source)
{
    m_documentScripts.append(source);
    if (m_pView != nullptr)
        m_pView->AddDocumentScript(source);
}

void CWebBrowser::Refresh()
{
    Enqueue({true, [this] { m_pView->Reload(); }, QString()});
}

CHtmlDocument* CWebBrowser::GetDocument()
{
    return m_pDocument.get();
}

QWebEnginePage* CWebBrowser::Page() const
{
    return m_pView != nullptr ? m_pView->Page() : nullptr;
}

bool CWebBrowser::IsBusy() const
{
    return m_bLoading || !m_queue.empty();
}

void CWebBrowser::OnSize(UINT, int cx, int cy)
{
    if (m_pView != nullptr)
        m_pView->Widget()->setGeometry(0, 0, cx, cy);
}

void CWebBrowser::RunScript(const QString& script)
{
    // Not a load, so it runs at once when nothing is pending.
    Enqueue({false, nullptr, script});
}

void CWebBrowser::Enqueue(Operation operation)
{
    m_queue.push_back(std::move(operation));
    RunQueue();
}

void CWebBrowser::RunQueue()
{
    while (m_pView != nullptr && !m_bLoading && !m_queue.empty()) {
        // Taken off the queue and m_bLoading set before running, so an operation that enqueues
        // more sees a nested RunQueue stop after a load. With [load, script, script], the load
        // runs and both scripts wait.
        Operation operation = std::move(m_queue.front());
        m_queue.pop_front();
        m_bLoading = operation.load;
        if (operation.run)
            operation.run();
        else
            m_pView->RunScript(operation.script);
    }
}

void CWebBrowser::OnLoadFinished()
{
    m_bLoading = false;
    RunQueue();
}

void CWebBrowser::OnContextMenu(const QPoint& position, const QUrl& link)
{
    ContextMenuRequest request;
    request.link = link;
    const QPoint global = m_pView->Widget()->mapToGlobal(position);
    request.point = POINT{global.x(), global.y()};
    const UINT message = RegisterWindowMessage(QString::fromUtf16(kControlSiteMessage));
    // Each window up the chain is asked in turn, and the first nonzero reply stops the walk.
    for (CWnd* window = this; window != nullptr; window = window->GetParent())
        if (window->SendMessage(message, kControlSiteContextMenu, reinterpret_cast<LPARAM>(&request)) != 0)
            break;
    // S_OK means a window showed its own menu. The result stays S_FALSE when nobody answered.
    if (request.result == S_OK)
        return;
    m_pView->ShowStandardContextMenu(global);
}
