#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <sys/types.h>

class CSharedMemory;

// The data that every running copy of the program sees (24 bytes).
struct SharedSectionData
{
    int32_t runningCopies; // starts at 0
    int32_t processId;     // the first copy's process id, 0 when none is recorded
    uint64_t urlText;      // address of the url text in the copy that recorded it; no copy reads it back
    uint64_t uritypeText;  // likewise for the uritype text
};
static_assert(sizeof(SharedSectionData) == 24);
static_assert(offsetof(SharedSectionData, processId) == 4);
static_assert(offsetof(SharedSectionData, urlText) == 8);
static_assert(offsetof(SharedSectionData, uritypeText) == 16);

// The copies that count in one section and hand over to each other: those this user starts from `programFile`, whatever
// display or runtime folder each was started with. "<user id>.<digest of the program file's path>".
QString CopiesScope(const QString& programFile);

// The section shared by this user's running copies of the program. The counter and the process id are read and
// changed atomically, so copies that start or end at the same moment keep a right count. When the shared memory
// cannot be mapped, this copy works on a section of its own and so counts as the first copy.
class CSharedSection
{
public:
    explicit CSharedSection(const QString& name = DefaultName());
    ~CSharedSection();

    CSharedSection(const CSharedSection&) = delete;
    CSharedSection& operator=(const CSharedSection&) = delete;

    // "/zaq." and the scope of the copies started from the running program file.
    static QString DefaultName();

    // Adds this copy to the running copies; answers their number including this copy.
    int32_t IncrementCopies();
    // Takes this copy off again, when it was added.
    void DecrementCopies();
    int32_t RunningCopies() const;

    pid_t ProcessId() const;
    void SetProcessId(pid_t id);

    void RecordUrl(const QString& url);
    void RecordUriType(const QString& uritype);

    bool IsShared() const { return m_memory != nullptr; }

private:
    SharedSectionData& Data() const;

    std::unique_ptr<CSharedMemory> m_memory;
    mutable SharedSectionData m_own{};
    std::u16string m_url;
    std::u16string m_uritype;
    bool m_incremented = false;
};
