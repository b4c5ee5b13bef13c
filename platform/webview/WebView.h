#pragma once

#include <QString>

#include <functional>

class QPoint;
class QUrl;
class QWebEnginePage;
class QWidget;

// What the engine's view tells the browser control: a load has finished; the user asked for a context menu at a
// point of the view, over a link (its address) or not (an empty address).
struct WebViewHandlers
{
    std::function<void()> loadFinished;
    std::function<void(const QPoint& position, const QUrl& link)> contextMenuRequested;
};

// A QtWebEngine view as the browser control drives it. The engine's library is loaded only when the first view is
// made (CWebEngine), so the control knows the view through this interface alone.
//
// The page has few rights: it opens no window, reaches neither the clipboard nor the network, loads local files only
// as pictures (any folder) or as the document's own style sheets, fonts and scripts (its base folder and below), and
// takes no drops. It navigates only where the program loads it; a clicked http, https or mailto link is handed to
// QDesktopServices, any other link goes nowhere. User-interface thread only.
class IWebView
{
public:
    virtual ~IWebView() = default;

    // The view's widget, a child of the parent it was made with.
    virtual QWidget* Widget() = 0;
    virtual void Load(const QUrl& url) = 0;
    // Loads `html` as a document whose base (for its relative addresses and its local files) is `baseUrl`.
    virtual void SetHtml(const QString& html, const QUrl& baseUrl) = 0;
    virtual void Reload() = 0;
    // Whether the page's own scripts run; off until switched on.
    virtual void SetPageScripts(bool enabled) = 0;
    // A script of the program run in the page's own world as each document is created, before the page's scripts.
    virtual void AddDocumentScript(const QString& source) = 0;
    // Runs a script of the program in the page, in a world apart from the page's own scripts.
    virtual void RunScript(const QString& script) = 0;
    virtual QString SelectedText() const = 0;
    virtual QWebEnginePage* Page() const = 0;
    // The engine's own context menu at a point of the screen.
    virtual void ShowStandardContextMenu(const QPoint& globalPosition) = 0;
};

// The function that the engine's library exports under kCreateWebViewExport.
using CreateWebViewProc = IWebView* (*)(QWidget* parent, WebViewHandlers handlers);
inline constexpr char kCreateWebViewExport[] = "zaqCreateWebView";
