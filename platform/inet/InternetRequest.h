#pragma once

#include "inet/InternetHandle.h"
#include "inet/ResponseHeaderCheck.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

typedef void CURL;
typedef void CURLM;
struct curl_slist;
struct ssl_st;
struct x509_st;
struct evp_pkey_st;

// One HTTP request on libcurl's multi interface. The caller's thread drives the transfer inside each call, and the
// bytes cross one write or one read at a time: a write hands its bytes over and returns when they are taken, a read
// takes what has arrived and lets more in only when it has been read. Every call ends on an error, on a close, or
// when no byte moves for the time-out. A hostile answer (an oversized header block, a bad or doubled length, a short
// body, a broken chunk) ends in an error, never in a clean end.
//
// Calls on one request are serialised; Close may come from any thread.
class CInternetRequest : public CInternetHandle
{
public:
    CInternetRequest(std::shared_ptr<CInternetHandle> connection, std::string verb, std::string objectName,
                     std::vector<std::string> acceptTypes, DWORD flags, DWORD_PTR context);
    ~CInternetRequest() override;

    bool AddHeaders(const std::string& headers);
    bool Send(const std::string& headers, const void* body, DWORD bodyLength);
    bool SendEx(DWORD bodyTotal);
    bool Write(const void* buffer, DWORD length, DWORD* written);
    bool End();
    bool QueryInfo(DWORD infoLevel, void* buffer, DWORD* bufferLength);
    bool Read(void* buffer, DWORD length, DWORD* read);

    void Close() override;

    // Tells the status callback a step towards the answer, with its text.
    void TellStatus(DWORD status, const std::string& information);
    // Tells that the connection stands, after the redirect that led to it when there was one.
    void TellConnected(const char* address);

private:
    enum class Phase
    {
        Created,
        Sending,
        Ended
    };

    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static size_t OnBody(char* data, size_t size, size_t count, void* self);
    static size_t OnUpload(char* data, size_t size, size_t count, void* self);
    static int OnTlsContext(void* easy, void* context, void* self);
    static int OnCertificateRequest(ssl_st* tls, x509_st** certificate, evp_pkey_st** key);

    bool Start(bool streamedBody, const void* body, uint64_t bodyLength, const std::vector<std::string>& extraHeaders);
    void Restart();
    bool Drive(const std::function<bool()>& reached, DWORD idleTimeoutMs);
    bool Fail(DWORD error);
    bool EndedCleanly() const;
    DWORD ErrorOfTransfer(int result) const;
    void Touch();
    std::string Url() const;

    std::mutex m_callLock;
    std::string m_verb;
    std::string m_objectName;
    DWORD m_flags;
    std::vector<std::string> m_headers;

    CURL* m_easy = nullptr;
    CURLM* m_multi = nullptr;
    curl_slist* m_headerList = nullptr;
    char m_errorText[256] = {};
    Phase m_phase = Phase::Created;
    bool m_done = false;
    int m_result = 0;
    DWORD m_protocolError = 0;
    bool m_certificateRequested = false;
    long m_redirectsTold = 0;
    std::chrono::steady_clock::time_point m_lastActivity;

    uint64_t m_uploadTotal = 0;
    uint64_t m_uploadSent = 0;
    const char* m_chunk = nullptr;
    size_t m_chunkLength = 0;
    size_t m_chunkTaken = 0;
    bool m_uploadStarted = false;

    CResponseHeaderCheck m_headerCheck;

    std::string m_received;
    size_t m_receivedOffset = 0;
    bool m_receivePaused = false;
};
