#pragma once

#include "inet/WinInet.h"

#include <QByteArray>
#include <QString>

// Replies larger than this are refused: the reply is held in memory whole.
constexpr qint64 kMaxQueryHttpReplySize = 16 * 1024 * 1024;

// Sends one request on a WinINet connection handle: the verb and object path (with its query), the extra header
// lines, the referrer (empty for none), the body and the request flags. True when the request went out and a whole
// reply came back; `reply` then holds the reply's body as it came, `responseHeaders` (when given) the reply's
// header lines and `status` (when given) its HTTP status, whatever the status is.
bool queryHTTPFile(HINTERNET connection, const QString& object, const QString& verb, const QString& headers,
                   const QString& referrer, const void* body, DWORD bodyLength, QString* responseHeaders,
                   QByteArray* reply, DWORD flags, DWORD* status);
