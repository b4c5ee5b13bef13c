#pragma once

#include "WebView.h"

#include <QPointer>

class CWebEnginePage;
class QWebEngineView;

// The view of the engine's library: a QWebEngineView on a CWebEnginePage, whose page runs no scripts of its own until
// they are switched on, takes no drops, and whose context menu is asked of the browser control. Made through the
// library's export zaqCreateWebView.
class CWebEngineView : public IWebView
{
public:
    CWebEngineView(QWidget* parent, WebViewHandlers handlers);
    ~CWebEngineView() override;

    QWidget* Widget() override;
    void Load(const QUrl& url) override;
    void SetHtml(const QString& html, const QUrl& baseUrl) override;
    void Reload() override;
    void SetPageScripts(bool enabled) override;
    void AddDocumentScript(const QString& source) override;
    void RunScript(const QString& script) override;
    QString SelectedText() const override;
    QWebEnginePage* Page() const override;
    void ShowStandardContextMenu(const QPoint& globalPosition) override;

private:
    QPointer<QWebEngineView> m_pView; // gone already when the parent went first
    CWebEnginePage* m_pPage;          // the view's child
    WebViewHandlers m_handlers;
};
