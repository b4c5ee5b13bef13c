#pragma once

#include "WebView.h"

#include <memory>

// The web engine, started with the first view made: until then the program has no OpenGL context, no engine library
// and no engine profile. Starting it switches off the sandbox when running as root (Chromium refuses it there), lets
// every view share one renderer process (and starts renderers without a zygote when there is no sandbox), makes the
// views draw in software and the X11 platform offer no OpenGL where no graphics processor is present, makes the
// OpenGL context that the engine shares with Qt, and loads the engine's library, "libzaqwebengine.so" beside the
// program's other libraries (the window layer's libzaqui.so). User-interface thread only.
class CWebEngine
{
public:
    // A view as a child of `parent`; null when the engine cannot be started (logged once).
    static std::unique_ptr<IWebView> CreateView(QWidget* parent, WebViewHandlers handlers);
};
