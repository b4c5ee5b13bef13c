#pragma once

#include "zaq/zaqConference.h"

#include <QString>

class CWebBrowser;

// The browser views of a conference's pages and the lines they show. User-interface thread only.

// The HTML of one line: the sender's nick in angle brackets and the text, a private line (target 2) in a grey box
// titled "Wiadomość prywatna". Nick and text are escaped as the chat theme escapes them, so a participant's text is
// shown as text; only a line whose flags say it is HTML keeps its markup.
QString ConfLineHtml(const zaqConfMessage& line);

// Starts a page's view: the blank page, then the conference document in one write.
void StartConfView(CWebBrowser& view);

// Appends one line's HTML at the end of the view's body and scrolls down to it.
void AppendConfLine(CWebBrowser& view, const QString& html);
