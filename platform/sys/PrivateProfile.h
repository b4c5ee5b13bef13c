#pragma once

#include <QString>

// Reads one value of a private profile file (an INI file: "[section]" lines, "key=value" lines, lines starting with
// ';' are comments). Section and key names match without regard to case; blanks around names and values are dropped,
// and so is one pair of matching quotes around a whole value. The first matching section and key count. The file is
// UTF-8. Answers `defaultValue` when the file, the section or the key is missing.
QString GetPrivateProfileStringW(const QString& section, const QString& key, const QString& defaultValue,
                                 const QString& fileName);
