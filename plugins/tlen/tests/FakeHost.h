/*
 * Stands in for the plug-in host in tests. The constructor fills a zaqHostTable with captureless
 * lambdas and static functions, attaches it to CPluginHost and passes itself as the settings
 * store; every entry finds the live instance through the static s_current. Service calls go
 * through CallService, which hands each one to onCall first, then records or answers the services
 * it knows, and logs any other name in calls with its answer from answers. Tests script the
 * answers through the public maps and fields before the plug-in code runs, and read the recorded
 * vectors afterwards. Only one instance can be current, because construction overwrites s_current
 * and destruction clears it.
 */
#pragma once

#include "PluginHost.h"

#include "zaq/zaqContact.h"
#include "zaq/zaqHostTable.h"
#include "zaq/zaqLog.h"
#include "zaq/zaqMessage.h"
#include "zaq/zaqNet.h"
#include "zaq/zaqProtocol.h"
#include "zaq/zaqServiceNames.h"
#include "zaq/zaqSettings.h"
#include "zaq/zaqTimer.h"
#include "zaq/zaqTlen.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

// A host table whose services the test scripts: it records what the plug-in code sends ("NetLib/Send"), the
// protocol events it raises, its log lines, its timers, and answers the settings services from a map. One at a time.
class FakeHost
{
public:
    // One record per call of "ZAQ/CallProtolHooks", filled by CallService and RecordDetails.
    // Fields that do not apply to the event's type keep their defaults, so hidden stays -1 when no
    // avatar record came.
    struct Event
    {
        int32_t type = 0;
        int32_t phase = 0;
        QByteArray packet; // the raw packet of events 1 and 2
        int32_t packetFlags = 0;
        int32_t status = 0;  // of events 3 and 4
        QString contactId;   // the event's contact, else the message's
        QString text;        // a message's text or a presence's description
        QString subject;     // a message's
        QString resource;    // a message's or a presence's
        uint32_t flags = 0;  // a message's
        int64_t time = 0;    // a message's or a presence's
        int32_t hidden = -1; // a presence's avatar-hash record
        QString md5;         // ditto; "(null)" for none
        zaqLParam data = 0;  // as given
    };
    // One "ZAQ/Log" entry, with its tag, text and level copied as logged.
    struct LogLine
    {
        QString tag;
        QString text;
        int level;
    };

    FakeHost()
    {
        // Set first because every table entry is a captureless lambda or a static function, and so
        // can be a plain function pointer. Each entry finds this host through s_current, since it
        // cannot capture it.
        s_current = this;
        m_table.callService = &CallService;
        m_table.serviceExists = [](const char16_t* name) -> int32_t {
            return s_current->services.count(Text(name)) != 0 ? 1 : 0;
        };
        // Handles are 1-based positions in serviceHandles, so the first service gets 1 and the
        // second 2. Creating a name again overwrites its procedure in services but still hands out
        // a new handle.
        m_table.createService = [](const char16_t* name, zaqServiceProc handler) -> zaqServiceHandle {
            s_current->services[Text(name)] = handler;
            s_current->serviceHandles.push_back(Text(name));
            return s_current->serviceHandles.size();
        };
        // Maps the handle back to its name (handle 1 reads serviceHandles[0]) and erases that
        // name. It answers 0 if the name was already gone, and at() throws for a handle past the
        // end.
        m_table.destroyService = [](zaqServiceHandle handle) -> int32_t {
            return s_current->services.erase(s_current->serviceHandles.at(handle - 1)) != 0 ? 1 : 0;
        };
        // Hooks stay in registration order and are never removed, so the 1-based handle stays
        // valid. unhookEvent can then null a procedure in place without moving later handles.
        m_table.hookEvent = [](const char16_t* name, zaqHookProc hook) -> zaqHookHandle {
            s_current->hooks.emplace_back(Text(name), hook);
            return static_cast<zaqHookHandle>(s_current->hooks.size());
        };
        m_table.createEvent = [](const char16_t* name) -> zaqEventHandle {
            s_current->eventNames.push_back(Text(name));
            return static_cast<zaqEventHandle>(s_current->eventNames.size());
        };
        // Only records the handle while eventNames keeps the name, so tests can compare how many
        // events were made and how many were destroyed.
        m_table.destroyEvent = [](zaqEventHandle handle) -> int32_t {
            s_current->destroyedEvents.push_back(handle);
            return 1;
        };
        // Looks up the name by the 1-based handle. Only "ZAQ/OnSoundEvent" is recorded: wParam is
        // read as a zaqSoundEvent, and its contact must not be null. lParam is ignored and the
        // answer is 0.
        m_table.notifyEvent = [](zaqEventHandle handle, zaqWParam wParam, zaqLParam) -> zaqResult {
            const QString name = s_current->eventNames.at(static_cast<size_t>(handle - 1));
            if (name == QStringLiteral("ZAQ/OnSoundEvent")) {
                const auto* sound = reinterpret_cast<const zaqSoundEvent*>(wParam);
                s_current->sounds.emplace_back(sound->kind, Text(sound->contact->contactId));
            }
            return 0;
        };
        // Answers 1 the first time a hook is unhooked. Any later call for the same handle answers
        // 0, because the slot's procedure is already null.
        m_table.unhookEvent = [](zaqHookHandle handle) -> int32_t {
            auto& hook = s_current->hooks.at(static_cast<size_t>(handle - 1));
            const bool hooked = hook.second != nullptr;
            hook.second = nullptr;
            return hooked ? 1 : 0;
        };
        // The table is handed over only after all its entries are set.
        CPluginHost::Attach(&m_table);
        CPluginHost::SetSettingsStore(reinterpret_cast<zaqSettingsStore>(this));
    }
    // Detaches the table and clears s_current; the next FakeHost becomes current when it is
    // constructed.
    ~FakeHost()
    {
        CPluginHost::Detach();
        s_current = nullptr;
    }

    const zaqHostTable* Table() const { return &m_table; }

    // Answers of the hooks to protocol events (type, phase) -> answer.
    std::map<std::pair<int32_t, int32_t>, zaqResult> vetoes;
    // Answer "ZAQ/Settings/Get" and take "ZAQ/Settings/Set", keyed by the setting's key. Int
    // settings live in ints and every other type in strings.
    QMap<QString, QString> strings;
    QMap<QString, int32_t> ints;
    std::vector<QByteArray> sent; // what went to "NetLib/Send", as it went on the wire
    std::vector<Event> events;
    std::vector<QString> eventNames; // made with createEvent, by handle - 1
    std::vector<zaqEventHandle> destroyedEvents;
    std::vector<std::pair<int32_t, QString>> sounds; // "ZAQ/OnSoundEvent": kind, contact
    std::vector<LogLine> log;
    QStringList timers; // created: "id interval"
    QStringList destroyedTimers;
    QStringList calls;                          // every other service called
    std::map<QString, zaqServiceProc> services; // the plug-in's services that exist
    std::vector<QString> serviceHandles;
    std::vector<std::pair<QString, zaqHookProc>> hooks; // unhooked ones have a null procedure
    int32_t netId = 7;                                  // what "ZAQ/ProtocolAdd" gives
    zaqResult procAddress = 0;                          // what "ZAQ/GetProcAddr" gives
    // Counts "NetLib/Close" calls; the count is raised before onClose runs.
    int closes = 0;
    // Sees every service call first, with its raw arguments, before CallService handles it. Tests
    // use it to read the arguments of services the host otherwise only names in calls.
    std::function<void(const QString& service, zaqWParam, zaqLParam)> onCall;
    std::map<QString, zaqResult> answers; // what other services answer (0 unless given)
    // What the connection service does on "NetLib/Close": it reports the close at once.
    std::function<void()> onClose;

    // Returns the texts of the log lines in logged order. An empty tag, the default, takes every
    // line.
    QStringList LogTexts(const QString& tag = QString()) const
    {
        QStringList texts;
        for (const LogLine& line : log)
            if (tag.isEmpty() || line.tag == tag)
                texts << line.text;
        return texts;
    }
    // Copies the events of one type in the order they were raised, both phases included.
    std::vector<Event> EventsOfType(int32_t type) const
    {
        std::vector<Event> found;
        for (const Event& event : events)
            if (event.type == type)
                found.push_back(event);
        return found;
    }

private:
    // A null pointer gives a null QString, which compares equal to an empty one. Otherwise the
    // text is read up to its terminating zero.
    static QString Text(const char16_t* text) { return text != nullptr ? QString::fromUtf16(text) : QString(); }

    // Dispatches by service name: onCall runs first for every name, then the first matching branch
    // answers. Matched services are kept out of calls, except "ZAQ/ProtocolAdd", which writes
    // netId into the zaqProtocol and then falls through to the generic end.
    static zaqResult CallService(const char16_t* name, zaqWParam wParam, zaqLParam lParam)
    {
        FakeHost& host = *s_current;
        const QString service = Text(name);
        if (host.onCall)
            host.onCall(service, wParam, lParam);
        if (service == QStringLiteral("NetLib/Send")) {
            const auto* send = reinterpret_cast<const zaqNetSend*>(wParam);
            // Copies the bytes at once. The length is given, so zero bytes inside a packet are
            // kept.
            host.sent.emplace_back(static_cast<const char*>(send->data), send->length);
            return 0;
        }
        if (service == QStringLiteral("NetLib/Close")) {
            ++host.closes;
            // onClose runs inside the Close call, so whatever it reports reaches the plug-in
            // before Close returns.
            if (host.onClose)
                host.onClose();
            return 0;
        }
        if (service == QStringLiteral("ZAQ/CallProtolHooks")) {
            // wParam is the event and lParam its payload. The payload's type depends on the event
            // type: a raw packet for data events, and a presence or a message for the types
            // RecordDetails reads.
            const auto* event = reinterpret_cast<const zaqProtocolEvent*>(wParam);
            Event recorded;
            recorded.type = event->type;
            recorded.phase = event->phase;
            if (event->type == zaqEventDataReceived || event->type == zaqEventDataSent) {
                const auto* packet = reinterpret_cast<const zaqRawPacket*>(lParam);
                recorded.packet = QByteArray(packet->data, packet->length);
                recorded.packetFlags = packet->flags;
            }
            RecordDetails(recorded, *event, lParam);
            host.events.push_back(recorded);
            // Returns the answer set in vetoes for this exact (type, phase) pair. Pairs not in the
            // map answer 0.
            const auto veto = host.vetoes.find({event->type, event->phase});
            return veto != host.vetoes.end() ? veto->second : 0;
        }
        if (service == QStringLiteral("ZAQ/Log")) {
            const auto* entry = reinterpret_cast<const zaqLogEntry*>(wParam);
            host.log.push_back({Text(entry->tag), Text(entry->text), entry->level});
            return 0;
        }
        if (service == QStringLiteral("ZAQ/Timer/Create")) {
            const auto* timer = reinterpret_cast<const zaqTimerInfo*>(wParam);
            // Recorded as "id interval"; for example, a timer "T" of 500 gives "T 500". The call
            // answers 1.
            host.timers << Text(timer->id) + u' ' + QString::number(timer->interval);
            return 1;
        }
        if (service == QStringLiteral("ZAQ/Timer/Destroy")) {
            // Here wParam is itself the timer's id string, not a struct.
            host.destroyedTimers << Text(reinterpret_cast<const char16_t*>(wParam));
            return 1;
        }
        if (service == QStringLiteral("ZAQ/Settings/Get"))
            return GetSetting(host, reinterpret_cast<zaqSettingValue*>(wParam));
        if (service == QStringLiteral("ZAQ/Settings/Set"))
            return SetSetting(host, reinterpret_cast<const zaqSettingValue*>(wParam));
        // There is no return here: after netId is written, the call is also listed in calls and
        // answered from answers.
        if (service == QStringLiteral("ZAQ/ProtocolAdd"))
            reinterpret_cast<zaqProtocol*>(wParam)->netId = host.netId;
        if (service == QStringLiteral("ZAQ/GetProcAddr"))
            return host.procAddress;
        host.calls << service;
        const auto answer = host.answers.find(service);
        return answer != host.answers.end() ? answer->second : 0;
    }

    // Fills the fields that depend on the event type. contactId comes from the event's contact
    // first; a message's own contact fills it only when it is still empty. A zero lParam skips
    // both the presence part and the message part.
    static void RecordDetails(Event& recorded, const zaqProtocolEvent& event, zaqLParam lParam)
    {
        recorded.data = lParam;
        if (event.contact != nullptr)
            recorded.contactId = Text(event.contact->contactId);
        if ((event.type == zaqEventOwnStatus || event.type == zaqEventContactStatus) && lParam != 0) {
            const auto* presence = reinterpret_cast<const zaqPresence*>(lParam);
            recorded.status = presence->status;
            recorded.text = Text(presence->description);
            recorded.time = presence->time;
            if (presence->resource != nullptr)
                recorded.resource = Text(presence->resource->name);
            // A null extra leaves hidden at -1 and md5 empty. A record whose md5 is null gives
            // "(null)", so tests can tell a missing record from a missing hash.
            if (const auto* avatar = static_cast<const zaqTlenAvatarHash*>(presence->extra)) {
                recorded.hidden = avatar->hidden;
                recorded.md5 = avatar->md5 != nullptr ? Text(avatar->md5) : QStringLiteral("(null)");
            }
        }
        if ((event.type == zaqEventMessageIn || event.type == zaqEventMessageOut) && lParam != 0) {
            const auto* message = reinterpret_cast<const zaqMessage*>(lParam);
            if (recorded.contactId.isEmpty())
                recorded.contactId = Text(message->contact.contactId);
            recorded.text = Text(message->text);
            recorded.subject = Text(message->subject);
            recorded.flags = message->flags;
            recorded.time = message->time;
            if (message->contact.resource != nullptr)
                recorded.resource = Text(message->contact.resource->name);
        }
    }

    // Answers 0 for a missing key and 1 once the value is written. It answers -1, and sets
    // capacity to the bytes needed, when the caller's buffer is too small, so the caller can grow
    // the buffer and ask again. For "abc" the need is (3 + 1) * 2 = 8 bytes: UTF-16 units plus the
    // terminator.
    static zaqResult GetSetting(FakeHost& host, zaqSettingValue* record)
    {
        const QString key = Text(record->key);
        if (record->type == zaqSettingInt) {
            if (!host.ints.contains(key))
                return 0;
            record->value.intValue = host.ints.value(key);
            return 1;
        }
        if (!host.strings.contains(key))
            return 0;
        const QString value = host.strings.value(key);
        const qsizetype bytes = (value.size() + 1) * 2;
        if (record->capacity < bytes) {
            record->capacity = static_cast<int32_t>(bytes);
            return -1;
        }
        // Copies size + 1 units, so the terminating zero from utf16() goes along.
        std::copy_n(value.utf16(), value.size() + 1, record->value.buffer);
        return 1;
    }

    // Overwrites any earlier value under the key and answers 1 for either type.
    static zaqResult SetSetting(FakeHost& host, const zaqSettingValue* record)
    {
        const QString key = Text(record->key);
        if (record->type == zaqSettingInt)
            host.ints[key] = record->value.intValue;
        else
            host.strings[key] = Text(record->value.text);
        return 1;
    }

    // Zero-initialised, so entries the constructor does not set are null.
    zaqHostTable m_table{};
    // The instance every table entry reaches. Being inline, it is defined by the header alone.
    static inline FakeHost* s_current = nullptr;
};
