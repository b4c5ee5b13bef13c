/*
 * Wraps the host's log service: each call builds a zaqLogEntry on the stack and passes its address
 * as wParam, and warnings go out untagged at level -2.
 */
#include "PluginLog.h"

#include "PluginHost.h"

#include "zaq/zaqLog.h"
#include "zaq/zaqServiceNames.h"

namespace {

constexpr int32_t kUserErrorLevel = -2;

zaqResult CallLog(const char16_t* tag, const QString& text, int level)
{
    zaqLogEntry entry{};
    entry.size = sizeof(zaqLogEntry);
    entry.level = level;
    entry.tag = tag;
    // The entry points into the buffer of `text` itself, which has to live only for the call.
    entry.text = reinterpret_cast<const char16_t*>(text.utf16());
    return CPluginHost::CallService(ZAQ_SERVICE_LOG, reinterpret_cast<zaqWParam>(&entry));
}

} // namespace

zaqResult PluginLog(const char16_t* tag, const QString& text, int level)
{
    return CallLog(tag, text, level);
}

zaqResult ShowWarning(const QString& text)
{
    return CallLog(nullptr, text, kUserErrorLevel);
}
