#pragma once

#include <QString>

// What the crash dump job shows while it works; called on the job's thread.
class ICrashDumpView
{
public:
    virtual ~ICrashDumpView() = default;

    virtual void SetStatus(const QString& text) = 0;
    virtual void SetProgressRange(int minimum, int maximum) = 0;
    virtual void SetProgress(int position) = 0;
    // Asks the user whether the report may be sent, and waits for the answer.
    virtual bool AskConsent() = 0;
    // The work has ended: the user may close the window.
    virtual void Finished() = 0;
};
