/*
 * Holds the counters of one POST: totals fixed by Start, a current entry replaced by each
 * StartNewEntry, and posted counts raised by the two Add methods. Each mutator checks the active
 * flag and overflow in a const _Test step before changing anything, so a thrown error leaves every
 * counter as it was. The public readers throw a usage error while inactive. Start and End both
 * clear everything first, and CopyFrom copies the whole state, including the current entry's
 * strings.
 */
#include "HttpPostStatT.h"

#include "HttpClientException.h"

#include <limits>

namespace Plexa {

namespace {

bool AddOverflows(uint64_t base, uint64_t count)
{
    // True when base + count would pass the 64-bit maximum; for example, base max-1 with count 2.
    return count > std::numeric_limits<uint64_t>::max() - base;
}

std::optional<std::u16string> CopyOf(const char16_t* text)
{
    // Null stays an empty optional, which is distinct from an empty string.
    return text != nullptr ? std::optional(std::u16string(text)) : std::nullopt;
}

} // namespace

CHttpPostStatT::~CHttpPostStatT() = default;

void CHttpPostStatT::RequireActive(const char16_t* message) const
{
    // Every public reader goes through here, so reading an inactive stat throws instead of
    // returning zeros.
    if (!m_active)
        ThrowUsage(message);
}

uint64_t CHttpPostStatT::ActualTotalByte() const
{
    RequireActive(u"CHttpPostStatT::ActualTotalByte: The post context is not active.");
    return m_actualTotalByte;
}

uint64_t CHttpPostStatT::ActualPostedByte() const
{
    RequireActive(u"CHttpPostStatT::ActualPostedByte: The post context is not active.");
    return m_actualPostedByte;
}

uint64_t CHttpPostStatT::TotalByte() const
{
    RequireActive(u"CHttpPostStatT::TotalByte: The post context is not active.");
    return m_totalByte;
}

uint64_t CHttpPostStatT::PostedByte() const
{
    RequireActive(u"CHttpPostStatT::PostedByte: The post context is not active.");
    return m_postedByte;
}

uint32_t CHttpPostStatT::TotalCount() const
{
    RequireActive(u"CHttpPostStatT::TotalCount: The post context is not active.");
    return m_totalCount;
}

uint32_t CHttpPostStatT::PostedCount() const
{
    RequireActive(u"CHttpPostStatT::PostedCount: The post context is not active.");
    return m_postedCount;
}

uint32_t CHttpPostStatT::FileCount() const
{
    RequireActive(u"CHttpPostStatT::FileCount: The post context is not active.");
    return m_fileCount;
}

uint32_t CHttpPostStatT::PostedFileCount() const
{
    RequireActive(u"CHttpPostStatT::PostedFileCount: The post context is not active.");
    return m_postedFileCount;
}

uint64_t CHttpPostStatT::CurrParamTotalByte() const
{
    RequireActive(u"CHttpPostStatT::CurrParamTotalByte: The post context is not active.");
    return m_currTotalByte;
}

uint64_t CHttpPostStatT::CurrParamPostedByte() const
{
    RequireActive(u"CHttpPostStatT::CurrParamPostedByte: The post context is not active.");
    return m_currPostedByte;
}

uint64_t CHttpPostStatT::CurrParamRemainByte() const
{
    RequireActive(u"CHttpPostStatT::CurrParamRemainByte: The post context is not active.");
    // Holds while posted does not exceed total; the client never sends more than this many bytes
    // in a step.
    return m_currTotalByte - m_currPostedByte;
}

uint32_t CHttpPostStatT::CurrParamIsFile() const
{
    RequireActive(u"CHttpPostStatT::CurrParamIsFile: The post context is not active.");
    // A path is stored only for file entries, so this reads the file flag from that path.
    return m_currFilePath ? 1 : 0;
}

uint32_t CHttpPostStatT::CurrParamIsComplete() const
{
    RequireActive(u"CHttpPostStatT::CurrParamIsComplete: The post context is not active.");
    // Also 1 before any entry exists, when both values are 0.
    return m_currPostedByte == m_currTotalByte ? 1 : 0;
}

void CHttpPostStatT::Clear()
{
    m_active = 0;
    m_actualTotalByte = m_actualPostedByte = m_totalByte = m_postedByte = 0;
    m_totalCount = m_postedCount = m_fileCount = m_postedFileCount = 0;
    m_currName.reset();
    m_currFilePath.reset();
    m_currTotalByte = m_currPostedByte = 0;
}

void CHttpPostStatT::Start(uint64_t actualTotalByte, uint64_t totalByte, uint32_t totalCount, uint32_t fileCount)
{
    // Clear drops the current entry, so nothing from an earlier upload remains.
    Clear();
    m_actualTotalByte = actualTotalByte;
    m_totalByte = totalByte;
    m_totalCount = totalCount;
    m_fileCount = fileCount;
    m_active = 1;
}

void CHttpPostStatT::_TestStartNewEntry(bool isFile) const
{
    RequireActive(u"CHttpPostStatT::_TestStartNewEntry: The post context is not active.");
    // Checks the counters that StartNewEntry is about to increment: the part count always, the
    // file count only for files.
    if (m_postedCount == std::numeric_limits<uint32_t>::max() ||
        (isFile && m_postedFileCount == std::numeric_limits<uint32_t>::max()))
        ThrowHttpError(112);
}

void CHttpPostStatT::StartNewEntry(const char16_t* name, uint64_t size, bool isFile, const char16_t* filePath)
{
    _TestStartNewEntry(isFile);
    if (isFile)
        ++m_postedFileCount;
    // A text entry drops the previous file path, so CurrParamIsFile then reads 0.
    m_currFilePath = isFile ? CopyOf(filePath) : std::nullopt;
    ++m_postedCount;
    m_currName = CopyOf(name);
    m_currTotalByte = size;
    // A new entry starts with none of its size posted; its size is not added to any total here.
    m_currPostedByte = 0;
}

void CHttpPostStatT::_TestAddActualPostedBytes(uint64_t count) const
{
    RequireActive(u"CHttpPostStatT::_TestAddActualPostedBytes: The post context is not active.");
    if (AddOverflows(m_actualPostedByte, count))
        ThrowHttpError(112);
}

void CHttpPostStatT::AddActualPostedBytes(uint64_t count)
{
    // Whole-body counter only, for boundaries, part headers and CRLFs.
    _TestAddActualPostedBytes(count);
    m_actualPostedByte += count;
}

void CHttpPostStatT::_TestAddPostedBytes(uint64_t count) const
{
    RequireActive(u"CHttpPostStatT::_TestAddPostedBytes: The post context is not active.");
    // All three counters grow together, so each is checked before any of them changes.
    if (AddOverflows(m_actualPostedByte, count) || AddOverflows(m_postedByte, count) ||
        AddOverflows(m_currPostedByte, count))
        ThrowHttpError(112);
}

void CHttpPostStatT::AddPostedBytes(uint64_t count)
{
    _TestAddPostedBytes(count);
    m_actualPostedByte += count;
    m_postedByte += count;
    m_currPostedByte += count;
}

void CHttpPostStatT::CopyFrom(const CHttpPostStatT& other)
{
    // Self-copy returns early because Clear would wipe the source before it is read.
    if (&other == this)
        return;
    Clear();
    m_active = other.m_active;
    m_actualTotalByte = other.m_actualTotalByte;
    m_actualPostedByte = other.m_actualPostedByte;
    m_totalByte = other.m_totalByte;
    m_postedByte = other.m_postedByte;
    m_totalCount = other.m_totalCount;
    m_postedCount = other.m_postedCount;
    m_fileCount = other.m_fileCount;
    m_postedFileCount = other.m_postedFileCount;
    m_currName = other.m_currName;
    m_currFilePath = other.m_currFilePath;
    m_currTotalByte = other.m_currTotalByte;
    m_currPostedByte = other.m_currPostedByte;
}

void CHttpPostStatT::End()
{
    // Ending is a full reset; the readers throw until the next Start.
    Clear();
}

} // namespace Plexa
