#pragma once

#include "WinDef.h"

#include <QString>

// The download engine's and the download dialog's texts in the host's string table, registered the first time
// either needs one.
void RegisterDownloadMessages();
// The text `id` with "%1" and "%2" replaced by the inserts in one pass (an insert is never searched again); empty
// when the string table has no such text.
QString FormatDownloadMessage(UINT id, const QString& first = {}, const QString& second = {});
