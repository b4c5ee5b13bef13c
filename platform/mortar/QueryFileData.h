#pragma once

#include "inet/WinInet.h"

#include <QByteArray>
#include <QString>

// Documents larger than this are refused: what queryFileData fetches is held in memory whole.
constexpr qint64 kMaxQueryFileDataSize = 16 * 1024 * 1024;

// Fetches the document at `url` (http or https) through the WinINet handle with the verb and the extra header lines
// given. True when the server answered 200 and the whole body arrived; `data` then holds its exact bytes.
bool queryFileData(HINTERNET internet, const QString& url, QByteArray& data,
                   const QString& verb = QStringLiteral("GET"), const QString& headers = QString());
