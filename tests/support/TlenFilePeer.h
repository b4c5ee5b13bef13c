#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

// The other side of a Tlen file transfer's direct link, for the tests: on 127.0.0.1 it listens or connects, and
// sends or receives files, honestly through the steps below or hostile through raw packets the test writes. The
// link is built here byte by byte, apart from the plug-in's code, so that the two check each other. The script runs
// on a thread of its own with blocking sockets; the test waits for it.
class TlenFilePeer
{
public:
    struct File
    {
        QByteArray name;
        QByteArray data;
        uint64_t size = 0; // as the list announced it
    };
    struct Packet
    {
        uint32_t code = 0;
        QByteArray payload;
    };

    // The peer's end of one connection.
    class Link
    {
    public:
        explicit Link(int socket) : m_socket(socket) {}

        bool Send(const QByteArray& bytes);
        bool SendPacket(uint32_t code, const QByteArray& payload = {});
        // The next packet; false when the connection ended or failed first.
        bool Read(Packet& packet);
        // Waits until the plug-in closes the connection, dropping what it sends meanwhile.
        void WaitForClose();

        // The connecting side: code 1 with this session (and a digest of this user), then code 2 back.
        bool Handshake(uint32_t session, const QByteArray& user);
        // The accepting side: reads code 1, answers code 2 with its session, which it gives back.
        bool AnswerHandshake(uint32_t* session = nullptr);
        // The receiver: takes the list, asks for each file, collects them until the last one ended.
        bool ReceiveAll(std::vector<File>& files);
        // The sender: the list, then every file asked for, in chunks of `chunk` bytes.
        bool SendAll(const std::vector<File>& files, int chunk = 10000);

        int Socket() const { return m_socket; }

    private:
        int m_socket;
    };
    using Script = std::function<void(Link& link)>;

    TlenFilePeer() = default;
    ~TlenFilePeer();

    TlenFilePeer(const TlenFilePeer&) = delete;
    TlenFilePeer& operator=(const TlenFilePeer&) = delete;

    // Listens on a free port of 127.0.0.1 and runs the script on the first connection; answers the port.
    uint16_t Listen(Script script);
    // Connects to the port on 127.0.0.1 and runs the script; a failed connection runs nothing.
    void Connect(uint16_t port, Script script);
    // Whether the script ended within the time; the caller's events are handled meanwhile.
    bool Wait(int timeoutMs = 30000);

    static QByteArray Word(uint32_t value);
    static uint32_t ReadWord(const char* bytes);
    // A list entry as the link carries it, with the marker and the 64-bit size.
    static QByteArray Entry(const QByteArray& name, uint64_t size);
    // The file list packet's payload.
    static QByteArray List(const std::vector<File>& files);

    std::atomic<bool> connected{false};

private:
    void Run(int socket, Script script);

    int m_listener = -1;
    std::thread m_thread;
    std::atomic<bool> m_done{false};
};
