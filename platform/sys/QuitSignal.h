#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

// Turns the signals that ask a program to end (SIGTERM, as at the end of the desktop session, and SIGINT, Ctrl+C in a
// terminal) into a call on the event loop of the thread that made the object, so the program ends through its own
// shutdown. One object at a time; the former handlers come back when it goes.
class CQuitSignal
{
public:
    explicit CQuitSignal(std::function<void()> onQuit);
    ~CQuitSignal();

    CQuitSignal(const CQuitSignal&) = delete;
    CQuitSignal& operator=(const CQuitSignal&) = delete;

private:
    void Drain();

    std::function<void()> m_onQuit;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
