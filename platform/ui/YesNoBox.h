#pragma once

#include "UiExport.h"

#include <QString>

class QWidget;

// A modal question with "Tak" and "Nie" over plain text; true only when the user clicked "Tak". Closing the box, and
// the program's exit ending its event loop, answer false; once the exit has begun it opens nothing and answers false.
ZAQUI_EXPORT bool AskYesNo(QWidget* parent, const QString& title, const QString& text);
