/*
 * Splits a received header block into CRLF-ended lines and takes the method, path and protocol
 * from the first line. It then fills the headers from the "name: value" lines, parses the cookies
 * from a "Cookie" header, and moves the query after '?' into the params. The helpers keep no
 * state. Parse resets its output first, so a failed parse leaves an empty request.
 */
#include "HttpRequest.h"

#include <QList>

namespace {

// The lines of the text, each ended by "\r\n"; a last piece without one is no line.
QList<QByteArray> Lines(const QByteArray& text)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    // Example: "GET / HTTP/1.1\r\nHost: a\r\n\r\n" gives "GET / HTTP/1.1", "Host: a" and "", so
    // the empty closing line is kept. Bytes after the last CRLF are dropped.
    for (qsizetype end = text.indexOf("\r\n"); end >= 0; end = text.indexOf("\r\n", start)) {
        lines.append(text.mid(start, end - start));
        start = end + 2;
    }
    return lines;
}

void ReadQuery(const QByteArray& query, CHttpRequest::Fields& params)
{
    // Pieces without '=' are skipped, and a repeated name keeps its last value: "a=1&b&a=2" gives
    // only a=2.
    for (const QByteArray& pair : query.split('&')) {
        const qsizetype equals = pair.indexOf('=');
        if (equals >= 0)
            params[pair.left(equals)] = pair.mid(equals + 1);
    }
}

void ReadCookies(const QByteArray& header, CHttpRequest::Fields& cookies)
{
    // Cookie names and values are trimmed of all whitespace, while header values lose only spaces.
    for (const QByteArray& pair : header.split(';')) {
        const qsizetype equals = pair.indexOf('=');
        if (equals >= 0)
            cookies[pair.left(equals).trimmed()] = pair.mid(equals + 1).trimmed();
    }
}

QByteArray TrimSpaces(const QByteArray& text)
{
    // Only ' ' is stripped, so tabs around a header value stay.
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin] == ' ')
        ++begin;
    while (end > begin && text[end - 1] == ' ')
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

qsizetype CHttpRequest::HeaderEnd(const QByteArray& received)
{
    return received.indexOf("\r\n\r\n");
}

bool CHttpRequest::Parse(const QByteArray& received, CHttpRequest& request)
{
    // Reset first so that a false return never leaves fields from an earlier request.
    request = CHttpRequest{};
    const QList<QByteArray> lines = Lines(received);
    if (lines.isEmpty())
        return false;
    const QByteArray& requestLine = lines.front();
    // Example: "GET /x?y=1 HTTP/1.1" gives first=3 and second=10, so method "GET", path "/x?y=1"
    // (split at 205) and protocol "HTTP/1.1".
    const qsizetype first = requestLine.indexOf(' ');
    const qsizetype second = first >= 0 ? requestLine.indexOf(' ', first + 1) : -1;
    if (second < 0)
        return false;
    request.method = requestLine.left(first);
    request.path = requestLine.mid(first + 1, second - first - 1);
    request.protocol = requestLine.mid(second + 1);
    for (qsizetype index = 1; index < lines.size(); ++index) {
        // Lines without a colon, the empty closing line among them, are ignored. Names keep their
        // case, so only an exact "Cookie" is parsed.
        const qsizetype colon = lines[index].indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = lines[index].left(colon);
        const QByteArray value = TrimSpaces(lines[index].mid(colon + 1));
        request.headers[name] = value;
        if (name == "Cookie")
            ReadCookies(value, request.cookies);
    }
    const qsizetype question = request.path.indexOf('?');
    if (question >= 0) {
        ReadQuery(request.path.mid(question + 1), request.params);
        request.path.truncate(question);
    }
    return true;
}
