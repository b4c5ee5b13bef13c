#include "WebBrowser.h"

#include <QMenu>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

CWebBrowser::CWebBrowser() = default;

CWebBrowser::~CWebBrowser() = default;

BOOL CWebBrowser::Create(const QString& windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    if (!CWnd::Create(QString(), windowName, style | WS_CHILD, rect, parent, id))
        return FALSE;
    m_pView = new QWebEngineView(this);
    // Documents are written by the program; nothing in them may run scripts of its own.
    m_pView->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    m_pView->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(m_pView, &QWidget::customContextMenuRequested, this,
                     [this](const QPoint& position) { OnContextMenu(position); });
    QObject::connect(m_pView->page(), &QWebEnginePage::loadFinished, this, [this](bool) { OnLoadFinished(); });
    CRect client;
    GetClientRect(&client);
    m_pView->setGeometry(client.ToQRect());
    m_pView->show();
    m_pDocument = std::make_unique<CHtmlDocument>(*this);
    return TRUE;
}

void CWebBrowser::Navigate(const QString& url)
{
    Enqueue({true, [this, url] { m_pView->load(QUrl(url)); }});
}

void CWebBrowser::Refresh()
{
    Enqueue({true, [this] { m_pView->page()->triggerAction(QWebEnginePage::Reload); }});
}

CHtmlDocument* CWebBrowser::GetDocument()
{
    return m_pDocument.get();
}

QWebEnginePage* CWebBrowser::Page() const
{
    return m_pView != nullptr ? m_pView->page() : nullptr;
}

bool CWebBrowser::IsBusy() const
{
    return m_bLoading || !m_queue.empty();
}

void CWebBrowser::OnSize(UINT, int cx, int cy)
{
    if (m_pView != nullptr)
        m_pView->setGeometry(0, 0, cx, cy);
}

void CWebBrowser::RunScript(const QString& script)
{
    // The program's own world runs while the page's scripts are off.
    Enqueue({false, [this, script] { m_pView->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld); }});
}

void CWebBrowser::Enqueue(Operation operation)
{
    if (m_pView == nullptr)
        return;
    m_queue.push_back(std::move(operation));
    RunQueue();
}

void CWebBrowser::RunQueue()
{
    while (!m_bLoading && !m_queue.empty()) {
        Operation operation = std::move(m_queue.front());
        m_queue.pop_front();
        m_bLoading = operation.load;
        operation.run();
    }
}

void CWebBrowser::OnLoadFinished()
{
    m_bLoading = false;
    RunQueue();
}

void CWebBrowser::OnContextMenu(const QPoint& position)
{
    ContextMenuRequest request;
    const QPoint global = m_pView->mapToGlobal(position);
    request.point = POINT{global.x(), global.y()};
    const UINT message = RegisterWindowMessage(QString::fromUtf16(kControlSiteMessage));
    for (CWnd* window = this; window != nullptr; window = window->GetParent())
        if (window->SendMessage(message, kControlSiteContextMenu, reinterpret_cast<LPARAM>(&request)) != 0)
            break;
    if (request.result == S_OK)
        return;
    QMenu* menu = m_pView->createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(global);
}
