#pragma once

#include <QString>

#include <cstddef>
#include <memory>

// A named block of memory shared by the processes of this user, the stand-in for a data section that the system
// maps once for every process started from one program. It lives while any process maps it: the first process to
// map it finds it zeroed, even when an earlier process ended without unmapping it.
class CSharedMemory
{
public:
    // Maps the block `name` ("/" and a name without further slashes) of at least `size` bytes; null when it cannot be
    // made or when an object of that name belongs to another user or is open to other users.
    static std::unique_ptr<CSharedMemory> Open(const QString& name, size_t size);
    ~CSharedMemory();

    CSharedMemory(const CSharedMemory&) = delete;
    CSharedMemory& operator=(const CSharedMemory&) = delete;

    void* Data() const { return m_data; }
    size_t Size() const { return m_size; }

    // Removes the name; processes that map the block keep it until they unmap it.
    static void Remove(const QString& name);

private:
    CSharedMemory(int descriptor, void* data, size_t size);

    int m_descriptor;
    void* m_data;
    size_t m_size;
};
