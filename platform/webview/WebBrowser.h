#pragma once

#include "HtmlDocument.h"

#include "Wnd.h"

#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <deque>
#include <functional>
#include <memory>

class IWebView;
class QWebEnginePage;

// The registered message through which the browser asks its window and the window's ancestors what to do; the first
// window that answers nonzero has handled it.
inline constexpr const char16_t* kControlSiteMessage = u"zaqControlSite";
constexpr WPARAM kControlSiteContextMenu = 2;

using HRESULT = int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;

// The record of a context-menu request (code 2). A window that shows a menu of its own sets `result` to S_OK; with
// S_FALSE the browser shows its own menu.
struct ContextMenuRequest
{
    uint32_t menuId = 0;
    POINT point{0, 0}; // screen coordinates
    void* commandTarget = nullptr;
    void* element = nullptr;
    HRESULT result = S_FALSE;
    QUrl link; // the address of the link under the mouse, empty elsewhere
};

// The browser control: a child window that shows one HTML document through QtWebEngine. Navigation, refresh and the
// document calls are queued and run in order; a call waits until the loads asked for before it have finished, and
// calls made before the control is created wait for its creation. The web engine starts with the first control
// created (CWebEngine). User-interface thread only.
class CWebBrowser : public CWnd
{
public:
    CWebBrowser();
    ~CWebBrowser() override;

    // FALSE when the window or the engine's view cannot be made.
    BOOL Create(const QString& windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id);

    void Navigate(const QString& url);
    // Loads `html` as the document, with `baseUrl` as its base: one queued load.
    void LoadHtml(const QString& html, const QUrl& baseUrl);
    void Refresh();
    // Whether the page's own scripts run (off unless switched on); may be set before the control is created.
    void SetPageScripts(bool enabled);
    // A script of the program that runs in the page's world as each document is created, before the page's own.
    void AddDocumentScript(const QString& source);
    // The control's document.
    CHtmlDocument* GetDocument();

    // The engine's page, for what the control's calls do not cover (tests read the page text through it).
    QWebEnginePage* Page() const;
    // True while a queued call waits for a load or for the control's creation.
    bool IsBusy() const;
    // The calls waiting to run.
    size_t QueuedCalls() const { return m_queue.size(); }

protected:
    void OnSize(UINT type, int cx, int cy) override;

private:
    friend class CHtmlDocument;

    // A load, a script, or another call.
    struct Operation
    {
        bool load;
        std::function<void()> run;
        QString script;
    };

    void RunScript(const QString& script);
    void Enqueue(Operation operation);
    void RunQueue();
    void OnLoadFinished();
    void OnContextMenu(const QPoint& position, const QUrl& link);

    std::unique_ptr<IWebView> m_pView;
    bool m_bPageScripts = false;
    QStringList m_documentScripts;
    std::unique_ptr<CHtmlDocument> m_pDocument;
    std::deque<Operation> m_queue;
    bool m_bLoading = false;
};
