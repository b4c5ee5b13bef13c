#include "sys/Module.h"

#include <QFileInfo>

#include <dlfcn.h>
#include <sys/auxv.h>

HMODULE ModuleFromAddress(const void* address)
{
    Dl_info info{};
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
    if (module == GetProgramModule())
        return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    Dl_info info{};
    if (dladdr(module, &info) == 0 || info.dli_fbase != module || info.dli_fname == nullptr)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteFilePath();
}
