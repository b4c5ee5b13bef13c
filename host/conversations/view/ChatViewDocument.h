#pragma once

#include <QString>

class CWebBrowser;

// The document sequence of the views that show conversation lines. User-interface thread only.

// How far a conversation view scrolls after each line to reach the bottom.
constexpr int kConversationScroll = 268435455;

// Starts a theme view, once per view: the page may run the theme's scripts and finds the program's `window.external`
// (g_pImpIDispatch) in it; `html` becomes the document in one load, with `themeFolder` (a folder path ending with
// '/') as its file:// base, from which its pictures and style sheets come.
void StartThemeView(CWebBrowser& browser, const QString& html, const QString& themeFolder);

// Appends one line at the end of the body, scrolls the view by (0, `scroll`) and closes the document stream.
void AppendViewLine(CWebBrowser& browser, const QString& html, int scroll);
