/*
 * Keeps the resource chain: a vector with one record per module, holding picture file paths,
 * strings, dialog templates by id and by name, menus and toolbars. Every registration goes through
 * ResourcesOf, which finds the module's record or appends one. A module's place in the chain is
 * therefore set by its first registration of any kind. Chain-wide lookups return the first record
 * that has the id, while per-module lookups stop at that module's record. Loading turns entries
 * into bytes, QMenus or QCursors, and cursors are cached for the process.
 */
#include "Resources.h"

#include "sys/Resource.h"

#include <QFile>
#include <QMenu>
#include <QPixmap>

#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace {

// One module's resources. Each map replaces its entry when the same key is registered again.
struct ModuleResources
{
    HINSTANCE module;
    std::map<std::pair<QString, UINT>, QString> files;
    std::map<UINT, QString> strings;
    std::map<UINT, DialogTemplate> templates;
    std::map<QString, DialogTemplate> namedTemplates;
    std::map<UINT, std::vector<MenuTemplate>> menus;
    std::map<UINT, ToolBarTemplate> toolBars;
};

// User-interface thread only, as every window call.
std::vector<ModuleResources>& Chain()
{
    // A function-local static, built on first use, so it exists whenever any registration or
    // lookup first runs.
    static std::vector<ModuleResources> chain;
    return chain;
}

// Finds the module's record or appends an empty one at the end of the chain.
ModuleResources& ResourcesOf(HINSTANCE module)
{
    for (ModuleResources& resources : Chain())
        if (resources.module == module)
            return resources;
    Chain().push_back(ModuleResources{module, {}, {}, {}, {}, {}, {}});
    return Chain().back();
}

// Maps the standard cursor ids to Qt shapes. `found` tells an unknown id apart from IDC_ARROW,
// since both return ArrowCursor.
Qt::CursorShape StandardCursorShape(UINT id, bool* found)
{
    *found = true;
    switch (id) {
    case IDC_ARROW:
        return Qt::ArrowCursor;
    case IDC_IBEAM:
        return Qt::IBeamCursor;
    case IDC_WAIT:
        return Qt::WaitCursor;
    case IDC_SIZEWE:
        return Qt::SizeHorCursor;
    case IDC_SIZENS:
        return Qt::SizeVerCursor;
    case IDC_SIZENWSE:
        return Qt::SizeFDiagCursor;
    case IDC_HAND:
        return Qt::PointingHandCursor;
    default:
        *found = false;
        return Qt::ArrowCursor;
    }
}

} // namespace

void RegisterResource(HINSTANCE module, const QString& type, UINT id, const QString& path)
{
    // A second registration under the same type and id replaces the path.
    ResourcesOf(module).files[{type, id}] = path;
}

namespace {

// The file registered for a resource of one module, or an empty path.
QString RegisteredResourcePath(HINSTANCE module, const QString& type, UINT id)
{
    // Stops at the module's own record: if that record lacks the resource, no later module is
    // searched.
    for (const ModuleResources& resources : Chain()) {
        if (resources.module != module)
            continue;
        const auto found = resources.files.find({type, id});
        return found == resources.files.end() ? QString() : found->second;
    }
    return {};
}

} // namespace

QByteArray LoadResourceData(HINSTANCE module, const QString& type, UINT id)
{
    // A path registered for the module takes precedence. Otherwise FindResource is asked with the
    // same module, id and type.
    QString path = RegisteredResourcePath(module, type, id);
    if (path.isEmpty())
        path = FindResource(module, id, type);
    QFile file(path);
    // An empty path and a file that cannot be opened both give empty bytes.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

HINSTANCE AfxFindResourceHandle(UINT id, const QString& type)
{
    for (const ModuleResources& resources : Chain()) {
        // Menus and toolbars have their own maps. Every other type is looked up only among the
        // registered file paths.
        const bool found = type == RT_MENU      ? resources.menus.count(id) != 0
                           : type == RT_TOOLBAR ? resources.toolBars.count(id) != 0
                                                : resources.files.count({type, id}) != 0;
        if (found)
            return resources.module;
    }
    return nullptr;
}

void UnregisterModuleResources(HINSTANCE module)
{
    // Removes the module's record, so templates and toolbars obtained from it before are destroyed
    // with it, and later lookups skip the module.
    std::erase_if(Chain(), [module](const ModuleResources& resources) { return resources.module == module; });
}

void RegisterString(HINSTANCE module, UINT id, const QString& text)
{
    ResourcesOf(module).strings[id] = text;
}

QString AfxLoadString(UINT id)
{
    // Searches in chain order, so the earliest module with the id wins even when a later module
    // registered the same id.
    for (const ModuleResources& resources : Chain()) {
        const auto found = resources.strings.find(id);
        if (found != resources.strings.end())
            return found->second;
    }
    return {};
}

QString LoadModuleString(HINSTANCE module, UINT id)
{
    for (const ModuleResources& resources : Chain()) {
        if (resources.module != module)
            continue;
        const auto found = resources.strings.find(id);
        return found == resources.strings.end() ? QString() : found->second;
    }
    return {};
}

void RegisterDialogTemplate(HINSTANCE module, UINT id, DialogTemplate dialogTemplate)
{
    ResourcesOf(module).templates[id] = std::move(dialogTemplate);
}

void RegisterDialogTemplate(HINSTANCE module, const QString& name, DialogTemplate dialogTemplate)
{
    ResourcesOf(module).namedTemplates[name] = std::move(dialogTemplate);
}

void RegisterDialogTemplateOnce(HINSTANCE module, UINT id, DialogTemplate (*makeTemplate)())
{
    ModuleResources& resources = ResourcesOf(module);
    // makeTemplate runs only when the id is absent, so a dialog created many times builds its
    // template once.
    if (!resources.templates.contains(id))
        resources.templates[id] = makeTemplate();
}

void RegisterDialogTemplateOnce(HINSTANCE module, const QString& name, DialogTemplate (*makeTemplate)())
{
    ModuleResources& resources = ResourcesOf(module);
    if (!resources.namedTemplates.contains(name))
        resources.namedTemplates[name] = makeTemplate();
}

const DialogTemplate* FindDialogTemplate(UINT id)
{
    for (const ModuleResources& resources : Chain()) {
        const auto found = resources.templates.find(id);
        if (found != resources.templates.end())
            return &found->second;
    }
    return nullptr;
}

const DialogTemplate* FindDialogTemplate(HINSTANCE module, UINT id)
{
    // Checks only the module's own record first, then falls back to the chain-wide overload.
    for (const ModuleResources& resources : Chain()) {
        if (resources.module != module)
            continue;
        const auto found = resources.templates.find(id);
        if (found != resources.templates.end())
            return &found->second;
    }
    return FindDialogTemplate(id);
}

const DialogTemplate* FindDialogTemplate(const QString& name)
{
    for (const ModuleResources& resources : Chain()) {
        const auto found = resources.namedTemplates.find(name);
        if (found != resources.namedTemplates.end())
            return &found->second;
    }
    return nullptr;
}

void RegisterMenu(HINSTANCE module, UINT id, std::vector<MenuTemplate> menuBar)
{
    ResourcesOf(module).menus[id] = std::move(menuBar);
}

namespace {

// Recurses into popups. The popup test comes first, so an entry with a popup becomes a submenu
// even when its text is empty.
void FillMenu(QMenu* menu, const std::vector<MenuTemplate>& entries)
{
    for (const MenuTemplate& entry : entries) {
        if (!entry.popup.empty()) {
            QMenu* popup = menu->addMenu(entry.text);
            FillMenu(popup, entry.popup);
        } else if (entry.text.isEmpty()) {
            menu->addSeparator();
        } else {
            // The command id goes into the action's data(), so a triggered action can be mapped
            // back to its command.
            menu->addAction(entry.text)->setData(entry.id);
        }
    }
}

} // namespace

std::unique_ptr<QMenu> LoadMenu(HINSTANCE module, UINT id)
{
    // Only the module's own record is searched; unlike dialog templates, menus have no chain
    // fallback.
    for (const ModuleResources& resources : Chain()) {
        if (resources.module != module)
            continue;
        const auto found = resources.menus.find(id);
        if (found == resources.menus.end())
            return nullptr;
        // The caller owns the returned menu; submenus made by addMenu belong to the menu that
        // added them.
        auto menu = std::make_unique<QMenu>();
        FillMenu(menu.get(), found->second);
        return menu;
    }
    return nullptr;
}

void RegisterToolBar(HINSTANCE module, UINT id, ToolBarTemplate toolBar)
{
    ResourcesOf(module).toolBars[id] = std::move(toolBar);
}

const ToolBarTemplate* FindToolBarTemplate(HINSTANCE module, UINT id)
{
    for (const ModuleResources& resources : Chain()) {
        if (resources.module != module)
            continue;
        const auto found = resources.toolBars.find(id);
        return found == resources.toolBars.end() ? nullptr : &found->second;
    }
    return nullptr;
}

HCURSOR LoadCursor(HINSTANCE module, UINT id)
{
    // Cursors are kept for the process, keyed by module and id. A returned handle therefore stays
    // valid, and repeated loads share one QCursor.
    static std::map<std::pair<HINSTANCE, UINT>, std::unique_ptr<QCursor>> cursors;
    // operator[] inserts an empty slot on a miss. A failed load leaves the slot empty, so the next
    // call tries again.
    auto& cursor = cursors[{module, id}];
    if (cursor)
        return cursor.get();
    bool standard = false;
    const Qt::CursorShape shape = StandardCursorShape(id, &standard);
    // Standard ids map to Qt shapes only for a null module. A module with the same id has its
    // cursor read from its CURSOR resource.
    if (module == nullptr && standard) {
        cursor = std::make_unique<QCursor>(shape);
        return cursor.get();
    }
    QPixmap picture;
    if (!picture.loadFromData(LoadResourceData(module, RT_CURSOR, id)))
        return nullptr;
    // A QCursor made from a pixmap with no hot spot given puts the hot spot at the picture's
    // centre.
    cursor = std::make_unique<QCursor>(picture);
    return cursor.get();
}
