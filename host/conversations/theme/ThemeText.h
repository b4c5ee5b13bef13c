#pragma once

#include <QString>

#include <cstdint>

// The text work of the chat theme's line formatter: escaping, links and time stamps. Plain functions of their
// arguments, callable from any thread.

// A message text made fit for HTML element content: "&", "<" and ">" become entities and every line feed is
// followed by "<br/>". Quotes stay as they are.
QString EscapeMessageText(QStringView text);

// A value for a template, which may stand inside an attribute: "&", "<", ">", '"' and "'" become entities.
QString EscapeTemplateValue(const QString& value);

// Turns the http and https addresses of an HTML text into links, each where it was found, and lets the browser break
// long words ("<wbr/>" after every 15th counted character of a run). A text that begins with "://" gets no links.
void LinkifyText(QString& text);

// The time stamp of a line: mode 1 the date "dd/mm/YYYY", mode 0 the time alone when `time` is on the same day as
// `now` (else date and time), any other mode the time "HH:MM:SS". Times are seconds since 1970 shown in local time.
QString FormatTimeStamp(int64_t time, int mode);
QString FormatTimeStamp(int64_t time, int mode, int64_t now);
