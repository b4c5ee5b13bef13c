/*
 * Tests CWriterFirstMutex through the standard lock types and its try_ calls. Readers share it,
 * and a writer holds it alone. Once a writer is waiting, new readers are refused until that writer
 * has had its turn.
 */
#include "WriterFirstMutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <shared_mutex>
#include <thread>

TEST(WriterFirstMutex, AWaitingWriterGoesBeforeReadersThatComeAfterIt)
{
    CWriterFirstMutex mutex;
    std::shared_lock firstReader(mutex);
    std::atomic<bool> written{false};
    std::thread writer([&] {
        const std::lock_guard guard(mutex);
        written = true;
    });

    // Once the writer waits, a later reader is refused; until then it may still get in.
    bool laterReaderRefused = false;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Polls for up to 5 seconds because the writer thread may not be waiting yet. A reader that
    // still gets in is released at once.
    while (!laterReaderRefused && std::chrono::steady_clock::now() < giveUp) {
        if (mutex.try_lock_shared()) {
            mutex.unlock_shared();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } else
            laterReaderRefused = true;
    }
    EXPECT_TRUE(laterReaderRefused);
    // The writer is still blocked by the first reader.
    EXPECT_FALSE(written);

    firstReader.unlock();
    writer.join();
    EXPECT_TRUE(written);
    EXPECT_TRUE(mutex.try_lock_shared());
    mutex.unlock_shared();
}

TEST(WriterFirstMutex, ReadersShareAndAWriterHoldsItAlone)
{
    CWriterFirstMutex mutex;
    {
        std::shared_lock first(mutex);
        EXPECT_TRUE(mutex.try_lock_shared());
        mutex.unlock_shared();
        // Exclusive locking fails while any reader holds the mutex.
        EXPECT_FALSE(mutex.try_lock());
    }
    std::unique_lock alone(mutex);
    EXPECT_FALSE(mutex.try_lock_shared());
    EXPECT_FALSE(mutex.try_lock());
}
