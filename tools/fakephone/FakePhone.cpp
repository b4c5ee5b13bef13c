/*
 * Runs the simulated phone's input and output on a pseudo-terminal. Open makes a raw 115200-baud
 * pty and a non-blocking wake pipe. Start runs Run on a thread, and Stop ends that thread by
 * writing one byte into the pipe and joining it. Each turn of Run collects the modem's timed
 * writes, tops up endless lines, writes what is due, and then polls the master and the pipe with a
 * timeout from PollTimeoutMs; bytes read go to the modem's Receive. Pending writes carry absolute
 * times that Queue builds from each write's pause, so pauses add up in order.
 */
#include "FakePhone.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr size_t kReadSize = 4096;
// Endless lines are queued this many at a time, whenever the queue has run dry.
constexpr int kEndlessBatch = 64;

std::string SystemError(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

} // namespace

CFakePhone::CFakePhone(FakePhoneScript script, CFakePhoneModem::LogFunction log)
    : m_modem(std::move(script), log), m_log(std::move(log))
{
}

CFakePhone::~CFakePhone()
{
    // Joining first means Run can no longer poll or write a descriptor that is closed below.
    Stop();
    // Unplug sets the master and slave it closed to -1, so they are skipped here.
    for (const int fd : {m_master, m_slave, m_wake[0], m_wake[1]}) {
        if (fd >= 0)
            close(fd);
    }
}

bool CFakePhone::Open(std::string& error)
{
    termios raw = {};
    cfmakeraw(&raw);
    cfsetspeed(&raw, B115200);
    char name[256] = {};
    // The pty gets the raw settings and the speed when it is made, and `name` receives the slave's
    // path; on a later failure, whatever was opened stays for the destructor to close.
    if (openpty(&m_master, &m_slave, name, &raw, nullptr) != 0) {
        error = SystemError("openpty");
        return false;
    }
    // A non-blocking pipe keeps Stop's one-byte write from ever blocking.
    if (pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = SystemError("pipe");
        return false;
    }
    // A non-blocking master lets WriteDue write only what the line takes and lets ReadInput return
    // at once.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    fcntl(m_master, F_SETFD, FD_CLOEXEC);
    fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    m_slavePath = name;
    return true;
}

void CFakePhone::Start()
{
    // Start does nothing when the thread already runs or when Open has not succeeded.
    if (!m_thread.joinable() && m_master >= 0)
        m_thread = std::thread([this] { Run(); });
}

void CFakePhone::Stop()
{
    if (!m_thread.joinable())
        return;
    const char stop = 1;
    [[maybe_unused]] const ssize_t written = write(m_wake[1], &stop, 1);
    m_thread.join();
}

void CFakePhone::Run()
{
    for (;;) {
        Clock::time_point now = Clock::now();
        // The unplug time is checked first, so once it is due the loop ends and whatever is still
        // pending is never written.
        if (m_modem.UnplugDue() && *m_modem.UnplugDue() <= now) {
            Unplug();
            return;
        }
        Queue(m_modem.Poll(now), now);
        if (m_pending.empty() && m_modem.IsEndless())
            Queue(std::vector<FakePhoneWrite>(kEndlessBatch, {m_modem.EndlessLine()}), now);
        WriteDue(now);

        now = Clock::now();
        // POLLOUT is asked for only when the head write is due; a writable line would otherwise
        // wake poll at once and spin.
        const bool waitingToWrite = !m_pending.empty() && m_pending.front().notBefore <= now;
        pollfd fds[] = {{m_master, static_cast<short>(POLLIN | (waitingToWrite ? POLLOUT : 0)), 0},
                        {m_wake[0], POLLIN, 0}};
        // EINTR just starts another turn.
        if (poll(fds, 2, PollTimeoutMs(now)) < 0 && errno != EINTR) {
            m_log(SystemError("poll"));
            return;
        }
        // Any event on the pipe (the byte from Stop) ends the loop.
        if (fds[1].revents != 0)
            return;
        if (fds[0].revents & POLLIN)
            ReadInput(Clock::now());
    }
}

void CFakePhone::Unplug()
{
    close(m_master);
    close(m_slave);
    m_master = m_slave = -1;
    m_log("line dropped");
}

void CFakePhone::ReadInput(Clock::time_point now)
{
    char buffer[kReadSize];
    const ssize_t count = read(m_master, buffer, sizeof buffer);
    // An empty read or an error such as EAGAIN changes nothing.
    if (count <= 0)
        return;
    if (m_modem.IsEndless()) {
        // What the computer writes ends the endless lines, and what is still queued of them is not sent.
        m_pending.clear();
    }
    Queue(m_modem.Receive(std::string_view(buffer, static_cast<size_t>(count)), now), now);
}

void CFakePhone::Queue(std::vector<FakePhoneWrite> writes, Clock::time_point now)
{
    // Pauses chain after the last queued write, not after `now`. Example: the queue ends at
    // now+100 ms and the new pauses are 50 and 0, so both writes go at now+150 ms.
    Clock::time_point last = m_pending.empty() ? now : std::max(now, m_pending.back().notBefore);
    for (FakePhoneWrite& write : writes) {
        last += std::chrono::milliseconds(write.pauseMs);
        m_pending.push_back({std::move(write.data), last});
    }
}

void CFakePhone::WriteDue(Clock::time_point now)
{
    while (!m_pending.empty() && m_pending.front().notBefore <= now) {
        std::string& data = m_pending.front().data;
        const ssize_t written = write(m_master, data.data(), data.size());
        if (written < 0)
            return; // the line is full: poll says when it takes more
        // A partial write keeps the rest at the head, and the next POLLOUT resumes it.
        data.erase(0, static_cast<size_t>(written));
        if (!data.empty())
            return;
        m_pending.pop_front();
    }
}

int CFakePhone::PollTimeoutMs(Clock::time_point now) const
{
    // Endless lines come back for their next batch as soon as the last one is written.
    if (m_pending.empty() && m_modem.IsEndless())
        return 0;
    // The timeout is the earliest of the modem's next write, the unplug, and a head write not yet
    // due; -1 waits for input alone.
    std::optional<Clock::time_point> wake = m_modem.NextWriteDue();
    if (const std::optional<Clock::time_point> unplug = m_modem.UnplugDue(); unplug && (!wake || *unplug < *wake))
        wake = unplug;
    // A write already due waits for the line to take it (POLLOUT), not for a time.
    const bool writeLater = !m_pending.empty() && m_pending.front().notBefore > now;
    if (writeLater && (!wake || m_pending.front().notBefore < *wake))
        wake = m_pending.front().notBefore;
    if (!wake)
        return -1;
    if (*wake <= now)
        return 0;
    // Rounding up keeps poll from waking just short of the time and spinning: 2.3 ms gives 3.
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*wake - now).count());
}
