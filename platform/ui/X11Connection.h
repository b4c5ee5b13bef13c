#pragma once

#include <QGuiApplication>

#include <xcb/xcb.h>

// The X server connection of the application's display; null on another platform or before the application exists.
inline xcb_connection_t* X11Connection()
{
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}
