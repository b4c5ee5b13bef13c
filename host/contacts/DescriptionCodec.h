#pragma once

#include <QString>

// How a description is stored in ".db/descs.xml": carriage return and line feed as backslash-r and backslash-n, and,
// in files written with the version mark, a backslash as two backslashes, so that a typed backslash-n stays text.
namespace DescriptionCodec {

// The value of the root's "version" attribute in files that escape the backslash.
inline const QString kEscapedVersion = QStringLiteral("2");

QString Encode(const QString& description);
// `escaped`: the file carries the version mark; older files decode as they always did.
QString Decode(const QString& stored, bool escaped);

} // namespace DescriptionCodec
