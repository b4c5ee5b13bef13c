#pragma once

// Whether Ctrl, resp. Shift, was held down as of the input message being handled (GetKeyState), not as the keyboard
// holds it by now.
bool lutIsCtrlPressed();
bool lutIsShiftPressed();
