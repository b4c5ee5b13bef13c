#pragma once

#include "dump/CrashRecord.h"

// The reporter's end of the crashed process's socket (its descriptor 3): the record comes in over it, and one byte
// back (or closing it) lets the crashed process end.
class CCrashChannel
{
public:
    explicit CCrashChannel(int descriptor) : m_descriptor(descriptor) {}
    ~CCrashChannel() { Release(); }

    CCrashChannel(const CCrashChannel&) = delete;
    CCrashChannel& operator=(const CCrashChannel&) = delete;

    // Reads the record. False unless a whole record arrived from the process it names, run by the same user.
    bool Receive(CrashRecord& record);

    // Lets the crashed process end; only the first call does something.
    void Release();

private:
    int m_descriptor;
};
