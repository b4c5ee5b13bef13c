#include "LogService.h"

#include "FunctionManager.h"
#include "LogSink.h"
#include "zaq/zaqLog.h"
#include "zaq/zaqServiceNames.h"

namespace {

QString FromPluginText(const char16_t* text)
{
    return text != nullptr ? QString::fromUtf16(text) : QString();
}

} // namespace

zaqResult LogService(zaqWParam wParam, zaqLParam, void*)
{
    const auto* entry = reinterpret_cast<const zaqLogEntry*>(wParam);
    if (entry == nullptr || !CLogSink::HasView())
        return 1;
    CLogSink::WriteLog(FromPluginText(entry->tag), FromPluginText(entry->text), entry->level);
    return 0;
}

void RegisterLogService()
{
    g_pFunctionManager->AddService(ZAQ_SERVICE_LOG, LogService);
}
