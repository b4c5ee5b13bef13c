/*
 * Decides for each request whether the page may load it. The data, about and blob schemes pass,
 * and every scheme other than file is blocked. Of local files, the main frame and pictures pass,
 * while style sheets, fonts, scripts and media pass only inside the base folder. interceptRequest
 * applies Allows with the folder that SetBaseFolder last stored.
 */
#include "WebRequestFilter.h"

#include <QFileInfo>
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

// Compared with every link resolved: a link in the folder that leads out of it loads nothing.
bool IsInside(const QString& path, const QString& folder)
{
    // No local base means that no file counts as inside it.
    if (folder.isEmpty())
        return false;
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QString canonicalPath = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath is empty for a missing file, so such a file is refused. The folder's
    // trailing '/' is stripped by canonicalization and added back, so "/a/doc2/s.css" is not
    // inside "/a/doc/".
    return !canonicalFolder.isEmpty() && !canonicalPath.isEmpty() && canonicalPath.startsWith(canonicalFolder + u'/');
}

} // namespace

void CWebRequestFilter::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    if (!Allows(info.requestUrl(), info.resourceType(), m_baseFolder))
        info.block(true);
}

bool CWebRequestFilter::Allows(const QUrl& url, QWebEngineUrlRequestInfo::ResourceType type, const QString& baseFolder)
{
    // Compared in lower case, so "FILE" and "file" are treated alike.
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
    // Any other type of local request, for example a subframe, is refused wherever the file lies.
    return IsDocumentPart(type) && IsInside(url.toLocalFile(), baseFolder);
}
