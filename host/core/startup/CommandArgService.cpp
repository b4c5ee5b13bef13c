/*
 * Answers the test command-argument service by looking a switch up in the program's parsed command
 * line. Registration stores the command line as the service's owner, and each call casts wParam to
 * the query and the owner back to the command line, so that command line must outlive the
 * registration.
 */
#include "CommandArgService.h"

#include "CommandLine.h"
#include "FunctionManager.h"
#include "zaq/zaqCommandLine.h"
#include "zaq/zaqServiceNames.h"

#include <QString>

#include <algorithm>
#include <cstring>

zaqResult TestCommandArgService(zaqWParam wParam, zaqLParam, void* owner)
{
    const auto* query = reinterpret_cast<const zaqCommandArgQuery*>(wParam);
    const auto* commandLine = static_cast<const CCommandLine*>(owner);
    if (query == nullptr || query->name == nullptr || commandLine == nullptr)
        return 0;
    QString value;
    if (commandLine->GetSwitch(QString::fromUtf16(query->name), &value) == 0)
        return 0;
    // The whole buffer is zeroed and at most capacity - 1 units are copied, so the result always
    // ends in a zero: with capacity 4 the value "abcdef" becomes "abc" and a terminator. A zero
    // capacity or null buffer only reports presence.
    if (query->buffer != nullptr && query->capacity > 0) {
        const qsizetype copied = std::min<qsizetype>(value.size(), query->capacity - 1);
        std::memset(query->buffer, 0, static_cast<size_t>(query->capacity) * sizeof(char16_t));
        std::memcpy(query->buffer, value.utf16(), static_cast<size_t>(copied) * sizeof(char16_t));
    }
    return 1;
}

void RegisterTestCommandArgService(const CCommandLine& commandLine)
{
    // The owner slot takes a plain pointer, so constness is cast away; the service only reads
    // through it.
    g_pFunctionManager->AddServiceWithOwner(ZAQ_SERVICE_TEST_COMMAND_ARG, TestCommandArgService,
                                            const_cast<CCommandLine*>(&commandLine));
}
