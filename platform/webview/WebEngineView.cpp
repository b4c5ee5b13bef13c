#include "WebEngineView.h"

#include <QMenu>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

CWebEngineView::CWebEngineView(QWidget* parent, WebViewHandlers handlers)
    : m_pView(new QWebEngineView(parent)), m_handlers(std::move(handlers))
{
    // Documents are written by the program; nothing in them may run scripts of its own.
    m_pView->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    m_pView->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(m_pView, &QWidget::customContextMenuRequested, m_pView, [this](const QPoint& position) {
        if (m_handlers.contextMenuRequested)
            m_handlers.contextMenuRequested(position);
    });
    QObject::connect(m_pView->page(), &QWebEnginePage::loadFinished, m_pView, [this](bool) {
        if (m_handlers.loadFinished)
            m_handlers.loadFinished();
    });
}

CWebEngineView::~CWebEngineView()
{
    delete m_pView;
}

QWidget* CWebEngineView::Widget()
{
    return m_pView;
}

void CWebEngineView::Load(const QUrl& url)
{
    m_pView->load(url);
}

void CWebEngineView::Reload()
{
    m_pView->page()->triggerAction(QWebEnginePage::Reload);
}

void CWebEngineView::RunScript(const QString& script)
{
    // The program's own world runs while the page's scripts are off.
    m_pView->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld);
}

QString CWebEngineView::SelectedText() const
{
    return m_pView->page()->selectedText();
}

QWebEnginePage* CWebEngineView::Page() const
{
    return m_pView->page();
}

void CWebEngineView::ShowStandardContextMenu(const QPoint& globalPosition)
{
    QMenu* menu = m_pView->createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPosition);
}

extern "C" __attribute__((visibility("default"))) IWebView* zaqCreateWebView(QWidget* parent, WebViewHandlers handlers)
{
    return new CWebEngineView(parent, std::move(handlers));
}
