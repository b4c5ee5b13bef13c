#pragma once

#include <pthread.h>

// A shared mutex under which a thread waiting to hold it alone goes before threads that ask to share it after it
// began to wait. With the standard shared mutex a stream of sharing threads keeps the lock shared for as long as it
// runs, and a thread that wants it alone (the user-interface thread registering a service while workers call others)
// waits for that whole stream. It must not be shared again by a thread that already shares it: that thread would wait
// behind a waiting writer that waits for it. Failures of the system lock are thrown as std::system_error.
class CWriterFirstMutex
{
public:
    CWriterFirstMutex();
    ~CWriterFirstMutex();

    CWriterFirstMutex(const CWriterFirstMutex&) = delete;
    CWriterFirstMutex& operator=(const CWriterFirstMutex&) = delete;

    void lock();
    bool try_lock();
    void unlock();

    void lock_shared();
    bool try_lock_shared();
    void unlock_shared();

private:
    pthread_rwlock_t m_lock;
};
