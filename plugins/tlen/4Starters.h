#pragma once

#include "TlenConfig.h"

#include "inet/WinInet.h"

#include <QString>

#include <mutex>
#include <set>
#include <thread>

// Best-server detection: a worker asks the network's server-detection service which server to use and learns from
// the same answer the address under which this machine is seen from outside; it also sends one request to the
// advert-rotation service and logs the answer. The session takes its server from here.
//
// PickServer and Stop run on the user-interface thread; the worker takes the lock for each update. Stop ends a
// worker blocked in a request by closing its Internet handle, and returns once the worker has ended.
class C4Starters
{
public:
    // The services' addresses and the default server, read once on the user-interface thread.
    explicit C4Starters(const TlenConfig& config);
    ~C4Starters();

    C4Starters(const C4Starters&) = delete;
    C4Starters& operator=(const C4Starters&) = delete;

    // Starts a detection unless one runs (for `user`, the account's "Tlen/User"), then answers a known server picked
    // at random, or the default server while none is known.
    QString PickServer(const QString& user);
    QString GetOwnAddress() const;
    void Stop();

    // What the worker learns; any thread.
    void AddServer(const QString& server);
    void SetOwnAddress(const QString& address);
    void SetAdvertUrl(const QString& url);
    size_t ServerCount() const;
    bool Running() const;

    // The worker's two requests (in this order), and what it takes from their answers.
    void RequestAdvert(HINTERNET internet, const QString& user);
    void RequestServer(HINTERNET internet, const QString& user);
    void TakeAdvertAnswer(const QByteArray& answer);
    void TakeServerAnswer(const QByteArray& answer);

private:
    void Work(QString user);
    // Whether Stop closed the worker's handle.
    bool Stopping() const;

    const TlenConfig m_config;
    mutable std::mutex m_lock;
    std::set<QString> m_servers;
    QString m_advertUrl;
    QString m_ownAddress;
    bool m_running = false;
    bool m_stopping = false;        // Stop is waiting for the worker
    HINTERNET m_internet = nullptr; // the running worker's, closed by Stop
    std::thread m_worker;
};
