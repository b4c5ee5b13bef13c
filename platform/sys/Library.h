#pragma once

#include "sys/Module.h"

#include <QString>

#include <memory>

// A shared library loaded by path (the system loader's load-library and get-export calls).
// Released when the object goes.
class CLibrary
{
public:
    // Loads the library with every symbol resolved now and kept local to it. On failure: null, and `error` holds the
    // loader's message (dlerror), which names the library and the reason; the loader sets no error number.
    static std::unique_ptr<CLibrary> Load(const QString& path, QString* error = nullptr);
    ~CLibrary();

    CLibrary(const CLibrary&) = delete;
    CLibrary& operator=(const CLibrary&) = delete;

    // The address of an exported symbol, or null.
    void* GetProcAddress(const char* name) const;

    template <typename Function> Function GetProc(const char* name) const
    {
        return reinterpret_cast<Function>(GetProcAddress(name));
    }

    HMODULE Module() const { return m_module; }
    const QString& Path() const { return m_path; }

    // True when `address` lies inside this library.
    bool Contains(const void* address) const;

private:
    CLibrary(void* handle, HMODULE module, QString path);

    void* m_handle;
    HMODULE m_module;
    QString m_path;
};
