#pragma once

#include <QString>
#include <QWebEngineUrlRequestInterceptor>

// What a page may load besides its document: no network at all; local files only as pictures (from any folder) or
// as the document's own style sheets, fonts, scripts and media (files whose real path, links resolved, lies in its
// base folder or below). Called on the user-interface thread.
class CWebRequestFilter : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    // The folder of the document's base address, ending with '/'; empty when the document has no local base.
    void SetBaseFolder(const QString& folder) { m_baseFolder = folder; }

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

    static bool Allows(const QUrl& url, QWebEngineUrlRequestInfo::ResourceType type, const QString& baseFolder);

private:
    QString m_baseFolder;
};
