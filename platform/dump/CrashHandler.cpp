/*
 * Catches fatal signals and hands a description of the crash to a separate reporter program.
 * InstallCrashHandler prepares everything in static storage ahead of time: the reporter path, the
 * argument vector, and a template record that the setters fill. At the crash, OnFatalSignal lets
 * one thread through and completes g_record from the template, the signal info and the register
 * context. It then starts the reporter with clone over a socket pair, sends the record, waits for
 * an answer and re-raises the signal.
 */
#include "dump/CrashHandler.h"

#include "dump/CrashRecord.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/ucontext.h>
#include <unistd.h>

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};
// Must match g_descriptorText, the number passed to the reporter after --crash-fd.
constexpr int kReporterDescriptor = 3;
constexpr size_t kAlternateStackBytes = 64 * 1024;
constexpr size_t kReporterStackBytes = 64 * 1024;

char g_reporterPath[PATH_MAX];
char g_descriptorSwitch[] = "--crash-fd";
char g_descriptorText[] = "3";
char* g_reporterArguments[] = {g_reporterPath, g_descriptorSwitch, g_descriptorText, nullptr};

// The fields the setters fill; the handler completes a copy of it.
CrashRecord g_template;
CrashRecord g_record;
std::atomic<pid_t> g_handlingThread{0};

void CopyText(char* target, size_t capacity, const std::string& text)
{
    const size_t length = std::min(text.size(), capacity - 1);
    std::memcpy(target, text.data(), length);
    target[length] = '\0';
}

pid_t CurrentThread()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

// Lets the signal end the process as it would have without the handler: it is raised again with the default action
// and delivered once the handler returns (a fault also recurs when the faulting instruction runs again).
void EndBySignal(int signal)
{
    struct sigaction defaultAction = {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(signal, &defaultAction, nullptr);
    // tgkill aims the signal at this thread, so the crashed thread takes the default action rather
    // than any thread of the process.
    syscall(SYS_tgkill, getpid(), CurrentThread(), signal);
}

// Copies the general registers, and the floating-point state when the kernel supplied it, from the
// signal context. On a null context or another architecture the register fields keep the
// template's zeros.
void FillRegisters(CrashRecord& record, const void* context)
{
    if (context == nullptr)
        return;
#if defined(__x86_64__)
    const mcontext_t& machine = static_cast<const ucontext_t*>(context)->uc_mcontext;
    static_assert(NGREG <= CrashRecord::kMaxRegisters);
    record.registerCount = NGREG;
    for (int i = 0; i < NGREG; ++i)
        record.registers[i] = static_cast<uint64_t>(machine.gregs[i]);
    record.pc = static_cast<uint64_t>(machine.gregs[REG_RIP]);
    record.sp = static_cast<uint64_t>(machine.gregs[REG_RSP]);
    record.fp = static_cast<uint64_t>(machine.gregs[REG_RBP]);
    if (machine.fpregs != nullptr) {
        static_assert(sizeof(*machine.fpregs) <= CrashRecord::kFloatStateBytes);
        std::memcpy(record.floatState, machine.fpregs, sizeof(*machine.fpregs));
        record.floatStateSize = sizeof(*machine.fpregs);
    }
#endif
}

void FillRecord(int signal, const siginfo_t* info, const void* context)
{
    // Starting from the template brings in what the setters stored, and the crash fields are then
    // written over it. Without siginfo the code and fault address stay 0.
    std::memcpy(&g_record, &g_template, sizeof(g_record));
    g_record.pid = getpid();
    g_record.tid = CurrentThread();
    g_record.signal = signal;
    if (info != nullptr) {
        g_record.code = info->si_code;
        g_record.faultAddress = reinterpret_cast<uintptr_t>(info->si_addr);
    }
    timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    g_record.time = now.tv_sec;
    FillRegisters(g_record, context);
}

// The reporter gets our end of the socket as its descriptor 3 and no other descriptor of ours. The child shares our
// memory until it has started the reporter (as vfork does) but runs on a stack of its own, so nothing it does can
// disturb the crashed thread's frames; no fork handlers run, so it cannot deadlock on a lock the crashed thread held.
alignas(16) char g_reporterStack[kReporterStackBytes];

int RunReporter(void* argument)
{
    const int reporterSocket = *static_cast<const int*>(argument);
    // dup2 onto the same number would leave close-on-exec set, so it is cleared by hand; a copy
    // made by dup2 never has it.
    if (reporterSocket == kReporterDescriptor)
        fcntl(reporterSocket, F_SETFD, 0);
    else if (dup2(reporterSocket, kReporterDescriptor) < 0)
        _exit(127);
    close_range(kReporterDescriptor + 1, ~0U, 0);
    execve(g_reporterPath, g_reporterArguments, environ);
    // Reached only when execve fails, for example when the reporter is missing; the child then
    // ends with status 127.
    _exit(127);
}

pid_t StartReporter(int reporterSocket)
{
    // The stack grows down, so the top of the array is passed. Pointing at the caller's local
    // reporterSocket works only because CLONE_VFORK holds this thread until the child has called
    // execve or exited. The result is -1 when clone fails.
    return clone(&RunReporter, g_reporterStack + sizeof(g_reporterStack), CLONE_VM | CLONE_VFORK | SIGCHLD,
                 &reporterSocket);
}

bool SendRecord(int socket)
{
    const auto* bytes = reinterpret_cast<const char*>(&g_record);
    size_t sent = 0;
    while (sent < sizeof(g_record)) {
        // MSG_NOSIGNAL turns a vanished reporter into an EPIPE error instead of a SIGPIPE that
        // would end the process.
        const ssize_t written = send(socket, bytes + sent, sizeof(g_record) - sent, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        sent += static_cast<size_t>(written);
    }
    return true;
}

void WaitForReporter(int socket)
{
    timespec start = {};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        timespec now = {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        // The time left is recomputed each round, so an interrupted poll resumes with what remains
        // of kReporterWaitSeconds. For example, after an interruption at 30 s, poll waits 90000 ms
        // more.
        const long elapsedMs = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        const long leftMs = kReporterWaitSeconds * 1000L - elapsedMs;
        if (leftMs <= 0)
            return;
        pollfd descriptor = {socket, POLLIN, 0};
        const int ready = poll(&descriptor, 1, static_cast<int>(leftMs));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return;
        char answer = 0;
        // Any outcome of the read except an interruption ends the wait: a byte, 0 for a closed
        // socket, or an error.
        if (recv(socket, &answer, 1, 0) < 0 && errno == EINTR)
            continue;
        return;
    }
}

void ReportCrash()
{
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
        return;
    const pid_t reporter = StartReporter(sockets[1]);
    // Closing our copy of the reporter's end leaves the reporter as its only holder. Its exit or
    // close then shows up as end of file on sockets[0], and a reporter that never started makes
    // the send fail.
    close(sockets[1]);
    if (reporter > 0) {
        // Where the kernel lets only ancestors read a process's memory, the reporter is let in explicitly.
        prctl(PR_SET_PTRACER, reporter, 0, 0, 0);
        if (SendRecord(sockets[0]))
            WaitForReporter(sockets[0]);
    }
    close(sockets[0]);
}

void OnFatalSignal(int signal, siginfo_t* info, void* context)
{
    const int savedErrno = errno;
    const pid_t self = CurrentThread();
    pid_t expected = 0;
    // On failure compare_exchange leaves the holder's thread id in expected. That tells a fault
    // inside the handler (same id) apart from a crash on another thread.
    if (!g_handlingThread.compare_exchange_strong(expected, self)) {
        if (expected == self) {
            EndBySignal(signal);
            return;
        }
        for (;;)
            pause();
    }
    FillRecord(signal, info, context);
    ReportCrash();
    EndBySignal(signal);
    errno = savedErrno;
}

bool InstallAlternateStack()
{
    void* stack = mmap(nullptr, kAlternateStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (stack == MAP_FAILED)
        return false;
    stack_t alternate = {};
    alternate.ss_sp = stack;
    alternate.ss_size = kAlternateStackBytes;
    return sigaltstack(&alternate, nullptr) == 0;
}

} // namespace

bool InstallCrashHandler(const std::string& reporterPath)
{
    if (reporterPath.empty() || reporterPath.size() >= sizeof(g_reporterPath))
        return false;
    CopyText(g_reporterPath, sizeof(g_reporterPath), reporterPath);
    g_template.magic = CrashRecord::kMagic;
    g_template.size = sizeof(CrashRecord);
    InstallAlternateStack();

    struct sigaction action = {};
    action.sa_sigaction = &OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int signal : kFatalSignals)
        if (sigaction(signal, &action, nullptr) != 0)
            return false;
    return true;
}

void SetCrashDumpType(uint32_t dumpType)
{
    g_template.dumpType = dumpType;
}

void SetCrashVersion(const std::string& version)
{
    CopyText(g_template.version, sizeof(g_template.version), version);
}

void SetCrashClientId(const std::string& clientId)
{
    CopyText(g_template.clientId, sizeof(g_template.clientId), clientId);
}
