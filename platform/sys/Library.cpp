/*
 * Wraps dlopen, dlsym and dlclose. On load, the module handle is found from the address of the
 * library's dynamic section in its link map, and Contains compares that handle with the module of
 * an address.
 */
#include "sys/Library.h"

#include <QFile>

#include <dlfcn.h>
#include <link.h>

std::unique_ptr<CLibrary> CLibrary::Load(const QString& path, QString* error)
{
    // Clears any earlier loader error, so the dlerror below describes this failure.
    dlerror();
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        if (error != nullptr)
            *error = QString::fromLocal8Bit(dlerror());
        return nullptr;
    }
    link_map* map = nullptr;
    HMODULE module = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr)
        module = ModuleFromAddress(map->l_ld);
    return std::unique_ptr<CLibrary>(new CLibrary(handle, module, path));
}

CLibrary::CLibrary(void* handle, HMODULE module, QString path)
    : m_handle(handle), m_module(module), m_path(std::move(path))
{
}

CLibrary::~CLibrary()
{
    dlclose(m_handle);
}

void* CLibrary::GetProcAddress(const char* name) const
{
    return dlsym(m_handle, name);
}

bool CLibrary::Contains(const void* address) const
{
    return m_module != nullptr && ModuleFromAddress(address) == m_module;
}
