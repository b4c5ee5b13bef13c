#include "WebRequestFilter.h"

#include <QDir>
#include <QUrl>

namespace {

bool IsSelfContained(const QString& scheme)
{
    return scheme == u"data" || scheme == u"about" || scheme == u"blob";
}

bool IsPicture(QWebEngineUrlRequestInfo::ResourceType type)
{
    return type == QWebEngineUrlRequestInfo::ResourceTypeImage || type == QWebEngineUrlRequestInfo::ResourceTypeFavicon;
}

bool IsDocumentPart(QWebEngineUrlRequestInfo::ResourceType type)
{
    switch (type) {
    case QWebEngineUrlRequestInfo::ResourceTypeStylesheet:
    case QWebEngineUrlRequestInfo::ResourceTypeFontResource:
    case QWebEngineUrlRequestInfo::ResourceTypeScript:
    case QWebEngineUrlRequestInfo::ResourceTypeMedia:
        return true;
    default:
        return false;
    }
}

bool IsInside(const QString& path, const QString& folder)
{
    return !folder.isEmpty() && QDir::cleanPath(path).startsWith(folder);
}

} // namespace

void CWebRequestFilter::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    if (!Allows(info.requestUrl(), info.resourceType(), m_baseFolder))
        info.block(true);
}

bool CWebRequestFilter::Allows(const QUrl& url, QWebEngineUrlRequestInfo::ResourceType type, const QString& baseFolder)
{
    const QString scheme = url.scheme().toLower();
    if (IsSelfContained(scheme))
        return true;
    if (scheme != u"file")
        return false;
    // Where a document may go is decided by the page's navigation check.
    if (type == QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
        return true;
    if (IsPicture(type))
        return true;
    return IsDocumentPart(type) && IsInside(url.toLocalFile(), baseFolder);
}
