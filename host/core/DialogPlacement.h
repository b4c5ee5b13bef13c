#pragma once

class CWnd;

// Fixes a start-up dialog at its template size and centres it over its parent, or on the screen without one (the
// start-up dialogs come before any main window, where nothing else would place them).
void PlaceStartupDialog(CWnd& dialog);
