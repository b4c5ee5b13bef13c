#pragma once

#include "UiExport.h"

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

// A modal message box with one OK button: its text, title and icon. The program and its plug-ins show their boxes
// through ShowMessageBox; a test replaces the procedure to see the boxes without showing them.
using MessageBoxProc =
    std::function<void(QWidget* parent, const QString& text, const QString& title, QMessageBox::Icon icon)>;

ZAQUI_EXPORT void ShowMessageBox(QWidget* parent, const QString& text, const QString& title, QMessageBox::Icon icon);
// An empty procedure brings back the real box.
ZAQUI_EXPORT void SetMessageBoxProc(MessageBoxProc proc);
