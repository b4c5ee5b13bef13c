#pragma once

#include <QString>

#include <functional>

// Shows a message box with a text and a title; the caller chooses the icon. Logic that decides a message box takes
// one of these, so it runs without a display.
using MessageBoxProc = std::function<void(const QString& text, const QString& title)>;
