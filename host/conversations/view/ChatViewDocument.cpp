/*
 * Loads a theme page into a browser view with its scripts allowed, then appends formatted lines to
 * that page's body.
 */
#include "ChatViewDocument.h"

#include "ImpIDispatch.h"

#include "WebBrowser.h"

void StartThemeView(CWebBrowser& browser, const QString& html, const QString& themeFolder)
{
    browser.SetPageScripts(true);
    if (g_pImpIDispatch != nullptr)
        browser.AddDocumentScript(g_pImpIDispatch->DocumentScript());
    browser.LoadHtml(html, QUrl::fromLocalFile(themeFolder));
}

void AppendViewLine(CWebBrowser& browser, const QString& html, int scroll)
{
    CHtmlDocument* document = browser.GetDocument();
    // With no document yet, the line is dropped silently.
    if (document == nullptr)
        return;
    document->InsertAdjacentHtmlInBody(QStringLiteral("beforeEnd"), html);
    document->ScrollBy(0, scroll);
    document->Close();
}
