/*
 * Helpers for a WinINet request that has been sent: reading its numeric status, and pulling its
 * body into memory in 16 KiB pieces.
 */
#include "InetRequest.h"

namespace {

constexpr DWORD kReadPiece = 16384;

} // namespace

DWORD InetStatusOf(HINTERNET request)
{
    DWORD status = 0;
    DWORD length = sizeof(status);
    if (!HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length, nullptr))
        return 0;
    return status;
}

bool InetReadBody(HINTERNET request, QByteArray& data, qint64 maxSize)
{
    char piece[kReadPiece];
    DWORD got = 0;
    while (InternetReadFile(request, piece, sizeof(piece), &got)) {
        if (got == 0)
            return true;
        // The size is checked before appending, so `data` never passes maxSize; after a false
        // answer it may still hold a partial body.
        if (data.size() + qint64(got) > maxSize)
            return false;
        data.append(piece, got);
    }
    return false;
}
