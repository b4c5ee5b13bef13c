/*
 * Maps the section shared by the copies started from one program file, and falls back to a private
 * section when mapping fails. Every accessor reaches the counter, the process id and the two text
 * addresses through Data(), so the same code serves both cases, and each field is changed through
 * an atomic reference.
 */
#include "SharedSection.h"

#include "sys/Module.h"
#include "sys/Process.h"
#include "sys/SharedMemory.h"

#include <QCryptographicHash>

#include <atomic>

CSharedSection::CSharedSection(const QString& name) : m_memory(CSharedMemory::Open(name, sizeof(SharedSectionData))) {}

CSharedSection::~CSharedSection() = default;

QString CopiesScope(const QString& programFile)
{
    // The path is hashed as UTF-8 with SHA-1 and the hex digest is cut to 16 digits, so user 1000
    // gets "1000." followed by those 16 digits.
    const QByteArray digest = QCryptographicHash::hash(programFile.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QString::number(GetCurrentUserId()) + u'.' + QString::fromLatin1(digest);
}

// Like a data section of a program file, the section is shared by the copies started from one program file.
QString CSharedSection::DefaultName()
{
    return QStringLiteral("/zaq.") + CopiesScope(GetModuleFileName(GetProgramModule()));
}

SharedSectionData& CSharedSection::Data() const
{
    return m_memory != nullptr ? *static_cast<SharedSectionData*>(m_memory->Data()) : m_own;
}

int32_t CSharedSection::IncrementCopies()
{
    m_incremented = true;
    // fetch_add answers the value before the add, so the first copy, finding 0, answers 1.
    return std::atomic_ref<int32_t>(Data().runningCopies).fetch_add(1) + 1;
}

void CSharedSection::DecrementCopies()
{
    // Keeps the shared count from dropping below the other copies' number when this copy never
    // added itself or was already taken off.
    if (!m_incremented)
        return;
    m_incremented = false;
    std::atomic_ref<int32_t>(Data().runningCopies).fetch_sub(1);
}

int32_t CSharedSection::RunningCopies() const
{
    return std::atomic_ref<int32_t>(Data().runningCopies).load();
}

pid_t CSharedSection::ProcessId() const
{
    return std::atomic_ref<int32_t>(Data().processId).load();
}

void CSharedSection::SetProcessId(pid_t id)
{
    std::atomic_ref<int32_t>(Data().processId).store(id);
}

void CSharedSection::RecordUrl(const QString& url)
{
    m_url = url.toStdU16String();
    // The stored value is this copy's own address of m_url's text, which stays valid only while
    // m_url keeps it.
    std::atomic_ref<uint64_t>(Data().urlText).store(reinterpret_cast<uintptr_t>(m_url.c_str()));
}

void CSharedSection::RecordUriType(const QString& uritype)
{
    m_uritype = uritype.toStdU16String();
    std::atomic_ref<uint64_t>(Data().uritypeText).store(reinterpret_cast<uintptr_t>(m_uritype.c_str()));
}
