#pragma once

#include <QString>

class CWebBrowser;

// The document of a browser control, with the calls the system makes on it. Each call becomes JavaScript that runs in
// the page in the order the calls were made, after every load asked for before it; the page's own scripts cannot see
// them.
class CHtmlDocument
{
public:
    explicit CHtmlDocument(CWebBrowser& browser) : m_browser(browser) {}

    // document.write of a whole page into a fresh document (open, write, close).
    void Write(const QString& html);
    // body.insertAdjacentHTML(where, html), e.g. at "beforeEnd".
    void InsertAdjacentHtmlInBody(const QString& where, const QString& html);
    // The document's window scrolls to (x, y), or by (dx, dy).
    void ScrollTo(int x, int y);
    void ScrollBy(int dx, int dy);
    // body.innerHTML = html: the body's whole content.
    void SetBodyInnerHtml(const QString& html);
    // document.close(): ends the document's write stream.
    void Close();
    // document.execCommand(command), e.g. "SelectAll".
    void ExecCommand(const QString& command);
    // The plain text of the current selection.
    QString SelectionText() const;

private:
    CWebBrowser& m_browser;
};
