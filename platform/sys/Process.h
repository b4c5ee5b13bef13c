#pragma once

#include <QString>

#include <memory>

#include <sys/types.h>

// The id of the calling process.
pid_t GetCurrentProcessId();

// Another process, opened by its id. The object stays bound to the process that had the id when it was opened: when
// that process ends and the id is given to a new one, the object answers for the ended process (no path, no owner)
// and signals nothing.
class CProcess
{
public:
    // Null when no process has that id or its entry cannot be opened.
    static std::unique_ptr<CProcess> Open(pid_t id);
    ~CProcess();

    CProcess(const CProcess&) = delete;
    CProcess& operator=(const CProcess&) = delete;

    pid_t Id() const { return m_id; }

    // The program file the process runs, or an empty string when it cannot be read (a process of another user, or
    // one that has ended).
    QString ExecutablePath() const;

    // The user the process runs as, or -1 when it cannot be read.
    uid_t Owner() const;

    // Asks the process to end (SIGTERM), which it may take its time over or refuse; false when it could not be asked.
    bool AskToEnd();
    // Ends the process at once (it cannot catch this); false when it could not be ended.
    bool Terminate();
    // Waits at most `timeoutMs` for the process to end; true once it has.
    bool WaitForEnd(int timeoutMs) const;

private:
    CProcess(pid_t id, int directory, int handle);

    pid_t m_id;
    int m_directory; // its /proc entry, for reading
    int m_handle;    // a pidfd, for signalling and waiting
};

// The user the calling process runs as.
uid_t GetCurrentUserId();
