#pragma once

#include "HttpClientMapT.h"
#include "HttpPostStatT.h"
#include "HttpResponseT.h"
#include "HttpToolW.h"

#include "inet/WinInet.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Sends a multipart/form-data POST of text parameters and files, one small portion per Proceed call, so that the
// caller can show progress in between. Text goes on the wire in the system's code page. Every failure is thrown as
// httpclientexceptionW; a failure while uploading closes everything the upload holds and keeps the parameters.
namespace Plexa {

class CHttpClientT
{
public:
    static constexpr uint32_t kFileParam = 1;

    CHttpClientT();
    virtual ~CHttpClientT();

    CHttpClientT(const CHttpClientT&) = delete;
    CHttpClientT& operator=(const CHttpClientT&) = delete;

    // Null restores the default banner.
    void SetUserAgent(const char16_t* agent);
    // Flags kFileParam: the value is the path of a file whose content is sent.
    void AddParam(const char16_t* name, const char16_t* value, uint32_t flags);
    // Opens the request and sends its headers with the body's length; nothing of the body goes yet.
    void BeginUpload(const char16_t* url, DWORD flags);
    void QueryPostStat(CHttpPostStatT& stat) const;
    // Sends the next portion: null while more is to come, the response once the request has been ended.
    std::unique_ptr<CHttpResponseT> Proceed();

    // The boundary in the system's code page.
    std::string Boundary() const;

private:
    struct FileSlot
    {
        HANDLE handle = INVALID_HANDLE_VALUE;
        std::string mimeType;
    };

    void ComputeBodyLength(uint64_t& actualTotal, uint64_t& payloadTotal, uint32_t& fileCount);
    void OpenConnection(const char16_t* url);
    void OpenRequest(const char16_t* url, DWORD flags);
    void ProceedOneStep();
    void StartNextParam();
    void SendNextChunk();
    void _WritePost(const void* data, uint64_t length, bool payload);
    std::unique_ptr<CHttpResponseT> _ReleasePostResponse();
    void EndPostContext();
    void ReleaseFiles();
    std::string ContentType() const;

    std::optional<std::u16string> m_boundary;
    std::optional<std::string> m_boundaryAnsi;
    std::optional<std::u16string> m_contentType;
    CHttpClientMapT m_params;
    std::optional<std::u16string> m_userAgent;
    CHttpPostStatT m_snapshot;
    CHttpPostStatT m_live;

    std::vector<FileSlot> m_files;
    std::string m_currentValue;
    HINTERNET m_hInternet = nullptr;
    HINTERNET m_hConnection = nullptr;
    HINTERNET m_hRequest = nullptr;
    std::unique_ptr<uint8_t[]> m_readBuffer;
};

} // namespace Plexa
