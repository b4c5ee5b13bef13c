/*
 * Passes log records from plug-ins to CLogSink as the "ZAQ/Log" service, converting the record's
 * UTF-16 tag and text to QString.
 */
#include "LogService.h"

#include "FunctionManager.h"
#include "LogSink.h"
#include "zaq/zaqLog.h"
#include "zaq/zaqServiceNames.h"
#include "mortar/TextConvert.h"

namespace {

} // namespace

zaqResult LogService(zaqWParam wParam, zaqLParam, void*)
{
    const auto* entry = reinterpret_cast<const zaqLogEntry*>(wParam);
    // Nothing is written for a null record or while no view is attached; both cases answer 1.
    if (entry == nullptr || !CLogSink::HasView())
        return 1;
    CLogSink::WriteLog(FromUtf16(entry->tag), FromUtf16(entry->text), entry->level);
    return 0;
}

void RegisterLogService()
{
    g_pFunctionManager->AddService(ZAQ_SERVICE_LOG, LogService);
}
