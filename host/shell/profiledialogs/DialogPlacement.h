#pragma once

#include <QString>

class CWnd;

// The start-up dialogs' common measures, in pixels.
constexpr int kDialogMargin = 10;
constexpr int kDialogButtonWidth = 75;
constexpr int kDialogButtonHeight = 23;

// Fixes a start-up dialog at its template size and centres it over its parent, or on the screen without one (the
// start-up dialogs come before any main window, where nothing else would place them).
void PlaceStartupDialog(CWnd& dialog);

// Puts the OK button (default, with `okText`) and the "&Anuluj" button at the bottom right of a dialog of
// `width` by `height`, with their dialog ids.
void AddOkCancelButtons(CWnd& dialog, const QString& okText, int width, int height);
