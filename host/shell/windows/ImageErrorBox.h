#pragma once

#include <QString>

// The image store's error box: modal, with the error icon and no owner window.
void ShowImageErrorBox(const QString& text, const QString& caption);
