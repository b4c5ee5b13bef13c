#pragma once

#include <QByteArray>

#include <map>

// One request as the embedded server reads it: the request line, the headers, the query parameters and the
// cookies, each map ordered by name (bytes compared exactly; a later value under a name replaces the earlier one).
// Nothing is percent-decoded.
struct CHttpRequest
{
    using Fields = std::map<QByteArray, QByteArray>;

    QByteArray method;
    QByteArray path; // without the query
    QByteArray protocol;
    Fields headers;
    Fields params;
    Fields cookies;

    // Where the header block ends ("\r\n\r\n"), or -1 while it has not arrived.
    static qsizetype HeaderEnd(const QByteArray& received);
    // The request from the text received up to and including the empty line (and whatever came with it); false when
    // the request line lacks its two spaces.
    static bool Parse(const QByteArray& received, CHttpRequest& request);
};
