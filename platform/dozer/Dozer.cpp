#include "dozer/Dozer.h"

#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <dlfcn.h>

namespace {

constexpr char kScreenSaverLibrary[] = "libXss.so.1";

// The screen-saver extension's calls, from its library loaded with the first read: a connection of its own to the
// display and the library took half a millisecond or more of every start, before anybody asked for an idle time.
struct ScreenSaverCalls
{
    decltype(&XScreenSaverQueryExtension) queryExtension = nullptr;
    decltype(&XScreenSaverAllocInfo) allocInfo = nullptr;
    decltype(&XScreenSaverQueryInfo) queryInfo = nullptr;
};

struct DozerState
{
    bool started = false;
    bool connected = false;
    Display* display = nullptr;
    dozerWTSHandler handler = nullptr;
};

DozerState s_state;

bool RunsOnX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// Null when the library is missing; then no idle time is known, as on a display without the extension.
const ScreenSaverCalls* ScreenSaver()
{
    static const ScreenSaverCalls* const s_calls = []() -> const ScreenSaverCalls* {
        void* library = dlopen(kScreenSaverLibrary, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return nullptr;
        static ScreenSaverCalls calls;
        calls.queryExtension =
            reinterpret_cast<decltype(calls.queryExtension)>(dlsym(library, "XScreenSaverQueryExtension"));
        calls.allocInfo = reinterpret_cast<decltype(calls.allocInfo)>(dlsym(library, "XScreenSaverAllocInfo"));
        calls.queryInfo = reinterpret_cast<decltype(calls.queryInfo)>(dlsym(library, "XScreenSaverQueryInfo"));
        if (calls.queryExtension == nullptr || calls.allocInfo == nullptr || calls.queryInfo == nullptr)
            return nullptr;
        return &calls;
    }();
    return s_calls;
}

// Opens the display once per start of detection; null when it or its screen-saver extension is not there.
Display* ConnectedDisplay()
{
    if (s_state.connected)
        return s_state.display;
    s_state.connected = true;
    const ScreenSaverCalls* calls = ScreenSaver();
    if (calls == nullptr)
        return nullptr;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return nullptr;
    int eventBase = 0;
    int errorBase = 0;
    if (!calls->queryExtension(display, &eventBase, &errorBase)) {
        XCloseDisplay(display);
        return nullptr;
    }
    s_state.display = display;
    return display;
}

} // namespace

int dozerInit(const void*, const void*)
{
    dozerTerminate();
    s_state.started = RunsOnX11();
    return s_state.started ? 1 : 0;
}

void dozerWTSSetHandler(dozerWTSHandler handler)
{
    s_state.handler = handler;
}

void dozerTerminate()
{
    if (s_state.display != nullptr)
        XCloseDisplay(s_state.display);
    s_state.display = nullptr;
    s_state.connected = false;
    s_state.started = false;
}

uint32_t dozerGetIdleTime()
{
    if (!s_state.started)
        return 0;
    Display* display = ConnectedDisplay();
    if (display == nullptr)
        return 0;
    const ScreenSaverCalls* calls = ScreenSaver();
    XScreenSaverInfo* info = calls->allocInfo();
    if (info == nullptr)
        return 0;
    uint32_t idle = 0;
    if (calls->queryInfo(display, DefaultRootWindow(display), info))
        idle = static_cast<uint32_t>(info->idle);
    XFree(info);
    return idle;
}
