#pragma once

#include "FunctionManager.h"

#include "zaq/zaqNet.h"
#include "WaitFor.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>
#include <string>
#include <vector>

// What the tests of the connection service share: the event function they give their connections, which records
// every event (with a copy of its data) and then runs the test's reaction, and waits that keep the event loop turning.

struct SeenEvent
{
    uint32_t code;
    intptr_t argument;
    void* socket;
    intptr_t systemSocket;
    std::u16string id;
    uintptr_t userData;
    zaqNetLayerNotice notice{};
    QByteArray data;
    bool zeroAfterData = false;
    bool onUserInterfaceThread = false;
};

inline std::vector<SeenEvent> g_events;
inline std::function<void(const zaqNetEvent&)> g_reaction;

inline void RecordEvent(const zaqNetEvent* event, intptr_t argument)
{
    SeenEvent seen{event->code, argument, event->socket, event->systemSocket, event->id, event->userData, {}, {}};
    if (event->code == zaqNetLayerNoticeEvent)
        seen.notice = *reinterpret_cast<const zaqNetLayerNotice*>(argument);
    if (event->code == zaqNetDataReceived) {
        const auto* data = reinterpret_cast<const zaqNetData*>(argument);
        seen.data = QByteArray(reinterpret_cast<const char*>(data->data), data->length);
        seen.zeroAfterData = data->data[data->length] == 0;
    }
    seen.onUserInterfaceThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    g_events.push_back(seen);
    if (g_reaction)
        g_reaction(*event);
}

inline std::vector<uint32_t> Codes()
{
    std::vector<uint32_t> codes;
    for (const SeenEvent& event : g_events)
        codes.push_back(event.code);
    return codes;
}

// Sends `bytes` on the connection `id` to a peer that echoes them and answers what came back (waiting until as many
// bytes came back or the wait ran out).
inline QByteArray Echo(const char16_t* id, const QByteArray& bytes)
{
    const size_t before = g_events.size();
    zaqNetSend send{sizeof(zaqNetSend), bytes.constData(), static_cast<int32_t>(bytes.size()), id};
    g_pFunctionManager->CallService(ZAQ_SERVICE_NETLIB_SEND, reinterpret_cast<zaqWParam>(&send), 0);
    QByteArray got;
    WaitFor([&] {
        got.clear();
        for (size_t index = before; index < g_events.size(); ++index)
            got += g_events[index].data;
        return got.size() >= bytes.size();
    });
    return got;
}
