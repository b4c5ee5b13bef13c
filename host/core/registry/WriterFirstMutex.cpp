/*
 * Wraps a POSIX read-write lock of the writer-preferring, non-recursive kind behind the lock and
 * lock_shared names that std::unique_lock and std::shared_lock call. The blocking calls throw on a
 * nonzero result. The try calls answer false on any failure, and the unlocks ignore their result.
 */
#include "WriterFirstMutex.h"

#include <cerrno>
#include <system_error>

namespace {

void ThrowOnFailure(int result, const char* what)
{
    if (result != 0)
        throw std::system_error(result, std::generic_category(), what);
}

} // namespace

CWriterFirstMutex::CWriterFirstMutex()
{
    pthread_rwlockattr_t attributes;
    ThrowOnFailure(pthread_rwlockattr_init(&attributes), "pthread_rwlockattr_init");
    pthread_rwlockattr_setkind_np(&attributes, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
    const int created = pthread_rwlock_init(&m_lock, &attributes);
    // The attribute object is destroyed before the result of init is checked, so it is not left
    // behind when init throws.
    pthread_rwlockattr_destroy(&attributes);
    ThrowOnFailure(created, "pthread_rwlock_init");
}

CWriterFirstMutex::~CWriterFirstMutex()
{
    pthread_rwlock_destroy(&m_lock);
}

void CWriterFirstMutex::lock()
{
    ThrowOnFailure(pthread_rwlock_wrlock(&m_lock), "pthread_rwlock_wrlock");
}

bool CWriterFirstMutex::try_lock()
{
    // Any nonzero result, busy or an error, reads as "not taken".
    return pthread_rwlock_trywrlock(&m_lock) == 0;
}

void CWriterFirstMutex::unlock()
{
    pthread_rwlock_unlock(&m_lock);
}

void CWriterFirstMutex::lock_shared()
{
    int result = 0;
    // The count of sharing threads is bounded; the standard shared mutex waits for room as well.
    while ((result = pthread_rwlock_rdlock(&m_lock)) == EAGAIN) {
    }
    ThrowOnFailure(result, "pthread_rwlock_rdlock");
}

bool CWriterFirstMutex::try_lock_shared()
{
    return pthread_rwlock_tryrdlock(&m_lock) == 0;
}

void CWriterFirstMutex::unlock_shared()
{
    pthread_rwlock_unlock(&m_lock);
}
