/*
 * Keeps a process-local atom table and the list of registered hot keys. RegisterHotKey turns a
 * letter or digit into a key code through the server's keyboard mapping. It grabs that code on the
 * root window under the wanted modifiers combined with each Caps Lock and Num Lock mix, then adds
 * an entry to a native event filter that is installed on first use. The filter matches key presses
 * by code and by lock-stripped modifiers and posts WM_HOTKEY to the entry's window.
 * UnregisterHotKey releases the same four grabs and drops the entry.
 */
#include "GlobalHotKey.h"

#include "Messages.h"
#include "Wnd.h"
#include "X11Connection.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <vector>

namespace {

// Each new name gets the lowest free number at or above this one, so a deleted number is reused by
// the next new name.
constexpr ATOM kFirstAtom = 0xC000;

struct AtomEntry
{
    QString name;
    // How many GlobalAddAtom calls the name has had that no GlobalDeleteAtom has undone yet.
    int references = 0;
};

QHash<ATOM, AtomEntry>& Atoms()
{
    static QHash<ATOM, AtomEntry> s_atoms;
    return s_atoms;
}

xcb_window_t RootWindow(xcb_connection_t* connection)
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// The key code that gives the key's lower-case or upper-case letter, 0 for none.
xcb_keycode_t KeyCodeOf(xcb_connection_t* connection, UINT virtualKey)
{
    const xcb_setup_t* setup = xcb_get_setup(connection);
    // The whole key-code range is fetched in one request: a server range of 8 to 255 gives 248
    // codes.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, static_cast<uint8_t>(count)), nullptr);
    if (reply == nullptr)
        return 0;
    const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(reply);
    const int perCode = reply->keysyms_per_keycode;
    // Keysyms of ASCII letters and digits equal their character codes, so the virtual key is
    // itself a keysym. A letter matches in either case, so 'W' finds a code carrying w or W; for a
    // digit both values are the same.
    const xcb_keysym_t upper = virtualKey;
    const xcb_keysym_t lower = (virtualKey >= 'A' && virtualKey <= 'Z') ? virtualKey + ('a' - 'A') : virtualKey;
    xcb_keycode_t found = 0;
    // The scan stops at the lowest key code that carries either symbol in any column.
    for (int code = 0; code < count && found == 0; ++code)
        for (int column = 0; column < perCode; ++column) {
            const xcb_keysym_t symbol = symbols[code * perCode + column];
            if (symbol == lower || symbol == upper) {
                found = static_cast<xcb_keycode_t>(setup->min_keycode + code);
                break;
            }
        }
    std::free(reply);
    return found;
}

// MOD_WIN becomes Mod4, the usual Super bit, and any other bits are ignored; MOD_CONTROL |
// MOD_SHIFT gives Control | Shift.
uint16_t ModifierMask(UINT modifiers)
{
    uint16_t mask = 0;
    if (modifiers & MOD_CONTROL)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & MOD_SHIFT)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & MOD_WIN)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

// Caps Lock and Num Lock (Mod2 on common layouts) must not keep the key from working.
constexpr uint16_t kIgnoredMasks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

struct HotKey
{
    QPointer<QWidget> window;
    int id;
    xcb_keycode_t keyCode;
    uint16_t mask;
};

// Turns presses of the grabbed keys into WM_HOTKEY for their windows.
class HotKeyFilter : public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit of response_type marks an event sent by another client; it is masked off, so
        // such presses count as well.
        if ((event->response_type & 0x7F) != XCB_KEY_PRESS)
            return false;
        const auto* press = static_cast<const xcb_key_press_event_t*>(message);
        // The lock bits are removed so the exact comparison below succeeds in whatever lock state
        // the grabs let through; any other extra modifier still makes it fail.
        const uint16_t state = press->state & ~(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2);
        for (const HotKey& key : keys)
            if (key.keyCode == press->detail && key.mask == state && key.window != nullptr) {
                // A window destroyed since it registered has a null QPointer and is skipped.
                // Returning true keeps Qt from treating the grabbed press as ordinary key input.
                PostMessage(key.window.data(), WM_HOTKEY, static_cast<WPARAM>(key.id), 0);
                return true;
            }
        return false;
    }

    std::vector<HotKey> keys;
};

HotKeyFilter& Filter()
{
    // Made and installed on the first call that needs it, and never removed.
    static HotKeyFilter* s_filter = [] {
        auto* filter = new HotKeyFilter;
        qGuiApp->installNativeEventFilter(filter);
        return filter;
    }();
    return *s_filter;
}

// The flush sends the ungrabs at once, since no reply is awaited that would push them out.
void Ungrab(xcb_connection_t* connection, xcb_keycode_t keyCode, const std::vector<uint16_t>& masks)
{
    for (const uint16_t mask : masks)
        xcb_ungrab_key(connection, keyCode, RootWindow(connection), mask);
    xcb_flush(connection);
}

// The four masks a registration grabs: Control (0x4) gives 0x4, 0x6, 0x14 and 0x16.
std::vector<uint16_t> AllGrabMasks(uint16_t mask)
{
    std::vector<uint16_t> masks;
    for (const uint16_t ignored : kIgnoredMasks)
        masks.push_back(mask | ignored);
    return masks;
}

} // namespace

// An empty name gets 0. A name already in the table, compared exactly and case included, only
// gains a reference and keeps its number.
ATOM GlobalAddAtom(const QString& name)
{
    if (name.isEmpty())
        return 0;
    auto& atoms = Atoms();
    for (auto it = atoms.begin(); it != atoms.end(); ++it)
        if (it->name == name) {
            ++it->references;
            return it.key();
        }
    ATOM atom = kFirstAtom;
    while (atoms.contains(atom))
        ++atom;
    atoms.insert(atom, {name, 1});
    return atom;
}

// A number not in the table comes back unchanged; for a known one a reference is dropped, and the
// entry is removed once its count reaches 0.
ATOM GlobalDeleteAtom(ATOM atom)
{
    auto& atoms = Atoms();
    const auto it = atoms.find(atom);
    if (it == atoms.end())
        return atom;
    if (--it->references == 0)
        atoms.erase(it);
    return 0;
}

// Fails when the window is null, when there is no X11 connection, or when no key code produces the
// letter.
BOOL RegisterHotKey(HWND window, int id, UINT modifiers, UINT virtualKey)
{
    xcb_connection_t* connection = X11Connection();
    if (window == nullptr || connection == nullptr)
        return FALSE;
    const xcb_keycode_t keyCode = KeyCodeOf(connection, virtualKey);
    if (keyCode == 0)
        return FALSE;
    const uint16_t mask = ModifierMask(modifiers);
    // The grabs go out together and are checked after one round trip to the server, not one each.
    std::array<xcb_void_cookie_t, std::size(kIgnoredMasks)> cookies{};
    for (size_t index = 0; index < cookies.size(); ++index)
        cookies[index] = xcb_grab_key_checked(connection, 1, RootWindow(connection), mask | kIgnoredMasks[index],
                                              keyCode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    std::vector<uint16_t> grabbed;
    for (size_t index = 0; index < cookies.size(); ++index) {
        // A grab that fails, for instance because another client already holds that key and mask,
        // returns an error, which is freed; its mask is left out of grabbed.
        if (xcb_generic_error_t* error = xcb_request_check(connection, cookies[index]))
            std::free(error);
        else
            grabbed.push_back(mask | kIgnoredMasks[index]);
    }
    // When any of the four grabs failed, the ones that succeeded are released, so a hot key is
    // grabbed under all four lock mixes or under none.
    if (grabbed.size() < cookies.size()) {
        Ungrab(connection, keyCode, grabbed);
        return FALSE;
    }
    // The entry keeps the mask without lock bits, which is the form the filter compares against.
    Filter().keys.push_back({window, id, keyCode, mask});
    return TRUE;
}

BOOL UnregisterHotKey(HWND window, int id)
{
    xcb_connection_t* connection = X11Connection();
    if (connection == nullptr)
        return FALSE;
    auto& keys = Filter().keys;
    // Only the first entry with this window and id is removed; its four grab masks are rebuilt
    // from the stored mask.
    for (auto it = keys.begin(); it != keys.end(); ++it)
        if (it->window == window && it->id == id) {
            Ungrab(connection, it->keyCode, AllGrabMasks(it->mask));
            keys.erase(it);
            return TRUE;
        }
    return FALSE;
}
