/*
 * Maps addresses to the base of the loaded object that holds them through dladdr. Finds a loaded
 * object by name by walking every loaded object with dl_iterate_phdr, turning each into a handle
 * and then into a path to compare. Nothing here loads an object.
 */
#include "sys/Module.h"

#include <QFileInfo>

#include <dlfcn.h>
#include <link.h>
#include <sys/auxv.h>

HMODULE ModuleFromAddress(const void* address)
{
    Dl_info info{};
    // dladdr answers 0 for an address that lies outside every loaded object.
    if (address == nullptr || dladdr(address, &info) == 0)
        return nullptr;
    return info.dli_fbase;
}

HMODULE GetProgramModule()
{
    // The kernel tells every process where the program's own headers are mapped.
    return ModuleFromAddress(reinterpret_cast<const void*>(getauxval(AT_PHDR)));
}

QString GetModuleFileName(HMODULE module)
{
    if (module == nullptr)
        return {};
    // The program's own file is read through the kernel's /proc/self/exe link rather than from
    // dladdr.
    if (module == GetProgramModule())
        return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    Dl_info info{};
    // An inner address is refused: the handle must be the object's base, not merely lie within it.
    if (dladdr(module, &info) == 0 || info.dli_fbase != module || info.dli_fname == nullptr)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteFilePath();
}

namespace {

struct ModuleSearch
{
    QString name;
    bool byPath = false;
    HMODULE found = nullptr;
};

HMODULE ModuleOfLoadedObject(const dl_phdr_info& info)
{
    for (ElfW(Half) i = 0; i < info.dlpi_phnum; ++i) {
        // The first PT_LOAD segment, moved by the object's load offset, lies inside the mapped
        // object, so dladdr can name it.
        if (info.dlpi_phdr[i].p_type == PT_LOAD)
            return ModuleFromAddress(reinterpret_cast<const void*>(info.dlpi_addr + info.dlpi_phdr[i].p_vaddr));
    }
    return nullptr;
}

int MatchLoadedObject(dl_phdr_info* info, size_t, void* data)
{
    auto* search = static_cast<ModuleSearch*>(data);
    const HMODULE module = ModuleOfLoadedObject(*info);
    const QString path = GetModuleFileName(module);
    if (path.isEmpty())
        return 0;
    const QFileInfo file(path);
    const bool same = search->byPath ? file.canonicalFilePath() == search->name : file.fileName() == search->name;
    if (!same)
        return 0;
    search->found = module;
    // Returning 1 stops dl_iterate_phdr at the first match.
    return 1;
}

} // namespace

HMODULE GetModuleHandle(const QString& name)
{
    if (name.isEmpty())
        return nullptr;
    ModuleSearch search;
    search.byPath = name.contains(QLatin1Char('/'));
    search.name = search.byPath ? QFileInfo(name).canonicalFilePath() : name;
    if (search.name.isEmpty())
        return nullptr;
    dl_iterate_phdr(&MatchLoadedObject, &search);
    return search.found;
}
