#pragma once

#include "TestAuthority.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct ssl_ctx_st;

// An HTTP/1.1 server on 127.0.0.1 for the tests, plain or TLS, one thread per connection. It keeps every request it
// receives, with the parts of a multipart/form-data body taken apart, and answers
// - with 407 or 401 when it lacks the proxy or server credentials asked for (with an empty body, or one without end),
// - a path given to Redirect with its status and Location,
// - a path given to ServeFile with that content (honouring one "Range: bytes=a-" or "a-b"), to ServeChunked or to
//   DripFile,
// - any other path with the scripted answer when one is set (sent as it stands), else with the fixed status and a
//   two-byte body; a silent server sends no such default answer, and after the scripted one holds the connection
//   open without a further byte until the server goes; otherwise the connection closes.
class LoopbackHttpServer
{
public:
    struct Part
    {
        std::string name;
        std::string fileName;
        std::string contentType;
        std::string data;
    };

    struct Request
    {
        std::string method;
        std::string path;
        std::string headers;
        std::string body;
        std::vector<Part> parts;

        std::string Header(const std::string& name) const;
    };

    // A TLS server presents this certificate; one that demands a client certificate ends every handshake without
    // one, or with one that the client authority did not sign.
    struct Tls
    {
        TestAuthority::Server certificate;
        bool demandClientCertificate = false;
        std::string clientAuthorityFile = {};
    };

    explicit LoopbackHttpServer(int status = 200);
    explicit LoopbackHttpServer(const Tls& tls);
    ~LoopbackHttpServer();

    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    uint16_t Port() const { return m_port; }
    std::string Address(const std::string& path = "/crashUpload.php") const;

    void ServeFile(const std::string& path, std::string content);
    // The content in chunks of at most 1000 bytes.
    void ServeChunked(const std::string& path, std::string content);
    // The headers at once, then the content a byte at a time, `interval` apart.
    void DripFile(const std::string& path, std::string content, std::chrono::milliseconds interval);
    void Redirect(const std::string& path, const std::string& location, int status = 302);
    // Every request must carry these credentials (Basic), else it is answered 401.
    void RequireBasic(const std::string& user, const std::string& password);
    // Acting as a proxy: every request must carry these proxy credentials (Basic), else it is answered 407. A request
    // in absolute form ("GET http://127.0.0.1:port/path") is served as its path.
    void RequireProxyBasic(const std::string& user, const std::string& password);
    // 401 and 407 answers carry a body that never ends: chunks go out until the client drops the connection.
    void SendEndlessChallengeBodies();
    void SetScriptedAnswer(std::string raw);
    void StaySilent();

    // The first request received, waiting for it up to `timeout`.
    std::optional<Request> WaitForRequest(std::chrono::milliseconds timeout);
    size_t RequestCount();

private:
    struct Link;

    void Serve();
    void Listen();
    void Answer(Link& link);
    bool AnswerBeforeContent(Link& link, const Request& request);
    void AnswerFile(Link& link, const Request& request, const std::string& content);
    void AnswerChunked(Link& link, const std::string& content);
    void AnswerDripping(Link& link, const std::string& content, std::chrono::milliseconds interval);
    void SendEndlessBody(Link& link);

    int m_status;
    ssl_ctx_st* m_tls = nullptr;
    int m_listener = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    std::condition_variable m_received;
    std::vector<Request> m_requests;
    std::map<std::string, std::shared_ptr<const std::string>> m_files;
    std::map<std::string, std::string> m_chunkedFiles;
    std::map<std::string, std::pair<std::string, std::chrono::milliseconds>> m_drippedFiles;
    std::map<std::string, std::pair<int, std::string>> m_redirects;
    std::string m_basic;
    std::string m_proxyBasic;
    bool m_endlessChallenge = false;
    std::optional<std::string> m_script;
    bool m_silent = false;
    std::thread m_thread;
    std::vector<std::thread> m_connections;
};

// Splits a multipart/form-data body at the boundary its content type names.
std::vector<LoopbackHttpServer::Part> SplitMultipart(const std::string& body, const std::string& contentType);
