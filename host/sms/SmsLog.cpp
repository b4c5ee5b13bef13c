#include "SmsLog.h"

namespace {

void AddLine(zaqSmsLog* log, const char16_t* text, int32_t append)
{
    if (log == nullptr)
        return;
    static_cast<CSmsLog*>(log)->sink(text != nullptr ? QString::fromUtf16(text) : QString(), append != 0);
}

} // namespace

CSmsLog::CSmsLog(Sink lineSink) : zaqSmsLog{sizeof(zaqSmsLog), AddLine}, sink(std::move(lineSink)) {}
