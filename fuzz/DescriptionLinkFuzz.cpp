// A peer's description, which the peer writes and "follow link" opens from. The input is the description in UTF-8.
//
// Checks: a link opened is a web page (http or https, a host, valid when parsed strictly), holds no blank or line
// break, and is a piece of the description (a bare "www." link with "http://" put before it).
#include "FuzzFail.h"
#include "HostMenus.h"

#include <QString>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

bool IsPieceOf(const QString& link, const QString& description)
{
    static const QString bare = QStringLiteral("http://");
    return description.contains(link) || (link.startsWith(bare) && description.contains(link.mid(bare.size())));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString description = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString link = DescriptionLink(description);
    if (link.isEmpty())
        return 0;
    if (!DescriptionOffersLink(description))
        Fail("a link is opened from a description that offers none");
    const QUrl url(link, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        Fail("a link opened is no web page");
    if (link.contains(u' ') || link.contains(u'\r') || link.contains(u'\n'))
        Fail("a link opened holds a blank or a line break");
    if (!IsPieceOf(link, description))
        Fail("a link opened is no piece of the description");
    return 0;
}
