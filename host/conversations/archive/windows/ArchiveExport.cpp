/*
 * Builds the HTML or XML export of one archived conversation from the archive's own renderers, and
 * writes a finished document to disk as UTF-8 in one replacement step.
 */
#include "ArchiveExport.h"

#include "ArchiveDatabase.h"
#include "ThemeParser.h"

#include <QSaveFile>

QString CArchiveExport::HtmlDocument(CArchiveDatabase& archive, int32_t id, const CThemeParser& theme)
{
    QString lines;
    archive.ChatToHtml(id, lines, theme);
    return theme.Format(CThemeParser::kHeader, nullptr, nullptr, 0) + lines +
           theme.Format(CThemeParser::kFooter, nullptr, nullptr, 0);
}

QString CArchiveExport::XmlDocument(CArchiveDatabase& archive, int32_t id)
{
    QString document;
    archive.ChatToXml(id, document);
    return document;
}

bool CArchiveExport::WriteDocument(const QString& path, const QString& document, QString& reason)
{
    QSaveFile file(path);
    const QByteArray bytes = document.toUtf8();
    // The chain stops at the first failure. A refused open, a short write or a refused commit each
    // report the file's error string, and the uncommitted temporary file is dropped.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        reason = file.errorString();
        return false;
    }
    return true;
}
