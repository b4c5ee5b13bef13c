#pragma once

#include <QChar>

// Character classes of the markup's tags and style sheets.
namespace uimarkup {

inline bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// A character that may start a tag, attribute or selector name.
inline bool IsNameStart(QChar c)
{
    return c.isLetterOrNumber() || c == u'.';
}

} // namespace uimarkup
