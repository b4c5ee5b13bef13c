#pragma once

#include "BufferedFile.h"

#include "WinDef.h"

#include "crypt/CertificateContext.h"
#include "inet/WinInet.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

// Downloads a list of URLs over HTTP or HTTPS, one after the other, each into its local file. It resumes from a byte
// offset, limits its average rate, sends proxy and server credentials, answers authentication and client-certificate
// demands, and tells everything through its virtual operations, which do nothing here; the download dialog shows
// them.
//
// DownloadAll and every virtual operation run on one worker thread. Abort may come from any thread: it sets the flag
// and closes the handles, which ends a call blocked in the worker and wakes the rate limit's sleep.
class CHttpDownloader
{
public:
    CHttpDownloader();
    virtual ~CHttpDownloader();

    CHttpDownloader(const CHttpDownloader&) = delete;
    CHttpDownloader& operator=(const CHttpDownloader&) = delete;

    // 1 when every item from m_nCurrent on was fetched; 0 after a failure or an abort (m_nCurrent is then 0).
    int DownloadAll();
    // Fetches the item m_nCurrent; 1 when its answer was read to the end or an abort was seen between reads.
    int DownloadItem();
    void CloseHandles();
    void Abort();

    // Splits a URL as the engine fetches it; false for a text that is no http or https URL with a server.
    struct ParsedUrl
    {
        DWORD serviceType = 0;
        QString server;
        QString object;
        INTERNET_PORT port = 0;
    };
    static bool ParseUrl(const QString& url, ParsedUrl& parsed);
    // The part of a URL or path after its last "/" (else its last "\"); the whole text when neither is there or it
    // is shorter than two characters.
    static QString FileNameOf(const QString& text);
    // The media types of an accept list, split at "," and ";", empty pieces dropped.
    static QStringList SplitAcceptTypes(const QString& acceptTypes);
    // The first byte of a "Content-Range: bytes FIRST-LAST/TOTAL" header in a raw header block; -1 when there is
    // none or it cannot be read.
    static int64_t ContentRangeStart(const QString& headers);

    QString m_strFileName;
    QString m_strServerName;
    QStringList m_arrURLs;
    QStringList m_arrFiles;
    uint32_t m_nCurrent = 0;
    QString m_strProxyServer;
    QString m_strProxyUserName;
    QString m_strProxyPassword;
    QString m_strUserName;
    QString m_strPassword;
    QString m_strUserAgent;
    QString m_strReferrer;
    QString m_strVerb;
    QString m_strHttpVersion;
    int32_t m_nAccessType = 0;
    int32_t m_bConfirmOverwrite = 1;
    int32_t m_bPromptProxyAuth = 1;
    int32_t m_bPromptServerAuth = 1;
    int32_t m_bPromptClientCert = 1;
    double m_dMaxRate = 0;
    uint64_t m_nResumeOffset = 0;
    int32_t m_bNoAutoRedirect = 0;
    uint32_t m_nBufferSize = 1024;
    int32_t m_bSendProxyCredentials = 1;
    int32_t m_bSendServerCredentials = 1;
    QString m_strAcceptTypes = QStringLiteral("*/*");
    int32_t m_nServiceType = 0;
    HINTERNET m_hSession = nullptr;
    HINTERNET m_hHttpConnect = nullptr;
    HINTERNET m_hHttpRequest = nullptr;
    QString m_strServer;
    QString m_strObject;
    uint16_t m_nPort = 0;
    std::atomic<int32_t> m_bAbort{0};
    CBufferedFile m_file;
    std::mutex m_csHandles;
    // Owned: a certificate with its key, freed with the engine.
    PCCERT_CONTEXT m_pClientCert = nullptr;

    // The flags of every request; https adds INTERNET_FLAG_SECURE alone, so the server's certificate is checked in
    // full.
    static constexpr DWORD kRequestFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                                           INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_PRAGMA_NOCACHE;
    // At most this much of a 401 or 407 answer's body is read before its connection is given up.
    static constexpr uint32_t kMaxChallengeBody = 64 * 1024;

    virtual void OnItemStart();
    virtual int OpenSession();
    virtual int Connect();
    virtual int OpenRequest();
    virtual int SetServerCredentials();
    virtual int SetProxyCredentials();
    virtual int SelectClientCertificate();
    virtual void OnStatusCallback(HINTERNET handle, DWORD_PTR context, DWORD status, void* information,
                                  DWORD informationLength);
    virtual void ReportSystemError(UINT messageId, DWORD error);
    virtual void ReportError(UINT messageId, DWORD number);
    virtual DWORD GetRequestFlags();
    virtual QString GetExtraHeaders();
    virtual int OnAuthenticationFailed(DWORD& error, DWORD status);
    virtual void SetStatusText(const QString& text);
    virtual void SetStatusTextFormat(UINT messageId, const QString& text);
    virtual void SetStatusTextId(UINT messageId);
    virtual int IsAborted();
    virtual void OnContentLength(uint64_t length);
    virtual void OnProgress(uint64_t bytesSoFar, int lengthKnown, uint64_t fullLength);
    virtual int OnData(const void* buffer, DWORD count);

protected:
    // The texts the base report operations make: the message with the system's text for the error, or with the
    // number.
    static QString SystemErrorMessage(UINT messageId, DWORD error);
    static QString NumberMessage(UINT messageId, DWORD number);
    // Parses the URL of an item; one without a scheme gets "http://" in front, in the list too.
    bool ParseStoredUrl(uint32_t index, ParsedUrl& parsed);
    // The certificate step of the base class: presents m_pClientCert.
    int PresentStoredCertificate();

private:
    enum class Answer
    {
        Read,
        SendAgain,
        Failed
    };

    static void StatusCallback(HINTERNET handle, DWORD_PTR context, DWORD status, void* information,
                               DWORD informationLength);

    bool ParseCurrentUrl();
    bool OpenLocalFile(bool exists);
    bool SendWithCertificateStep(bool& certificateOffered);
    Answer AnswerStatus(DWORD status, bool& serverCredentialsApplied, bool& proxyCredentialsApplied);
    Answer Authenticate(DWORD status);
    bool CheckPartialAnswer(DWORD status);
    void DrainChallengeBody();
    int ReadBody();
    void LimitRate(uint64_t bytes, uint64_t startUs);
    bool SetCredentials(DWORD userOption, DWORD passwordOption, const QString& user, const QString& password);
    void PrepareDisplayOfCurrent();
    HINTERNET RequestHandle();
    HINTERNET OpenUnlessAborted(const std::function<HINTERNET()>& open);

    std::mutex m_abortLock;
    std::condition_variable m_abortWake;
};
