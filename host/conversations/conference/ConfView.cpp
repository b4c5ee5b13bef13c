/*
 * Builds the HTML of conference lines and writes it into a page's browser view. Lines are
 * formatted one at a time and appended to a document that StartConfView has already written.
 */
#include "ConfView.h"

#include "ChatViewDocument.h"
#include "ThemeText.h"

#include "WebBrowser.h"
#include "mortar/TextConvert.h"

namespace {

constexpr int kConfScroll = 65535;

} // namespace

QString ConfLineHtml(const zaqConfMessage& line)
{
    const QString nick = EscapeTemplateValue(FromUtf16(line.nick));
    const QString raw = FromUtf16(line.message.text);
    const QString text = (line.message.flags & zaqMessageHtml) != 0 ? raw : EscapeMessageText(raw);
    const QString format =
        line.target == zaqConfTargetPrivate
            ? QStringLiteral("<div style=\"padding: 3px; background-color: #DDDDDD;\" title=\"Wiadomość prywatna\">"
                             "&lt;%1&gt; %2</div>")
            : QStringLiteral("<div style=\"padding: 3px;\">&lt;%1&gt; %2</div>");
    // A two-argument arg replaces both markers in a single pass, so a "%2" typed into a nick is
    // never replaced by the message text.
    return format.arg(nick, text);
}

void StartConfView(CWebBrowser& view)
{
    view.Navigate(QStringLiteral("about:blank"));
    // When the view has no document, nothing is written and later appends find no body.
    if (CHtmlDocument* document = view.GetDocument())
        document->Write(QStringLiteral("<html><head><title>a</title></head><body style=\"margin: 5px; font-family: "
                                       "'Segoe UI', Verdana, Tahoma; font-size: 9pt;\"><body></html>"));
}

void AppendConfLine(CWebBrowser& view, const QString& html)
{
    // The shared append helper receives kConfScroll as its scroll argument.
    AppendViewLine(view, html, kConfScroll);
}
