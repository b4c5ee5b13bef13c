#pragma once

#include <QString>

#include <memory>

#include <sys/types.h>

// The id of the calling process.
pid_t GetCurrentProcessId();

// Another process, opened by its id. The object stays bound to the process that had the id when it was opened: when
// that process ends and the id is given to a new one, the object answers for the ended process (no path, no owner)
// and ends nothing.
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

    // Ends the process at once (it cannot catch this); false when it could not be ended.
    bool Terminate();

private:
    CProcess(pid_t id, int directory);

    pid_t m_id;
    int m_directory;
};

// The user the calling process runs as.
uid_t GetCurrentUserId();
