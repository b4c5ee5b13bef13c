#pragma once

// What the web engine needs before the application object is made: views share one OpenGL context, and as root
// (where Chromium refuses its sandbox) the sandbox is switched off. The engine itself starts with the first view.
// Call it in main() before the QApplication is constructed; calling it later has no effect on the engine.
void PrepareWebEngine();
