#pragma once

#include <QString>

class CWebBrowser;

// The document of a browser control, with the calls the system makes on it. Each call becomes JavaScript that runs in
// the page in the order the calls were made, after every load asked for before it; the page's own scripts stay off.
class CHtmlDocument
{
public:
    explicit CHtmlDocument(CWebBrowser& browser) : m_browser(browser) {}

    // document.write of a whole page into a fresh document (open, write, close).
    void Write(const QString& html);
    // body.insertAdjacentHTML(where, html), e.g. at "beforeEnd".
    void InsertAdjacentHtmlInBody(const QString& where, const QString& html);
    // The document's window scrolls to (x, y).
    void ScrollTo(int x, int y);
    // The plain text of the current selection.
    QString SelectionText() const;

private:
    CWebBrowser& m_browser;
};
