#include "sys/SharedMemory.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every process that maps the block holds a read lock on its first byte for as long as it lives (the lock goes with
// the open file description, so it is released however the process ends). A process that can take the write lock
// instead is alone: it zeroes the block and turns its lock into a read lock in one step.
bool TakeLock(int descriptor, short type, bool wait)
{
    struct flock lock
    {
    };
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 1;
    int result;
    do
        result = fcntl(descriptor, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock);
    while (result == -1 && errno == EINTR);
    return result == 0;
}

bool JoinOrZero(int descriptor, void* data, size_t size)
{
    if (TakeLock(descriptor, F_WRLCK, false)) {
        std::memset(data, 0, size);
        return TakeLock(descriptor, F_RDLCK, false);
    }
    return TakeLock(descriptor, F_RDLCK, true);
}

bool IsPrivateToThisUser(int descriptor)
{
    struct stat status
    {
    };
    return fstat(descriptor, &status) == 0 && status.st_uid == geteuid() && (status.st_mode & 077) == 0;
}

} // namespace

std::unique_ptr<CSharedMemory> CSharedMemory::Open(const QString& name, size_t size)
{
    const int descriptor = shm_open(name.toLocal8Bit().constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor == -1)
        return nullptr;
    struct stat status
    {
    };
    if (!IsPrivateToThisUser(descriptor) || fstat(descriptor, &status) != 0 ||
        (static_cast<size_t>(status.st_size) < size && ftruncate(descriptor, static_cast<off_t>(size)) != 0)) {
        close(descriptor);
        return nullptr;
    }
    void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
    if (data == MAP_FAILED) {
        close(descriptor);
        return nullptr;
    }
    if (!JoinOrZero(descriptor, data, size)) {
        munmap(data, size);
        close(descriptor);
        return nullptr;
    }
    return std::unique_ptr<CSharedMemory>(new CSharedMemory(descriptor, data, size));
}

CSharedMemory::CSharedMemory(int descriptor, void* data, size_t size)
    : m_descriptor(descriptor), m_data(data), m_size(size)
{
}

CSharedMemory::~CSharedMemory()
{
    munmap(m_data, m_size);
    close(m_descriptor);
}

void CSharedMemory::Remove(const QString& name)
{
    shm_unlink(name.toLocal8Bit().constData());
}
