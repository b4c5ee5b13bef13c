#pragma once

#include "TemplateControls.h"
#include "UiExport.h"
#include "WinDef.h"
#include "sys/Module.h"

#include <QByteArray>
#include <QCursor>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QMenu;

class CWnd;

// Resources by id, kept per module as the system looks them up: each module registers its pictures (files in its
// Qt resources), strings and dialog templates under its own module handle when it is loaded, and the lookups search
// the modules in the order they registered (the resource chain).

inline const QString RT_PNG = QStringLiteral("PNG");
inline const QString RT_BITMAP = QStringLiteral("BITMAP");
inline const QString RT_CURSOR = QStringLiteral("CURSOR");
inline const QString RT_ICON = QStringLiteral("ICON");
inline const QString RT_MENU = QStringLiteral("MENU");
inline const QString RT_TOOLBAR = QStringLiteral("TOOLBAR");

// A picture resource of `type` and `id` whose bytes are the file at `path` (usually ":/...").
ZAQUI_EXPORT void RegisterResource(HINSTANCE module, const QString& type, UINT id, const QString& path);
// The bytes of a resource of one module; empty when the module has none of that type and id.
ZAQUI_EXPORT QByteArray LoadResourceData(HINSTANCE module, const QString& type, UINT id);
// The first module of the chain that has the resource (a picture, a menu or a toolbar); null when none has it.
ZAQUI_EXPORT HINSTANCE AfxFindResourceHandle(UINT id, const QString& type);
// Drops every resource, string and template of a module (when it is unloaded).
ZAQUI_EXPORT void UnregisterModuleResources(HINSTANCE module);

ZAQUI_EXPORT void RegisterString(HINSTANCE module, UINT id, const QString& text);
// The string `id` from the chain; empty when no module has it.
ZAQUI_EXPORT QString AfxLoadString(UINT id);
// The string `id` of one module; empty when that module has none.
ZAQUI_EXPORT QString LoadModuleString(HINSTANCE module, UINT id);

// A dialog template: the client size in pixels, caption, styles and font of the dialog, the function that makes
// the controls no line describes, and its controls (made in this order with their control ids inside the new
// dialog, before that function runs).
struct DialogTemplate
{
    QSize size = {};
    QString caption = {};
    DWORD style = 0;
    QString fontFace = {};
    int fontPoints = 0;
    std::function<void(CWnd& dialog)> createControls = {};
    std::vector<TemplateControl> controls = {};
};

ZAQUI_EXPORT void RegisterDialogTemplate(HINSTANCE module, UINT id, DialogTemplate dialogTemplate);
ZAQUI_EXPORT void RegisterDialogTemplate(HINSTANCE module, const QString& name, DialogTemplate dialogTemplate);
// Registers the template `id` (or `name`) of `module` unless the module has it already: `makeTemplate` builds it only
// then. A dialog calls it before it is created, with the module its code lies in (ThisModule()).
ZAQUI_EXPORT void RegisterDialogTemplateOnce(HINSTANCE module, UINT id, DialogTemplate (*makeTemplate)());
ZAQUI_EXPORT void RegisterDialogTemplateOnce(HINSTANCE module, const QString& name, DialogTemplate (*makeTemplate)());

// The module whose code calls it: every source file that includes this header has a copy of its own, so the answer
// is the program or the shared object that the caller was built into.
[[maybe_unused]] static HINSTANCE ThisModule()
{
    return ModuleFromAddress(reinterpret_cast<const void*>(&ThisModule));
}
// The template from the chain, or null.
ZAQUI_EXPORT const DialogTemplate* FindDialogTemplate(UINT id);
// The template of `module` when it has one, else the first of the chain: a plug-in's dialog finds its own template
// even where a module loaded before it registered the same id. A null module searches the chain alone.
ZAQUI_EXPORT const DialogTemplate* FindDialogTemplate(HINSTANCE module, UINT id);
ZAQUI_EXPORT const DialogTemplate* FindDialogTemplate(const QString& name);

// A menu resource: a menu bar whose entries are popups or commands. An entry with a popup opens it; an entry with
// neither text nor popup is a separator.
struct MenuTemplate
{
    QString text;
    UINT id = 0;
    std::vector<MenuTemplate> popup;
};

ZAQUI_EXPORT void RegisterMenu(HINSTANCE module, UINT id, std::vector<MenuTemplate> menuBar);
// The menu bar of a module's menu resource as a plain QMenu: a popup becomes an action with a submenu, a command an
// action whose data() is the command id, a separator a separator action. Null when the module has no such menu.
ZAQUI_EXPORT std::unique_ptr<QMenu> LoadMenu(HINSTANCE module, UINT id);

// A toolbar resource: the button size and the command id of each button in order, 0 for a separator. The buttons'
// pictures are the bitmap resource of the same id, one button width each.
struct ToolBarTemplate
{
    QSize buttonSize;
    std::vector<UINT> commandIds;
};

ZAQUI_EXPORT void RegisterToolBar(HINSTANCE module, UINT id, ToolBarTemplate toolBar);
// The toolbar resource of one module, or null.
ZAQUI_EXPORT const ToolBarTemplate* FindToolBarTemplate(HINSTANCE module, UINT id);

// Cursors: the standard ones by their ids, or a "CURSOR" picture resource with its hot spot in the middle.
using HCURSOR = const QCursor*;
constexpr UINT IDC_ARROW = 32512;
constexpr UINT IDC_IBEAM = 32513;
constexpr UINT IDC_WAIT = 32514;
constexpr UINT IDC_SIZEWE = 32644;
constexpr UINT IDC_SIZENS = 32645;
constexpr UINT IDC_SIZENWSE = 32642;
constexpr UINT IDC_HAND = 32649;

// A cursor owned by the layer for the life of the process; null when neither a standard cursor nor a resource.
ZAQUI_EXPORT HCURSOR LoadCursor(HINSTANCE module, UINT id);
