#pragma once

#include <QString>

// The pieces of the avatar server's requests that come from outside: the MD5 text a presence names, which becomes a
// cache file name, and the user part, type and token, which go into the request's URL. Any thread.
namespace AvatarRequest {

// Whether `md5` is 32 hexadecimal digits, the only form taken as a cache file name.
bool IsAvatarMd5(const QString& md5);
// The user part of a contact id: the text before the first "@", or the whole id without one.
QString UserPart(const QString& contactId);
// "/avatar/%s/%s?t=%s" with each value percent-encoded (dots too, so that no value reads as "." or "..").
QString DownloadObject(const QString& user, const QString& type, const QString& token);
// "/taved/?cmd=save&t=%s&access=1&type=%s" with both values percent-encoded.
QString UploadObject(const QString& token, const QString& type);

// The upload reply read as an XML fragment: no element, the first element "ok", any other first element.
enum class UploadReply
{
    Invalid,
    Ok,
    Refused
};
UploadReply ReadUploadReply(const QString& reply);

} // namespace AvatarRequest
