/*
 * Bridges the zaqSmsLog record to a std::function: the record's callback casts the record back to
 * CSmsLog and forwards each line.
 */
#include "SmsLog.h"
#include "mortar/TextConvert.h"

namespace {

void AddLine(zaqSmsLog* log, const char16_t* text, int32_t append)
{
    if (log == nullptr)
        return;
    static_cast<CSmsLog*>(log)->sink(FromUtf16(text), append != 0);
}

} // namespace

CSmsLog::CSmsLog(Sink lineSink) : zaqSmsLog{sizeof(zaqSmsLog), AddLine}, sink(std::move(lineSink)) {}
