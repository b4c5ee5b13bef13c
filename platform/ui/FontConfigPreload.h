#pragma once

#include "UiExport.h"

#include <thread>

// Loads the font configuration (its rule files and the caches of the installed fonts) on a thread of its own. The
// first font the program makes would otherwise load it on the user-interface thread, which took 6 ms of the start-up;
// begun before the application object, the load runs beside Qt's own start-up. Any thread may load the configuration:
// when two load it at once, the first to finish is kept and the other's is dropped. Make one at the start of main(),
// on the main thread; it waits for the load when it goes.
class ZAQUI_EXPORT CFontConfigPreload
{
public:
    CFontConfigPreload();
    ~CFontConfigPreload();
    CFontConfigPreload(const CFontConfigPreload&) = delete;
    CFontConfigPreload& operator=(const CFontConfigPreload&) = delete;

private:
    std::thread m_load;
};
