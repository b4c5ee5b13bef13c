/*
 * Reads the root window's _NET_ACTIVE_WINDOW property over the shared XCB connection, then asks
 * the server for that window's size and for where its origin lies on the root, and combines the
 * two into a screen rectangle. Every reply is held by a ReplyPtr that calls std::free, so each
 * early return releases whatever was already fetched.
 */
#include "ForegroundWindow.h"
#include "X11Connection.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// libxcb serialises its requests, so the program's one connection serves every thread.
template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

// Takes ownership of a reply that libxcb allocated; a null reply gives an empty pointer, which the
// callers test as failure.
template <typename Reply> ReplyPtr<Reply> Owned(Reply* reply)
{
    return ReplyPtr<Reply>(reply, &std::free);
}

// The 1 sets only_if_exists, so a name the server has never interned gives XCB_ATOM_NONE instead
// of a new atom; a failed request also gives XCB_ATOM_NONE.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    const auto reply = Owned(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

xcb_window_t ActiveWindow(xcb_connection_t* connection, xcb_window_t root)
{
    const xcb_atom_t active = Atom(connection, "_NET_ACTIVE_WINDOW");
    if (active == XCB_ATOM_NONE)
        return XCB_WINDOW_NONE;
    // Asks for at most one 32-bit item of type WINDOW; a missing property, one of another type or
    // one shorter than a window id yields no window.
    const auto reply = Owned(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, active, XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (reply == nullptr || xcb_get_property_value_length(reply.get()) < static_cast<int>(sizeof(xcb_window_t)))
        return XCB_WINDOW_NONE;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

} // namespace

BOOL GetForegroundWindowRect(RECT* rect)
{
    xcb_connection_t* connection = X11Connection();
    if (connection == nullptr || rect == nullptr)
        return FALSE;
    // The first screen's root: both the active-window property and the coordinate translation are
    // read relative to it.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_window_t window = ActiveWindow(connection, root);
    if (window == XCB_WINDOW_NONE)
        return FALSE;
    const auto geometry = Owned(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    if (geometry == nullptr)
        return FALSE;
    // get_geometry places a window relative to its parent, which for a reparented window is a
    // frame, so the origin is translated to root coordinates instead. The rectangle ends past the
    // last pixel: a 100 by 50 window at (10, 20) gives {10, 20, 110, 70}.
    const auto origin = Owned(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr));
    if (origin == nullptr)
        return FALSE;
    *rect = {origin->dst_x, origin->dst_y, origin->dst_x + geometry->width, origin->dst_y + geometry->height};
    return TRUE;
}
