#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The progress of a POST being sent: the whole body with its boundaries and part headers ("actual"), the payloads
// (values and file contents), and the parameter being sent. Inactive after construction and after ending; the
// readers work only while it is active.
namespace Plexa {

class CHttpPostStatT
{
public:
    CHttpPostStatT() = default;
    virtual ~CHttpPostStatT();

    CHttpPostStatT(const CHttpPostStatT&) = delete;
    CHttpPostStatT& operator=(const CHttpPostStatT&) = delete;

    uint64_t ActualTotalByte() const;
    uint64_t ActualPostedByte() const;
    uint64_t TotalByte() const;
    uint64_t PostedByte() const;
    uint32_t TotalCount() const;
    uint32_t PostedCount() const;
    uint32_t FileCount() const;
    uint32_t PostedFileCount() const;
    uint64_t CurrParamTotalByte() const;
    uint64_t CurrParamPostedByte() const;
    uint64_t CurrParamRemainByte() const;
    uint32_t CurrParamIsFile() const;
    uint32_t CurrParamIsComplete() const;

    // Used by the client.
    bool IsActive() const { return m_active; }
    void Start(uint64_t actualTotalByte, uint64_t totalByte, uint32_t totalCount, uint32_t fileCount);
    void StartNewEntry(const char16_t* name, uint64_t size, bool isFile, const char16_t* filePath);
    void AddActualPostedBytes(uint64_t count);
    void AddPostedBytes(uint64_t count);
    void CopyFrom(const CHttpPostStatT& other);
    void End();
    const char16_t* CurrParamName() const { return m_currName ? m_currName->c_str() : nullptr; }
    const char16_t* CurrFilePath() const { return m_currFilePath ? m_currFilePath->c_str() : nullptr; }

private:
    void Clear();
    void RequireActive(const char16_t* message) const;
    void _TestStartNewEntry(bool isFile) const;
    void _TestAddActualPostedBytes(uint64_t count) const;
    void _TestAddPostedBytes(uint64_t count) const;

    uint32_t m_active = 0;
    uint64_t m_actualTotalByte = 0;
    uint64_t m_actualPostedByte = 0;
    uint64_t m_totalByte = 0;
    uint64_t m_postedByte = 0;
    uint32_t m_totalCount = 0;
    uint32_t m_postedCount = 0;
    uint32_t m_fileCount = 0;
    uint32_t m_postedFileCount = 0;
    std::optional<std::u16string> m_currName;
    std::optional<std::u16string> m_currFilePath;
    uint64_t m_currTotalByte = 0;
    uint64_t m_currPostedByte = 0;
};

} // namespace Plexa
