// What a server's presences and upload replies put into the avatar requests: the MD5 that becomes a cache file
// name, the user part and type that go into the download's URL, the token, and the upload's reply. The input is UTF-8
// text: four fields split at NUL bytes (MD5, contact id, type, token); the whole input is also read as a reply.
//
// Checks: an MD5 taken as a file name is 32 hexadecimal digits; every value stays inside its own part of the URL
// (the path has its three slashes and one "?", no value reads as "." or "..", nothing is left outside printable
// ASCII); reading a reply never fails.
#include "AvatarRequest.h"
#include "FuzzFail.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace {

void CheckEncodedPart(const QString& part)
{
    for (const QChar c : part)
        if (c.unicode() < 0x21 || c.unicode() > 0x7E || c == u'/' || c == u'?' || c == u'&' || c == u'=' || c == u'#' ||
            c == u'.')
            Fail("a value is not confined to its part of the URL");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList fields = text.split(QChar(u'\0'));
    const QString md5 = fields.value(0);
    if (AvatarRequest::IsAvatarMd5(md5)) {
        if (md5.size() != 32)
            Fail("an MD5 of another length was taken");
        for (const QChar c : md5)
            if (!c.isDigit() && !(c >= u'a' && c <= u'f') && !(c >= u'A' && c <= u'F'))
                Fail("an MD5 with a character other than a hexadecimal digit was taken");
    }
    const QString user = AvatarRequest::UserPart(fields.value(1));
    if (user.contains(u'@'))
        Fail("the user part holds an @");
    const QString download = AvatarRequest::DownloadObject(user, fields.value(2), fields.value(3));
    if (!download.startsWith(QStringLiteral("/avatar/")) || download.count(u'?') != 1 || download.count(u'/') != 3)
        Fail("the download's path is not /avatar/USER/TYPE?t=TOKEN");
    const QString path = download.section(u'?', 0, 0);
    CheckEncodedPart(path.section(u'/', 2, 2));
    CheckEncodedPart(path.section(u'/', 3, 3));
    CheckEncodedPart(download.section(QStringLiteral("?t="), 1));
    const QString upload = AvatarRequest::UploadObject(fields.value(3), fields.value(2));
    if (!upload.startsWith(QStringLiteral("/taved/?cmd=save&t=")) || upload.count(u'&') != 3 || upload.count(u'?') != 1)
        Fail("the upload's path has other parts than its four");
    AvatarRequest::ReadUploadReply(text);
    return 0;
}
