#pragma once

// What a program that shows web views sets up before its application object is made: the font configuration that
// the pages need (CFontConfigFile), which fontconfig reads when the program first looks up a font; the files that
// copies which did not end through their shutdown left behind are removed first. The engine itself starts with the
// first view (CWebEngine).
void PrepareWebEngine();
