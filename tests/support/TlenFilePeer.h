#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The other side of a Tlen file transfer's direct link, for the tests: on 127.0.0.1 it listens or connects, and
// sends or receives files, honestly through the steps below or hostile through raw packets the test writes. The
// link is built here byte by byte, apart from the plug-in's code, so that the two check each other. The script runs
// on a thread of its own; the test waits for it.
//
// No step waits for the other side for ever: the connect, the accept and every read and send give up after
// kStepDeadlineMs and say so in Problem(), so a peer the plug-in never answers fails its test instead of hanging it.
class TlenFilePeer
{
public:
    static constexpr int kStepDeadlineMs = 30000;

    struct File
    {
        QByteArray name;
        QByteArray data;
        uint64_t size = 0; // as the list announced it; to send, what the list announces (0: the data's size)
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
        explicit Link(int socket, int deadlineMs = kStepDeadlineMs) : m_socket(socket), m_deadlineMs(deadlineMs) {}

        bool Send(const QByteArray& bytes);
        bool SendPacket(uint32_t code, const QByteArray& payload = {});
        // The next packet; false when the connection ended or failed first, or nothing came in time.
        bool Read(Packet& packet);
        // Exactly `count` bytes as they come, whatever they hold.
        bool ReadBytes(QByteArray& bytes, qsizetype count);
        // Waits until the plug-in closes the connection, dropping what it sends meanwhile; false when it was still
        // open at the deadline.
        bool WaitForClose();

        // The connecting side: code 1 with this session (and a digest of this user), then code 2 back.
        bool Handshake(uint32_t session, const QByteArray& user);
        // The accepting side: reads code 1, answers code 2 with its session, which it gives back.
        bool AnswerHandshake(uint32_t* session = nullptr);
        // The receiver: takes the list, asks for each file, collects them until the last one ended.
        bool ReceiveAll(std::vector<File>& files);
        // The sender: the list, then every file asked for, in chunks of `chunk` bytes.
        bool SendAll(const std::vector<File>& files, int chunk = 10000);

        int Socket() const { return m_socket; }
        // What ended the last read or send that failed, empty while none did.
        QString Problem() const { return m_problem; }

    private:
        // Waits until the socket is ready for `events`; false with the problem named after `step` when it is not.
        bool Ready(short events, const char* step);
        bool ReadExactly(char* buffer, size_t length, const char* step);

        int m_socket;
        int m_deadlineMs;
        QString m_problem;
    };
    using Script = std::function<void(Link& link)>;

    TlenFilePeer() = default;
    // Ends a script that still runs by shutting its connection down.
    ~TlenFilePeer();

    TlenFilePeer(const TlenFilePeer&) = delete;
    TlenFilePeer& operator=(const TlenFilePeer&) = delete;

    // Listens on a free port of 127.0.0.1 and runs the script on the first connection; answers the port.
    uint16_t Listen(Script script);
    // Connects to the port on 127.0.0.1 before it returns and runs the script on the connection; a failed connection
    // runs nothing (`connected` stays false and Problem() says why).
    void Connect(uint16_t port, Script script);
    // Whether the script ended within the time; the caller's events are handled meanwhile.
    bool Wait(int timeoutMs = 30000);
    // What went wrong first: the connect or the accept, else the link's last failed read or send.
    QString Problem() const;

    static QByteArray Word(uint32_t value);
    static uint32_t ReadWord(const char* bytes);
    // A list entry as the link carries it, with the marker and the 64-bit size.
    static QByteArray Entry(const QByteArray& name, uint64_t size);
    // The file list packet's payload: each file with its size to announce, else its data's size.
    static QByteArray List(const std::vector<File>& files);

    std::atomic<bool> connected{false};

private:
    // Takes the connection as the script's; one the destructor already ends is shut down at once.
    void Adopt(int socket);
    void Run(int socket, const Script& script);
    void SetProblem(const QString& problem);

    int m_listener = -1;
    std::thread m_thread;
    std::atomic<bool> m_done{false};
    mutable std::mutex m_lock;
    int m_socket = -1;     // the script's connection while it runs, under m_lock
    bool m_ending = false; // under m_lock
    QString m_problem;     // under m_lock
};
