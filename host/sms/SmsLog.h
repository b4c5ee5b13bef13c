#pragma once

#include "zaq/zaqSms.h"

#include <QString>

#include <functional>

// The log a transport's send procedure writes progress lines to: the record it gets in its job, forwarding each line
// to a function that hands it on without waiting.
struct CSmsLog : zaqSmsLog
{
    using Sink = std::function<void(const QString& text, bool append)>;

    explicit CSmsLog(Sink sink);

    Sink sink;
};
