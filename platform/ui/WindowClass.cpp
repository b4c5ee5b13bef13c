/*
 * Keeps registered window classes in one process-wide map keyed by name: RegisterWindowClass fills
 * it, and CWnd::Create looks a class name up with FindWindowClass.
 */
#include "WindowClass.h"

#include "KeptName.h"
#include "Wnd.h"

#include <map>

namespace {

std::map<QString, WindowClass>& WindowClasses()
{
    static std::map<QString, WindowClass> classes;
    return classes;
}

} // namespace

const WindowClass* FindWindowClass(const QString& name)
{
    // A std::map keeps its elements in place as others are added, so the pointer answered here
    // stays valid after later registrations.
    const auto found = WindowClasses().find(name);
    return found != WindowClasses().end() ? &found->second : nullptr;
}

BOOL RegisterWindowClass(const QString& name, UINT style, HCURSOR cursor)
{
    // emplace leaves an existing entry alone, so registering a name twice answers FALSE and keeps
    // the first style and cursor.
    return WindowClasses().emplace(KeptName(name), WindowClass{style, cursor}).second ? TRUE : FALSE;
}

BOOL IsWindowClassRegistered(const QString& name)
{
    return WindowClasses().count(name) != 0 ? TRUE : FALSE;
}
