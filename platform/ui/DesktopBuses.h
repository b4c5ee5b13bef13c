#pragma once

// Opens the connections to the session and the system message bus on a worker thread. Qt opens the session bus on
// the user-interface thread the first time a control reports a change to accessibility tools, and waits for it; where
// no session bus runs, D-Bus first tries to start one, and the wait took milliseconds of the start-up. The windows
// find the connections made (or failed) when they ask. Call once, after the application object exists.
void ConnectDesktopBusesInBackground();
