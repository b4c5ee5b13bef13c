#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct ssl_ctx_st;

// An HTTP/1.1 server on 127.0.0.1 for the tests, plain or TLS, one thread per connection. It keeps every request it
// receives, with the parts of a multipart/form-data body taken apart, and answers
// - a path given to ServeFile with that content (honouring one "Range: bytes=a-" or "a-b"),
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
    // one.
    struct Tls
    {
        std::string certificateFile;
        std::string keyFile;
        bool demandClientCertificate = false;
    };

    explicit LoopbackHttpServer(int status = 200);
    explicit LoopbackHttpServer(const Tls& tls);
    ~LoopbackHttpServer();

    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    uint16_t Port() const { return m_port; }
    std::string Address(const std::string& path = "/crashUpload.php") const;

    void ServeFile(const std::string& path, std::string content);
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
    void AnswerFile(Link& link, const Request& request, const std::string& content);

    int m_status;
    ssl_ctx_st* m_tls = nullptr;
    int m_listener = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    std::condition_variable m_received;
    std::vector<Request> m_requests;
    std::map<std::string, std::string> m_files;
    std::optional<std::string> m_script;
    bool m_silent = false;
    std::thread m_thread;
    std::vector<std::thread> m_connections;
};

// Splits a multipart/form-data body at the boundary its content type names.
std::vector<LoopbackHttpServer::Part> SplitMultipart(const std::string& body, const std::string& contentType);
