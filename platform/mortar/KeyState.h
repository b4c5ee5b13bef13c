#pragma once

// Whether Ctrl, resp. Shift, is held down right now.
bool lutIsCtrlPressed();
bool lutIsShiftPressed();
