#pragma once

#include "zaq/zaqSms.h"

#include <cstdint>

// The transport's send procedure: connects to the phone the job's GsmLinkConfig names, sends every part of the text to
// every pending recipient, waits for delivery reports when asked, writes its progress to the job's log and clears the
// pending flag of each recipient that got every part. Answers 0 when every recipient handled was sent, 1 to be called
// again (the link or the phone failed, or a recipient is still pending), 2 for an unusable job. Runs on the host's SMS
// sending thread.
int32_t SendSms(zaqSmsJob* job, void* reserved, int32_t count);

// The job's log: append 0 adds a line, 1 extends the last one.
void LogProgress(zaqSmsLog* log, const char16_t* text, int32_t append);

// The pauses of a send (not the phone's silence time-outs) are divided by this, for the tests; 1 unless set.
void SetSendPauseDivisor(int divisor);

// While stopped, a send under way ends at its next look at the link (the link closed, one log line) and goes through
// its remaining steps at once, failing them, and a new send fails at its first exchange: the plug-in's stop sets it, so
// that the host, which waits for the sends before the module goes, does not wait for the phone. Any thread.
void SetSendsStopped(bool stopped);
