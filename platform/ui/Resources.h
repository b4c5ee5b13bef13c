#pragma once

#include "UiExport.h"
#include "WinDef.h"

#include <QByteArray>
#include <QCursor>
#include <QSize>
#include <QString>

#include <functional>

class CWnd;

// Resources by id, kept per module as the system looks them up: each module registers its pictures (files in its
// Qt resources), strings and dialog templates under its own module handle when it is loaded, and the lookups search
// the modules in the order they registered (the resource chain).

inline const QString RT_PNG = QStringLiteral("PNG");
inline const QString RT_BITMAP = QStringLiteral("BITMAP");
inline const QString RT_CURSOR = QStringLiteral("CURSOR");

// A picture resource of `type` and `id` whose bytes are the file at `path` (usually ":/...").
ZAQUI_EXPORT void RegisterResource(HINSTANCE module, const QString& type, UINT id, const QString& path);
// The bytes of a resource of one module; empty when the module has none of that type and id.
ZAQUI_EXPORT QByteArray LoadResourceData(HINSTANCE module, const QString& type, UINT id);
// The first module of the chain that has the resource; null when none has it.
ZAQUI_EXPORT HINSTANCE AfxFindResourceHandle(UINT id, const QString& type);
// Drops every resource, string and template of a module (when it is unloaded).
ZAQUI_EXPORT void UnregisterModuleResources(HINSTANCE module);

ZAQUI_EXPORT void RegisterString(HINSTANCE module, UINT id, const QString& text);
// The string `id` from the chain; empty when no module has it.
ZAQUI_EXPORT QString AfxLoadString(UINT id);

// A dialog template: the client size in pixels, caption, styles and font of the dialog, and the function that
// creates its controls (with their control ids) inside the new dialog.
struct DialogTemplate
{
    QSize size;
    QString caption;
    DWORD style = 0;
    QString fontFace;
    int fontPoints = 0;
    std::function<void(CWnd& dialog)> createControls;
};

ZAQUI_EXPORT void RegisterDialogTemplate(HINSTANCE module, UINT id, DialogTemplate dialogTemplate);
ZAQUI_EXPORT void RegisterDialogTemplate(HINSTANCE module, const QString& name, DialogTemplate dialogTemplate);
// The template from the chain, or null.
ZAQUI_EXPORT const DialogTemplate* FindDialogTemplate(UINT id);
ZAQUI_EXPORT const DialogTemplate* FindDialogTemplate(const QString& name);

// Cursors: the standard ones by their ids, or a "CURSOR" picture resource with its hot spot in the middle.
using HCURSOR = const QCursor*;
constexpr UINT IDC_ARROW = 32512;
constexpr UINT IDC_IBEAM = 32513;
constexpr UINT IDC_WAIT = 32514;
constexpr UINT IDC_SIZEWE = 32644;
constexpr UINT IDC_SIZENS = 32645;
constexpr UINT IDC_HAND = 32649;

// A cursor owned by the layer for the life of the process; null when neither a standard cursor nor a resource.
ZAQUI_EXPORT HCURSOR LoadCursor(HINSTANCE module, UINT id);
