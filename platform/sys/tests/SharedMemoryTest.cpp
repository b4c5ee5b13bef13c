/*
 * Tests CSharedMemory::Open: mappings of one name share their bytes, the contents last while any
 * mapping remains, an open after all are closed finds zeroed memory, and an existing object that
 * other users may open is refused.
 */
#include "sys/Process.h"
#include "sys/SharedMemory.h"

#include <QString>

#include <gtest/gtest.h>

#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The name carries the process id so that runs in parallel never share an object.
QString TestName(const char* what)
{
    return QStringLiteral("/zaq.platform-test.%1.%2").arg(GetCurrentProcessId()).arg(QLatin1String(what));
}

} // namespace

TEST(SharedMemory, LivesWhileAnyoneMapsItAndIsFoundZeroedAfterwards)
{
    const QString name = TestName("life");
    {
        std::unique_ptr<CSharedMemory> first = CSharedMemory::Open(name, 24);
        ASSERT_NE(first, nullptr);
        ASSERT_GE(first->Size(), 24u);
        EXPECT_EQ(*static_cast<const char*>(first->Data()), 0);
        std::memset(first->Data(), 7, 24);

        std::unique_ptr<CSharedMemory> second = CSharedMemory::Open(name, 24);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(static_cast<const char*>(second->Data())[23], 7) << "a second mapping sees the first one's data";
        first.reset();
        std::unique_ptr<CSharedMemory> third = CSharedMemory::Open(name, 24);
        // third is opened after first is gone while second still maps the object, so the data has
        // to have survived.
        EXPECT_EQ(static_cast<const char*>(third->Data())[0], 7) << "kept while the second one maps it";
    }
    // With every mapping closed the object starts afresh, so its first byte reads zero again
    // although the name was never removed.
    std::unique_ptr<CSharedMemory> afterAll = CSharedMemory::Open(name, 24);
    ASSERT_NE(afterAll, nullptr);
    EXPECT_EQ(static_cast<const char*>(afterAll->Data())[0], 0);
    CSharedMemory::Remove(name);
}

TEST(SharedMemory, AnObjectOthersMayOpenIsRefused)
{
    const QString name = TestName("open");
    const int descriptor = shm_open(name.toLocal8Bit().constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_NE(descriptor, -1);
    // Widening the mode to 0666 opens the object to every user, which Open has to reject.
    ASSERT_EQ(fchmod(descriptor, 0666), 0);
    EXPECT_EQ(CSharedMemory::Open(name, 24), nullptr);
    close(descriptor);
    CSharedMemory::Remove(name);
}
