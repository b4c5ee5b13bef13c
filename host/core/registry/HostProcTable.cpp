/*
 * Lends plug-ins the host's string and string-list operations, reached by selector through the
 * "ZAQ/GetProcAddr" service. Host strings and lists are opaque pointers to a QString and a
 * QStringList; each operation casts the pointer back and converts the plug-in's UTF-16 text with
 * FromUtf16. GetHostProc maps a selector either to one operation or to a table of list operations
 * that StaticStringListOps builds once. RegisterHostProcTable calls through g_pFunctionManager
 * without a check, so that manager must exist before it runs.
 */
#include "HostProcTable.h"

#include "FunctionManager.h"
#include "zaq/zaqServiceNames.h"
#include "mortar/TextConvert.h"

namespace {

void doNothing() {}

zaqStringListOps* StaticStringListOps()
{
    // Built on the first call, with the language's once-only static initialisation. Every later
    // call returns the same address, so a plug-in may keep the pointer.
    static zaqStringListOps s_ops = [] {
        zaqStringListOps ops{};
        initStringListOps(&ops);
        return ops;
    }();
    return &s_ops;
}

zaqResult GetProcAddrService(zaqWParam selector, zaqLParam, void*)
{
    // The selector arrives as wParam, and the operation's address goes back as the result; an
    // unknown selector gives 0. lParam and the owner are not used.
    return reinterpret_cast<zaqResult>(GetHostProc(selector));
}

} // namespace

zaqHostString appendLine(zaqHostString string, const char16_t* text)
{
    auto* target = static_cast<QString*>(string);
    target->append(FromUtf16(text));
    // Each appended line ends in CR LF. The same handle is returned, so a plug-in can chain calls.
    target->append(QStringLiteral("\r\n"));
    return string;
}

void stringListAdd(zaqHostStringList list, const char16_t* text)
{
    static_cast<QStringList*>(list)->append(FromUtf16(text));
}

void stringListClear(zaqHostStringList list)
{
    static_cast<QStringList*>(list)->clear();
}

uintptr_t stringListCount(zaqHostStringList list)
{
    return static_cast<uintptr_t>(static_cast<QStringList*>(list)->size());
}

const char16_t* stringListGet(zaqHostStringList list, int32_t index)
{
    const auto* strings = static_cast<QStringList*>(list);
    // The index is signed, so both negative and past-the-end indexes give null. For a list of 3,
    // index 2 is the last entry and index 3 is null.
    if (index < 0 || index >= strings->size())
        return nullptr;
    // Points into the list's own copy of the string, so it lasts only as long as that element;
    // clearing the list ends it.
    return reinterpret_cast<const char16_t*>(strings->at(index).utf16());
}

void initStringListOps(zaqStringListOps* ops)
{
    // Records the byte size of the struct as the host built it, ahead of the function slots.
    ops->size = sizeof(zaqStringListOps);
    ops->stringListAdd = stringListAdd;
    // The reserved slot gets the no-op, so no slot in the table is left null.
    ops->reserved = doNothing;
    ops->stringListClear = stringListClear;
    ops->stringListCount = stringListCount;
    ops->stringListGet = stringListGet;
}

void* GetHostProc(zaqWParam selector)
{
    switch (selector) {
    case zaqProcAppendLine:
        return reinterpret_cast<void*>(appendLine);
    case zaqProcStringListAdd:
        return reinterpret_cast<void*>(stringListAdd);
    case zaqProcReserved:
        return reinterpret_cast<void*>(doNothing);
    case zaqProcStringListClear:
        return reinterpret_cast<void*>(stringListClear);
    case zaqProcStringListGet:
        return reinterpret_cast<void*>(stringListGet);
    case zaqProcStringListCount:
        return reinterpret_cast<void*>(stringListCount);
    // This selector answers with the address of the shared operations table, not with a function.
    case zaqProcStringListOps:
        return StaticStringListOps();
    default:
        return nullptr;
    }
}

void RegisterHostProcTable()
{
    g_pFunctionManager->AddService(ZAQ_SERVICE_GET_PROC_ADDR, GetProcAddrService);
}
