#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// A tiny HTTP server on 127.0.0.1 for the tests: answers every request with a fixed status and keeps what it
// received, with the parts of a multipart/form-data body taken apart.
class LoopbackUploadServer
{
public:
    struct Part
    {
        std::string name;
        std::string fileName;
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

    explicit LoopbackUploadServer(int status = 200);
    ~LoopbackUploadServer();

    LoopbackUploadServer(const LoopbackUploadServer&) = delete;
    LoopbackUploadServer& operator=(const LoopbackUploadServer&) = delete;

    QString Address(const QString& path = QStringLiteral("/crashUpload.php")) const;

    // The first request received, waiting for it up to `timeout`.
    std::optional<Request> WaitForRequest(std::chrono::milliseconds timeout);
    size_t RequestCount();

private:
    void Serve();
    void Answer(int connection);

    int m_status;
    int m_listener = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    std::condition_variable m_received;
    std::vector<Request> m_requests;
    std::thread m_thread;
};
