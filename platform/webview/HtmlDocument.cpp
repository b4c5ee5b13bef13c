#include "HtmlDocument.h"

#include "WebBrowser.h"
#include "WebView.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// A JavaScript expression whose value is `text`: a one-element JSON array, indexed.
QString ScriptString(const QString& text)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)) + QStringLiteral("[0]");
}

} // namespace

void CHtmlDocument::Write(const QString& html)
{
    m_browser.RunScript(
        QStringLiteral("document.open(); document.write(%1); document.close();").arg(ScriptString(html)));
}

void CHtmlDocument::InsertAdjacentHtmlInBody(const QString& where, const QString& html)
{
    m_browser.RunScript(QStringLiteral("if (document.body) document.body.insertAdjacentHTML(%1, %2);")
                            .arg(ScriptString(where), ScriptString(html)));
}

void CHtmlDocument::ScrollTo(int x, int y)
{
    m_browser.RunScript(QStringLiteral("window.scrollTo(%1, %2);").arg(x).arg(y));
}

void CHtmlDocument::ScrollBy(int dx, int dy)
{
    m_browser.RunScript(QStringLiteral("window.scrollBy(%1, %2);").arg(dx).arg(dy));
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
    return m_browser.m_pView != nullptr ? m_browser.m_pView->SelectedText() : QString();
}
