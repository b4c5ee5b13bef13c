#pragma once

#include "ArchiveRows.h"

// Where the listings put their rows, in the order of the listing: the archive windows fill their lists from it, the
// tests and the benchmark collect them. Called on the thread that asked for the listing, under the archive lock.
class IArchiveListSink
{
public:
    virtual ~IArchiveListSink() = default;
    virtual void AddChat(const ArchiveChatRow& /*row*/) {}
    virtual void AddMessage(const ArchiveMessageRow& /*row*/) {}
    virtual void AddSms(const ArchiveSmsRow& /*row*/) {}
};
