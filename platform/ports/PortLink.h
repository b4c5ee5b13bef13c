#pragma once

#include "ports/PortModule.h"

#include <QByteArray>
#include <QObject>

#include <atomic>
#include <mutex>

// One open port of a module. Its device lives on the module's port thread (CPortThread), which calls Write and Close;
// what the device receives waits here until a reader takes it, from any thread.
class CPortLink : public QObject
{
public:
    // The most received bytes kept for the reader, as much as a phone's answer may hold: what arrives beyond it while
    // nobody reads is dropped, with one log line until the reader has taken everything.
    static constexpr qsizetype kUnreadLimit = 1024 * 1024;

    // Moves at most `capacity` of the oldest bytes received into `buffer`; answers how many, or kPortLost once the
    // link is lost and every byte received before was taken.
    int Read(void* buffer, int capacity);
    // True once the device failed and was closed. Any thread.
    bool IsLost();
    // Where the line about dropped input goes; null: the standard error stream. Any thread.
    void SetLogProc(PortLogProc proc) { m_logProc.store(proc); }

    virtual void Write(const QByteArray& bytes) = 0;
    // Sends what is still queued, then closes the device.
    virtual void Close() = 0;

protected:
    // Keeps bytes the device received, up to kUnreadLimit unread. Port thread.
    void Received(const QByteArray& bytes);
    // Marks the link lost: the device failed and was closed. Port thread.
    void Lost();

private:
    void Log(const QString& text);

    std::mutex m_lock;
    QByteArray m_received;
    bool m_lost = false;
    bool m_dropping = false;
    std::atomic<PortLogProc> m_logProc{nullptr};
};
