#pragma once

// What the web engine needs before the application object is made: views share one OpenGL context; as root (where
// Chromium refuses its sandbox) the sandbox is switched off; and the Windows font faces that pages name resolve to
// installed ones. The engine itself starts with the first view. Call it in main() before the QApplication is made.
void PrepareWebEngine();
