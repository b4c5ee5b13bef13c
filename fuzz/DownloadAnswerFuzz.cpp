// What the download engine reads from outside: the addresses it is given (an update manifest names them) and the
// header block of a server's partial answer. The first byte chooses which; the rest is the text, as UTF-8.
//
// Checks: an address taken has an http or https service, a server, a port and an object that starts with "/"; the
// file name of a text never holds a "/" unless it is the whole text; a range start is -1 or a number written in the
// block.
#include "FuzzFail.h"
#include "HttpDownloader.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void CheckAddress(const QString& text)
{
    CHttpDownloader::ParsedUrl parsed;
    if (CHttpDownloader::ParseUrl(text, parsed)) {
        if (parsed.server.isEmpty() || parsed.port == 0 || !parsed.object.startsWith(u'/'))
            Fail("an address was taken without server, port or object");
        if (parsed.serviceType != INTERNET_SERVICE_HTTP && parsed.serviceType != 0x100B)
            Fail("an address was taken with another service");
    }
    const QString name = CHttpDownloader::FileNameOf(text);
    if (name != text && name.contains(u'/'))
        Fail("a file name holds a slash");
}

void CheckRange(const QString& headers)
{
    const int64_t start = CHttpDownloader::ContentRangeStart(headers);
    if (start < -1)
        Fail("a range start below -1");
    if (start >= 0 && !headers.contains(QString::number(start)))
        Fail("a range start that the block does not hold");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    if ((data[0] & 1) == 0)
        CheckAddress(text);
    else
        CheckRange(text);
    return 0;
}
