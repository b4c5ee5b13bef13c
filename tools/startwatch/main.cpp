// zaq-startwatch [--settle MS] [--title TEXT] [--timeout S] PROGRAM [ARGUMENTS...]
//
// Starts PROGRAM on the X display named by DISPLAY, waits for the first top-level window to be mapped (with --title,
// the first whose title contains TEXT) and then for the program's first image put into that window, which ends its
// first paint. After MS milliseconds more (2000 by default) it reads the program's resident memory and thread count,
// and the memory of the program with every process it started, asks it to end with SIGTERM and prints one line:
// "map_ms=<ms> paint_ms=<ms> cpu_ms=<ms> rss_kb=<kB> threads=<n> tree_rss_kb=<kB> tree_pss_kb=<kB> processes=<n>",
// where cpu_ms is the time the program's main thread had spent on a processor when the window was painted (unlike
// the other two, it does not grow when other programs keep the processors busy); the tree's resident memory counts
// pages that its processes share once in each of them, its proportional memory (PSS) shares them out. A window must
// be mapped within S seconds (60 by default). Exit status 0 when a window was mapped and painted.
//
// The display must have no window manager: top-level windows are then the root window's own children, so their
// mapping reaches the root's substructure listeners. The server must offer the RECORD extension (Xvfb does).

#include "ImagePutRecorder.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDefaultSettleMs = 2000;
constexpr int kDefaultMapTimeoutS = 60;
constexpr auto kPaintTimeout = std::chrono::seconds(10);
constexpr int kPollMs = 50;
constexpr auto kExitTimeout = std::chrono::seconds(20);
constexpr auto kExitPoll = std::chrono::milliseconds(20);

struct ProcessFigures
{
    long rssKb = -1;
    long threads = -1;
};

long StatusField(const std::string& path, const char* field)
{
    std::ifstream status(path);
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0)
            return std::strtol(line.c_str() + length, nullptr, 10);
    return 0;
}

struct TreeFigures
{
    long rssKb = 0;
    long pssKb = 0;
    long processes = 0;
};

// The process and its descendants, found through the parent ids in /proc/PID/stat.
TreeFigures ReadTreeFigures(pid_t pid)
{
    std::multimap<pid_t, pid_t> children;
    if (DIR* proc = opendir("/proc")) {
        while (const dirent* entry = readdir(proc)) {
            const pid_t child = static_cast<pid_t>(std::strtol(entry->d_name, nullptr, 10));
            if (child <= 0)
                continue;
            std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
            std::string line;
            std::getline(stat, line);
            // The parent id is the second field after the command name, which may hold blanks.
            const size_t close = line.rfind(')');
            if (close == std::string::npos)
                continue;
            char state = 0;
            int parent = 0;
            if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2)
                children.emplace(parent, child);
        }
        closedir(proc);
    }
    TreeFigures figures;
    std::vector<pid_t> pending{pid};
    while (!pending.empty()) {
        const pid_t current = pending.back();
        pending.pop_back();
        const std::string folder = "/proc/" + std::to_string(current) + "/";
        figures.rssKb += StatusField(folder + "status", "VmRSS:");
        figures.pssKb += StatusField(folder + "smaps_rollup", "Pss:");
        ++figures.processes;
        const auto [first, last] = children.equal_range(current);
        for (auto child = first; child != last; ++child)
            pending.push_back(child->second);
    }
    return figures;
}

ProcessFigures ReadFigures(pid_t pid)
{
    ProcessFigures figures;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            figures.rssKb = std::strtol(line.c_str() + 6, nullptr, 10);
        else if (line.rfind("Threads:", 0) == 0)
            figures.threads = std::strtol(line.c_str() + 8, nullptr, 10);
    }
    return figures;
}

// The time the process's main thread has run, from the scheduler's statistics.
double MainThreadCpuMs(pid_t pid)
{
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
    long long runNs = -1;
    schedstat >> runNs;
    return runNs < 0 ? -1.0 : static_cast<double>(runNs) / 1e6;
}

pid_t Spawn(char** argv)
{
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[0], argv);
        std::perror(argv[0]);
        _exit(127);
    }
    return pid;
}

bool HasExited(pid_t pid)
{
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

std::string TextProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    std::string text;
    if (reply != nullptr)
        text.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                    static_cast<size_t>(xcb_get_property_value_length(reply)));
    std::free(reply);
    return text;
}

bool TitleContains(xcb_connection_t* connection, xcb_window_t window, const std::string& wanted)
{
    static const xcb_atom_t netName = Atom(connection, "_NET_WM_NAME");
    return TextProperty(connection, window, netName).find(wanted) != std::string::npos ||
           TextProperty(connection, window, XCB_ATOM_WM_NAME).find(wanted) != std::string::npos;
}

// Waits for a MapNotify of a child of the root window (whose title contains `title`, unless it is empty) and answers
// that window; 0 when the program ended or the time ran out first.
xcb_window_t WaitForFirstMap(xcb_connection_t* connection, pid_t pid, const std::string& title, int timeoutS)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(timeoutS);
    pollfd descriptor{xcb_get_file_descriptor(connection), POLLIN, 0};
    while (Clock::now() < deadline) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            xcb_window_t window = 0;
            if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY)
                window = reinterpret_cast<xcb_map_notify_event_t*>(event)->window;
            std::free(event);
            if (window != 0 && !title.empty() && !TitleContains(connection, window, title))
                window = 0;
            if (window != 0)
                return window;
        }
        if (xcb_connection_has_error(connection) != 0 || HasExited(pid))
            return 0;
        poll(&descriptor, 1, kPollMs);
    }
    return 0;
}

// Waits for the first image put into `window`; nothing when the program ended or the time ran out first.
std::optional<Clock::time_point> WaitForFirstPaint(CImagePutRecorder& recorder, xcb_window_t window, pid_t pid)
{
    const Clock::time_point deadline = Clock::now() + kPaintTimeout;
    pollfd descriptor{recorder.Descriptor(), POLLIN, 0};
    while (Clock::now() < deadline) {
        recorder.TakeRecorded();
        if (const auto painted = recorder.FirstPutInto(window))
            return painted;
        if (HasExited(pid))
            return std::nullopt;
        poll(&descriptor, 1, kPollMs);
    }
    return std::nullopt;
}

double MsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

void EndProgram(pid_t pid)
{
    kill(pid, SIGTERM);
    const Clock::time_point deadline = Clock::now() + kExitTimeout;
    while (Clock::now() < deadline) {
        if (HasExited(pid))
            return;
        std::this_thread::sleep_for(kExitPoll);
    }
    std::fprintf(stderr, "zaq-startwatch: the program did not end on SIGTERM; killing it\n");
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

} // namespace

int main(int argc, char** argv)
{
    int settleMs = kDefaultSettleMs;
    int timeoutS = kDefaultMapTimeoutS;
    std::string title;
    int first = 1;
    for (; first + 1 < argc; first += 2) {
        if (std::strcmp(argv[first], "--settle") == 0)
            settleMs = std::atoi(argv[first + 1]);
        else if (std::strcmp(argv[first], "--title") == 0)
            title = argv[first + 1];
        else if (std::strcmp(argv[first], "--timeout") == 0)
            timeoutS = std::atoi(argv[first + 1]);
        else
            break;
    }
    if (first >= argc) {
        std::fprintf(stderr,
                     "usage: zaq-startwatch [--settle MS] [--title TEXT] [--timeout S] PROGRAM [ARGUMENTS...]\n");
        return 2;
    }

    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        std::fprintf(stderr, "zaq-startwatch: cannot open the display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_request_check(connection, xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK, &mask));

    auto recorder = std::make_unique<CImagePutRecorder>();
    if (!recorder->Start())
        return 2;

    const Clock::time_point start = Clock::now();
    const pid_t pid = Spawn(argv + first);
    if (pid < 0) {
        std::perror("fork");
        return 2;
    }
    const xcb_window_t window = WaitForFirstMap(connection, pid, title, timeoutS);
    const Clock::time_point mapped = Clock::now();
    xcb_disconnect(connection);
    if (window == 0) {
        std::fprintf(stderr, "zaq-startwatch: no window was mapped\n");
        EndProgram(pid);
        return 1;
    }
    const std::optional<Clock::time_point> painted = WaitForFirstPaint(*recorder, window, pid);
    const double cpuMs = MainThreadCpuMs(pid);
    recorder.reset();
    if (!painted) {
        std::fprintf(stderr, "zaq-startwatch: the mapped window was not painted\n");
        EndProgram(pid);
        return 1;
    }

    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    const ProcessFigures figures = ReadFigures(pid);
    const TreeFigures tree = ReadTreeFigures(pid);
    EndProgram(pid);
    std::printf("map_ms=%.1f paint_ms=%.1f cpu_ms=%.1f rss_kb=%ld threads=%ld tree_rss_kb=%ld tree_pss_kb=%ld "
                "processes=%ld\n",
                MsBetween(start, mapped), MsBetween(start, *painted), cpuMs, figures.rssKb, figures.threads, tree.rssKb,
                tree.pssKb, tree.processes);
    return 0;
}
