#pragma once

#include "sys/Module.h"

#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <map>

// The resources of loaded modules that tip texts name by number: bitmaps, icons and strings. A module's bitmaps and
// icons are Qt resources under a prefix of its own ("<prefix>/bitmap/<id>", "<prefix>/icon/<id>", any image format);
// its strings form a table of number to text. Modules are named by handle, so nothing is ever loaded to find them.
// User-interface thread only.
class CUIModuleResources
{
public:
    // The resources of the whole process.
    static CUIModuleResources& Instance();

    void AddModule(HMODULE module, const QString& prefix);
    void RemoveModule(HMODULE module);
    void AddString(HMODULE module, std::uint32_t id, const QString& text);

    // Null results when the module or the resource is unknown.
    QString LoadString(HMODULE module, std::uint32_t id) const;
    QImage LoadBitmap(HMODULE module, std::uint32_t id) const;
    // The icon at the given size (its own size for an empty size).
    QImage LoadIcon(HMODULE module, std::uint32_t id, const QSize& size) const;

private:
    struct Module
    {
        QString prefix;
        std::map<std::uint32_t, QString> strings;
    };

    QImage LoadImage(HMODULE module, const char* kind, std::uint32_t id) const;

    QHash<HMODULE, Module> m_modules;
};
