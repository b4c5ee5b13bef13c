/*
 * Routes SIGTERM and SIGINT through a socket pair. The handler only writes a byte, and a notifier
 * on the other end calls Drain on the event loop, which empties the pair and then calls the
 * callback. The pair and the former handlers are file-wide statics, hence one object at a time.
 */
#include "sys/QuitSignal.h"

#include <QSocketNotifier>

#include <array>
#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::array kSignals = {SIGTERM, SIGINT};

// A socket pair: the handler writes a byte into one end, the event loop reads it from the other.
int s_ends[2] = {-1, -1};
constexpr int kWriteEnd = 0;
constexpr int kReadEnd = 1;
std::array<struct sigaction, kSignals.size()> s_former{};

void OnSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(s_ends[kWriteEnd], &byte, 1);
}

} // namespace

CQuitSignal::CQuitSignal(std::function<void()> onQuit) : m_onQuit(std::move(onQuit))
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, s_ends) != 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(s_ends[kReadEnd], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { Drain(); });

    struct sigaction action
    {
    };
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets calls that the signal interrupts resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kSignals.size(); ++i)
        sigaction(kSignals[i], &action, &s_former[i]);
}

CQuitSignal::~CQuitSignal()
{
    if (m_notifier == nullptr)
        return;
    for (size_t i = 0; i < kSignals.size(); ++i)
        sigaction(kSignals[i], &s_former[i], nullptr);
    m_notifier.reset();
    ::close(s_ends[kWriteEnd]);
    ::close(s_ends[kReadEnd]);
    s_ends[kWriteEnd] = s_ends[kReadEnd] = -1;
}

void CQuitSignal::Drain()
{
    char bytes[16];
    // Several signals that arrive before the loop runs are read together and give a single
    // callback.
    while (::read(s_ends[kReadEnd], bytes, sizeof(bytes)) > 0) {
    }
    m_onQuit();
}
