#pragma once

#include <QString>

#include <functional>

class QPoint;
class QUrl;
class QWebEnginePage;
class QWidget;

// What the engine's view tells the browser control: a load has finished; the user asked for a context menu at a
// point of the view.
struct WebViewHandlers
{
    std::function<void()> loadFinished;
    std::function<void(const QPoint& position)> contextMenuRequested;
};

// A QtWebEngine view as the browser control drives it. The engine's library is loaded only when the first view is
// made (CWebEngine), so the control knows the view through this interface alone. User-interface thread only.
class IWebView
{
public:
    virtual ~IWebView() = default;

    // The view's widget, a child of the parent it was made with.
    virtual QWidget* Widget() = 0;
    virtual void Load(const QUrl& url) = 0;
    virtual void Reload() = 0;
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
