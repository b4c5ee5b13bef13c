/*
 * Pure helpers that check and shape the values that go into avatar requests; they keep no state.
 */
#include "AvatarRequest.h"

#include "XmlParser.h"

#include <QUrl>

#include <algorithm>

namespace {

constexpr qsizetype kMd5Digits = 32;

QString Encoded(const QString& value)
{
    // "." is added to the set that gets encoded, so "a.b" becomes "a%2Eb" and no value can form a
    // "." or ".." path step.
    return QString::fromLatin1(QUrl::toPercentEncoding(value, QByteArray(), QByteArrayLiteral(".")));
}

bool IsHexDigit(QChar character)
{
    const char16_t c = character.unicode();
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

} // namespace

namespace AvatarRequest {

bool IsAvatarMd5(const QString& md5)
{
    // Length first, then every character must be ASCII 0-9, a-f or A-F; 31 digits or a non-ASCII
    // digit fail.
    return md5.size() == kMd5Digits && std::all_of(md5.begin(), md5.end(), IsHexDigit);
}

QString UserPart(const QString& contactId)
{
    const qsizetype at = contactId.indexOf(u'@');
    return at >= 0 ? contactId.left(at) : contactId;
}

QString DownloadObject(const QString& user, const QString& type, const QString& token)
{
    return QStringLiteral("/avatar/%1/%2?t=%3").arg(Encoded(user), Encoded(type), Encoded(token));
}

QString UploadObject(const QString& token, const QString& type)
{
    return QStringLiteral("/taved/?cmd=save&t=%1&access=1&type=%2").arg(Encoded(token), Encoded(type));
}

UploadReply ReadUploadReply(const QString& reply)
{
    const std::vector<CXmlElement> elements = CXmlParser().ParseText(reply, false);
    if (elements.empty())
        return UploadReply::Invalid;
    // Only the first element's name is compared, exactly and in lower case.
    return elements.front().name == u"ok" ? UploadReply::Ok : UploadReply::Refused;
}

} // namespace AvatarRequest
