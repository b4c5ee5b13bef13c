#pragma once

#include "FileLink.h"

#include "zaq/zaqTransfer.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QTcpServer;
class QTimer;
struct addrinfo;

// A file the sender offers.
struct TlenFileEntry
{
    QString name;        // without folder
    intptr_t handle = 0; // the host's file row
    QString path;
    uint64_t size = 0;
};

// One file transfer, on either side: the listening socket, the direct link made in either direction with its
// session check, and the worker that sends or receives the files over it, reporting progress to the host's transfer
// window ("TLFT" in the log).
//
// Threads: the user-interface thread makes the object, sets it up, starts, accepts and aborts. One worker
// (std::thread, blocking sockets) runs at a time; it reads the set-up fields, sends `f` elements and reports
// progress. The mode and the abort flag are atomics; the worker's socket is shut down by Abort under a lock. A worker
// that ends the transfer leaves the listener and its own thread to the user-interface thread, through its event loop.
class CTlenFile
{
public:
    // The fixed pauses that give the peer time to set up; tests and the benchmark shorten them.
    struct Pauses
    {
        int workerStartMs = 1000;
        int beforeHandshakeMs = 1000;
        int beforeListMs = 1000;
        int afterEntryMs = 200;
        int afterListReceivedMs = 1000;
    };
    // How long a transfer waits for its peer; tests shorten them.
    struct Bounds
    {
        // From the accepted offer (or the sender's listening) to a link whose handshake passed, over every address,
        // connection and reversal the peer brings: a user who sees nothing move for two minutes has given up.
        int connectionMs = 120000;
        // One connection: its connect and handshake, made or accepted. Short enough to leave the reversal its time.
        int attemptMs = 20000;
        // A working link on which no byte arrives, or none can be sent, for this long is dead.
        int idleMs = 120000;
    };
    struct Environment
    {
        // Sends an `f` element built as text on the Tlen stream; any thread.
        std::function<void(const QString& element)> sendText;
        // The account's user name ("Tlen/User") in 8-bit text, for the session digest.
        QByteArray userName;
        Pauses pauses;
        Bounds bounds;
    };

    enum Mode : uint32_t
    {
        Idle = 0,
        Connect = 1,
        UseAccepted = 2,
        Transferring = 3
    };

    explicit CTlenFile(Environment environment);
    // Ends a worker that still runs, without a report.
    ~CTlenFile();

    CTlenFile(const CTlenFile&) = delete;
    CTlenFile& operator=(const CTlenFile&) = delete;

    QString GetId() const { return m_id; }
    void SetId(const QString& id) { m_id = id; }
    QString GetPeer() const { return m_peer; }
    void SetPeer(const QString& peer) { m_peer = peer; }

    // The host's transfer row, its progress function and the state the row was made with.
    void SetTransfer(intptr_t handle, zaqUpdateTransferProc progress, int32_t state);
    intptr_t TransferHandle() const { return m_transfer; }
    void AddFile(TlenFileEntry entry) { m_files.push_back(std::move(entry)); }
    std::vector<TlenFileEntry>& Files() { return m_files; }
    void SetSending(bool sending) { m_sending = sending; }
    bool Sending() const { return m_sending; }
    void SetPeerAddress(const QString& host, uint32_t port);
    void SetOwnAddress(const QString& host, uint32_t port);
    QString OwnHost() const { return m_ownHost; }
    uint32_t OwnPort() const { return m_ownPort; }
    void SetTargetFolder(const QString& folder) { m_targetFolder = folder; }
    QString TargetFolder() const { return m_targetFolder; }
    // On the receiver: the file count and the total size of the offer the user accepted, as the question showed
    // them. The peer's list may announce no more files and no more bytes (any number of bytes when the offer's total
    // is kLargestOfferTotal, "4 GiB or more"); until this is set, no file at all.
    void SetAcceptedOffer(uint32_t count, uint64_t total);
    static constexpr uint64_t kLargestOfferTotal = UINT32_MAX;
    uint32_t CurrentMode() const { return m_mode; }

    // Sets the abort flag: a worker stops at its next packet.
    void RequestAbort() { m_abort = 1; }
    // Whether the transfer is still under way: neither finished nor failed.
    bool Running() const;
    // Whether the transfer is over for good: finished, failed (refused and aborted too) or stopped at unload. An
    // ended transfer takes no connection, asked for by the peer or coming to its listener, and once its worker
    // returned it holds no socket.
    bool Ended() const { return m_abort || !Running(); }

    // From now on the transfer waits for its peer: unless a link's handshake has passed within the connection bound, it
    // fails, lets go of its listener and tells the peer (event 8). A call while it waits changes nothing: the bound
    // holds for the whole wait, whatever addresses and connections the peer tries meanwhile.
    void WaitForPeer();
    // After the peer's address came (events 6 and 7): connect to it, on the receiver also listen for the reverse.
    void StartConnect();
    // On the sender, after the offer was accepted: listen and announce the own address (event 6).
    void StartListen();
    // Ends the worker and the listening, and fails the transfer with the refusal or the connection text.
    void Abort(bool refused);

    // The workers' loops after the handshake, on a connected blocking socket, which they close at the end; true on
    // success. The tests and the fuzz targets drive them directly.
    bool SendFiles(int socket);
    bool ReceiveFiles(int socket);

private:
    struct ReceivedFile
    {
        QString name;
        intptr_t handle = 0;
        uint64_t size = 0; // as the list announced it
    };
    // The receive worker's place in the list.
    struct Receiving
    {
        bool listed = false;
        size_t current = 0;
        uint64_t bytes = 0; // of the current file
        int file = -1;
        QByteArray buffer;
    };
    enum class Step
    {
        Next,
        Done,
        Failed
    };
    enum class ReadResult
    {
        Ok,
        SocketError,
        TransmissionError
    };

    void ReportTransfer(int32_t state, const QString& text, uint64_t bytes);
    void ReportFile(intptr_t handle, int32_t state, const QString& text, uint64_t bytes);
    void Log(const QString& text, int level = 5) const;
    void SendElement(const QString& event) const;
    // An element with the own address: `a` and `p`.
    void SendAddressElement(const QString& event) const;
    QString PeerAddressText() const;
    QString OwnAddressText() const;

    bool Listen();
    void CloseListener();
    // Closes the accepted connections that no worker took; the worker is ended first.
    void DropAccepted();
    void OnAccept(intptr_t socket);
    // A link ends the wait for the peer. The listener waited while an accepted connection's handshake ran: the peer's
    // link closes it, a stranger's failure lets it take the next connection.
    void AfterHandshakeLater(uint32_t mode, bool linked);
    void OnWaitedTooLong();
    // The next connection that waited for a failed handshake, else the listener's next one.
    void TakeNextConnection();
    void StartWorker();
    // Closes what an ended transfer still holds, once the worker that ended it returned.
    void LetGoLater();
    void JoinWorker();
    // Wakes the worker from its pauses and its socket and waits for it to end.
    void EndWorker();
    // Waits, unless the worker is stopped first; false when stopped.
    bool Pause(int milliseconds);
    void SetWorkerSocket(int socket);
    void CloseWorkerSocket(int socket);

    void Work();
    int ConnectToPeer(std::chrono::steady_clock::time_point deadline);
    bool Connected(int socket, const addrinfo* address, std::chrono::steady_clock::time_point deadline);
    bool ConnectingHandshake(int& socket);
    bool AcceptingHandshake(int socket);
    void SetIdleBound(int socket) const;
    void OnHandshakeFailed(uint32_t mode);
    // One packet: the header, the length its code allows, the payload (an unknown code's is read and dropped).
    ReadResult ReadPacket(int socket, FileLink::Header& header, QByteArray& payload);
    bool FailRead(ReadResult result);

    bool SendFilesOn(int socket);
    bool SendList(int socket);
    bool AnswerRequests(int socket, int64_t& lastFile);
    bool SendFile(int socket, uint32_t index, uint32_t offset, uint32_t third);

    Step TakePacket(int socket, const FileLink::Header& header, const QByteArray& payload, Receiving& receiving);
    Step Transmission();
    Step TakeList(int socket, const QByteArray& payload, Receiving& receiving);
    bool FitsAcceptedOffer(const std::vector<FileLink::Entry>& entries, uint64_t total) const;
    Step TakeData(const QByteArray& payload, Receiving& receiving);
    Step NextFileOrEnd(int socket, Receiving& receiving);
    bool OpenReceivedFile(Receiving& receiving);
    bool WriteBuffer(Receiving& receiving);

    Environment m_environment;
    QString m_id;
    QString m_peer;
    intptr_t m_transfer = 0;
    zaqUpdateTransferProc m_progress = nullptr;
    std::vector<TlenFileEntry> m_files;
    std::atomic<uint32_t> m_mode{Idle};
    bool m_sending = false;
    std::atomic<uint32_t> m_abort{0};
    std::atomic<int32_t> m_state{zaqTransferQueued};
    std::unique_ptr<QTcpServer> m_listener;
    int m_accepted = -1;
    std::deque<int> m_waitingConnections; // accepted while another's handshake ran
    QString m_peerHost;
    uint32_t m_peerPort = 0;
    QString m_ownHost = QStringLiteral("10.0.0.1");
    uint32_t m_ownPort = 448;
    QString m_targetFolder; // ends with "/"
    uint32_t m_acceptedCount = 0;
    uint64_t m_acceptedTotal = 0;
    // What the transfer's lists announced so far, on all its connections: the offer bounds them together.
    uint64_t m_listedCount = 0;
    uint64_t m_listedTotal = 0;
    std::vector<ReceivedFile> m_received; // the last list's

    std::thread m_worker;
    std::atomic<bool> m_workerDone{true};
    // Set before the receiver asks for the reverse connection: the worker ends, and the next connection is the one.
    std::atomic<bool> m_reversing{false};
    std::mutex m_socketLock;
    int m_workerSocket = -1;
    std::mutex m_pauseLock;
    std::condition_variable m_pauseWake;
    std::atomic<bool> m_stopping{false}; // written under m_pauseLock
    // The receiver of the calls the worker posts to the event loop: they are dropped with it.
    std::unique_ptr<QObject> m_postContext = std::make_unique<QObject>();
    QTimer* m_waitBound; // a child of m_postContext: the connection bound of the wait for the peer
};
