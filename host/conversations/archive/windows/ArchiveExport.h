#pragma once

#include <QString>

#include <cstdint>

class CArchiveDatabase;
class CThemeParser;

// The export of one archived conversation to a file of its own: HTML through the export theme, or XML. User-interface
// thread only; database errors reach the caller.
class CArchiveExport
{
public:
    // The export theme's header, the conversation's lines through it, and its footer.
    static QString HtmlDocument(CArchiveDatabase& archive, int32_t id, const CThemeParser& theme);
    static QString XmlDocument(CArchiveDatabase& archive, int32_t id);
    // Writes `document` as UTF-8 without a byte-order mark through a temporary file renamed over `path`, so that a
    // failure leaves an existing file as it was. False, with the reason in `reason`, when it cannot be written.
    static bool WriteDocument(const QString& path, const QString& document, QString& reason);
};
