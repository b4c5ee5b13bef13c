#pragma once

#include "inet/WinInet.h"

#include <QString>

#include <list>
#include <mutex>
#include <thread>

// Finds the address the world sees us at by asking the address-echo service, one thread per run (runs may overlap).
// An answer counts only when it is an IPv4 literal; anything else leaves the address as it was. Stop closes the
// handle of every run, which ends its request, and joins them.
class CAddressDetector
{
public:
    explicit CAddressDetector(QString echoUrl);
    ~CAddressDetector();
    CAddressDetector(const CAddressDetector&) = delete;
    CAddressDetector& operator=(const CAddressDetector&) = delete;

    void Detect();
    void Stop();
    // Empty until a run succeeded.
    QString Address() const;
    bool Busy() const;

private:
    struct Run
    {
        std::thread thread;
        HINTERNET internet = nullptr;
        bool finished = false;
    };

    void Work(Run& run);
    void ReapFinished();

    const QString m_echoUrl;
    mutable std::mutex m_lock;
    std::list<Run> m_runs;
    QString m_address;
    bool m_stopping = false;
};
