#include "dozer/Dozer.h"

#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace {

struct DozerState
{
    Display* display = nullptr;
    dozerWTSHandler handler = nullptr;
};

DozerState s_state;

bool RunsOnX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace

int dozerInit(const void*, const void*)
{
    dozerTerminate();
    if (!RunsOnX11())
        return 0;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return 0;
    int eventBase = 0;
    int errorBase = 0;
    if (!XScreenSaverQueryExtension(display, &eventBase, &errorBase)) {
        XCloseDisplay(display);
        return 0;
    }
    s_state.display = display;
    return 1;
}

void dozerWTSSetHandler(dozerWTSHandler handler)
{
    s_state.handler = handler;
}

void dozerTerminate()
{
    if (s_state.display == nullptr)
        return;
    XCloseDisplay(s_state.display);
    s_state.display = nullptr;
}

uint32_t dozerGetIdleTime()
{
    if (s_state.display == nullptr)
        return 0;
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (info == nullptr)
        return 0;
    uint32_t idle = 0;
    if (XScreenSaverQueryInfo(s_state.display, DefaultRootWindow(s_state.display), info))
        idle = static_cast<uint32_t>(info->idle);
    XFree(info);
    return idle;
}
