/*
 * Turns each document call into a JavaScript statement and hands it to the browser's RunScript,
 * which queues it behind any load asked for earlier. Text arguments such as HTML are embedded as
 * double-quoted string literals built by AppendScriptString. SelectionText is the one call that
 * skips the queue and reads the view directly.
 */
#include "HtmlDocument.h"

#include "WebBrowser.h"
#include "WebView.h"

namespace {

// Appends a JavaScript string literal whose value is `text`. Runs of characters that need no escape are copied whole.
void AppendScriptString(QString& literal, const QString& text)
{
    // Grows only when too small, with an eighth of the text as room for escapes: 800 characters
    // reserve 800 + 100 + 2.
    if (literal.capacity() < literal.size() + text.size() + 2)
        literal.reserve(literal.size() + text.size() + text.size() / 8 + 2);
    literal += u'"';
    qsizetype copied = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Escaped: control characters below 0x20, the quote, the backslash, and U+2028/U+2029,
        // which JavaScript source treats as line ends.
        if (c >= 0x20 && c != u'"' && c != u'\\' && c != 0x2028 && c != 0x2029)
            continue;
        // The unescaped run before this character is copied first; `copied` then moves past the
        // escaped one.
        literal += QStringView(text).mid(copied, i - copied);
        copied = i + 1;
        literal += u'\\';
        if (c == u'"' || c == u'\\')
            literal += QChar(c);
        else if (c == u'\n')
            literal += u'n';
        else if (c == u'\r')
            literal += u'r';
        else
            literal += QStringLiteral("u%1").arg(static_cast<uint>(c), 4, 16, QChar(u'0'));
    }
    // The tail after the last escape, or the whole text when nothing needed escaping.
    literal += QStringView(text).mid(copied);
    literal += u'"';
}

QString ScriptString(const QString& text)
{
    QString literal;
    AppendScriptString(literal, text);
    return literal;
}

} // namespace

void CHtmlDocument::Write(const QString& html)
{
    m_browser.RunScript(
        QStringLiteral("document.open(); document.write(%1); document.close();").arg(ScriptString(html)));
}

void CHtmlDocument::InsertAdjacentHtmlInBody(const QString& where, const QString& html)
{
    QString script;
    script.reserve(64 + where.size() + html.size() + html.size() / 8);
    // Without a body the statement does nothing instead of throwing.
    script += QStringLiteral("if (document.body) document.body.insertAdjacentHTML(");
    AppendScriptString(script, where);
    script += u", ";
    AppendScriptString(script, html);
    script += u");";
    m_browser.RunScript(script);
}

void CHtmlDocument::SetBodyInnerHtml(const QString& html)
{
    QString script;
    script.reserve(48 + html.size() + html.size() / 8);
    script += QStringLiteral("if (document.body) document.body.innerHTML = ");
    AppendScriptString(script, html);
    script += u';';
    m_browser.RunScript(script);
}

void CHtmlDocument::ScrollTo(int x, int y)
{
    m_browser.RunScript(QStringLiteral("window.scrollTo(%1, %2);").arg(x).arg(y));
}

void CHtmlDocument::ScrollBy(int dx, int dy)
{
    m_browser.RunScript(QStringLiteral("window.scrollBy(") + QString::number(dx) + QStringLiteral(", ") +
                        QString::number(dy) + QStringLiteral(");"));
}

void CHtmlDocument::Close()
{
    m_browser.RunScript(QStringLiteral("document.close();"));
}

void CHtmlDocument::ExecCommand(const QString& command)
{
    m_browser.RunScript(QStringLiteral("document.execCommand(%1);").arg(ScriptString(command)));
}

QString CHtmlDocument::SelectionText() const
{
    // Empty before the control is created.
    return m_browser.m_pView != nullptr ? m_browser.m_pView->SelectedText() : QString();
}
