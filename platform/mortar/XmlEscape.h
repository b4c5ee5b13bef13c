#pragma once

#include <QString>
#include <QStringView>

#include <utility>
#include <vector>

// Text in the form it takes as XML content or as a double-quoted attribute value, so that a parser reads back the
// same text: & < > " ' become entities, tab, line feed and carriage return become character references (a parser
// would otherwise turn them into blanks in attribute values and drop carriage returns), and the control characters
// that XML 1.0 cannot carry at all are left out, so one stray character never makes a whole file unreadable.
QString lutXMLEscape(const QString& text);

// Text made fit for HTML element content: "&", "<" and ">" become entities and every line feed is replaced by
// `lineBreak`; quotes stay as they are. A text with nothing to replace comes back as it is.
QString EscapeHtmlText(QStringView text, QStringView lineBreak);

// The inverse of lutXMLEscape: the five entities and decimal or hexadecimal character references become their
// characters. Anything else that begins with '&' (an unknown name, a reference to no character) stays as it stands.
QString lutXMLRestor(const QString& text);

// One XML element as text: <name a="v" ...>text children</name>, or <name a="v" .../> when both are empty. The
// attribute values and the text are escaped with lutXMLEscape; `children` is XML already built (by lutCP) and goes
// in as it is. Names are taken as given.
using XmlAttributes = std::vector<std::pair<QString, QString>>;
QString lutCP(const QString& name, const QString& text, const XmlAttributes& attributes = {},
              const QString& children = {});
