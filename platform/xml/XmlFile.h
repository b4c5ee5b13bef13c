#pragma once

#include "XmlElement.h"

#include <QString>

// How the file stores read and write their XML data files. Only the four contact data files keep a ".bak" copy.
enum class XmlBackup
{
    None,
    Keep
};

// Restores the file from its backup when asked (see restoreFromBackup), reads it whole and parses it: the first
// top-level element, or an empty element (valid 0) when the file is missing or holds none. A file with content but
// no complete element (a truncated file, or one nested deeper than CXmlParser::kMaxDepth) is damaged: it is renamed
// aside (".damaged", logged with tag "XMLF") so that no later save overwrites it, nor its backup.
CXmlElement LoadXmlFile(const QString& path, XmlBackup backup);

// Renames a damaged XML data file aside (".damaged", see KeptAsidePath), so that no later save overwrites it, and logs
// that with tag "XMLF".
void KeepDamagedXmlFileAside(const QString& path);

// Makes the backup copy when asked, then writes the serialized root as UTF-8 to a temporary file beside the file and
// renames it over the old one. A failed write is logged (tag "XMLF") and leaves the old file as it was.
bool SaveXmlFile(const QString& path, CXmlElement& root, XmlBackup backup);
