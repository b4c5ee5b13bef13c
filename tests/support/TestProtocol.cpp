// zaq_test_protocol.plug: a protocol plug-in for the tests of the protocol registry, the contact list, the chats and
// the start-up. It talks to the host only through the plug-in interface, as a real protocol does.
//
// Its script (the file that ZAQ_TEST_PROTOCOL_SCRIPT names, read in pluginLoad) holds one command a line; the
// service "TestProtocol/Run" runs one more command line (wParam: the UTF-16 line) at any time:
//   account CLASS NAME UUID FLAGS   registers an account ("-" for no UUID); pluginLoad registers the script's accounts
//   keep                            pluginUnload leaves the accounts registered (a plug-in that forgets them)
//   refuse 1|0                      "PFMessageSend" refuses every message (answers 1) or sends again (answers 0)
//   own INDEX STATUS [DESCRIPTION]  account INDEX (0 first) reports its own status: phase 1, then phase 2 unless vetoed
//   login INDEX | disconnect INDEX  reports a log-in (type 8) or a disconnection (type 9)
//   event INDEX TYPE PHASE          reports a protocol event without data
//   info INDEX ACCOUNT SERVER       reports the account's name and server ("ZAQ/PFSetInfo")
//   contacts INDEX N M              adds N contacts in M groups to the contact list ("ZAQ/CTL/AddContact")
//   presence INDEX CONTACT STATUS   reports a contact's presence ("ZAQ/CTL/SetContactState")
//   chat INDEX CONTACT TEXT         a chat line from the contact arrives (protocol event 5, phase 1, then 2 unless
//   vetoed) message INDEX CONTACT TEXT      a single message from the contact arrives, the same way typing INDEX
//   CONTACT 1|0        the contact starts or stops typing ("ZAQ/PFTNSet")
// Script and command lines are UTF-8, so Polish letters reach the host as they are.
// Every account offers "PFStatusSet", which answers with the own-status events a protocol sends, and the other
// protocol functions; "PFMessageSend" journals the recipient, the flags, the automatic-message marker
// and the text, and raises the outgoing-message event (6) before and, when sent, after; "PFInitChat" opens the
// contact's conversation as a protocol does, with a quiet line "Rozmowa rozpoczęta". Every call it receives, callbacks
// included, is appended in UTF-8 to the journal file that ZAQ_TEST_PROTOCOL_JOURNAL names, one line of words each
// ("PFStatusSet TLEN 1 4 0x1 opis").
#include "TestPluginInfo.h"
#include "zaq/zaqPlugin.h"
#include "zaq/zaqChatWindow.h"
#include "zaq/zaqContactList.h"
#include "zaq/zaqMessage.h"
#include "zaq/zaqProtocol.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <array>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

const zaqHostTable* g_host = nullptr;
bool g_keepAccounts = false;
bool g_refuseMessages = false;

// The scripts and the "TestProtocol/Run" lines are UTF-8; a byte that starts no sequence stands for itself.
std::u16string Wide(const std::string& text)
{
    std::u16string wide;
    for (size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (length == 1 || at + length > text.size()) {
            wide += static_cast<char16_t>(lead);
            ++at;
            continue;
        }
        char32_t code = lead & (0x7F >> length);
        for (size_t next = 1; next < length; ++next)
            code = (code << 6) | (static_cast<unsigned char>(text[at + next]) & 0x3F);
        if (code >= 0x10000) {
            code -= 0x10000;
            wide += static_cast<char16_t>(0xD800 + (code >> 10));
            wide += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            wide += static_cast<char16_t>(code);
        }
        at += length;
    }
    return wide;
}

// UTF-8 of a host text, for the journal and the commands.
std::string Narrow(const char16_t* text)
{
    std::string narrow;
    for (; text != nullptr && *text != 0; ++text) {
        char32_t code = *text;
        if (code >= 0xD800 && code < 0xDC00 && text[1] >= 0xDC00 && text[1] < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[1] - 0xDC00);
            ++text;
        }
        if (code < 0x80) {
            narrow += static_cast<char>(code);
        } else if (code < 0x800) {
            narrow += static_cast<char>(0xC0 | (code >> 6));
            narrow += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            narrow += static_cast<char>(0xE0 | (code >> 12));
            narrow += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            narrow += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            narrow += static_cast<char>(0xF0 | (code >> 18));
            narrow += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            narrow += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            narrow += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return narrow;
}

void Journal(const std::string& line)
{
    const char* path = std::getenv("ZAQ_TEST_PROTOCOL_JOURNAL");
    if (path == nullptr)
        return;
    if (std::FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}

struct Account
{
    std::u16string netClass;
    std::u16string name;
    std::u16string uuid;
    zaqProtocol record{};
    int32_t status = 7;
    std::vector<zaqServiceHandle> services;
    std::vector<std::u16string> contactIds;

    std::string Id() const { return Narrow(netClass.c_str()) + " " + std::to_string(record.netId); }
};

std::vector<std::unique_ptr<Account>> g_accounts;
zaqServiceHandle g_runService = 0;

Account* AccountAt(size_t index)
{
    return index < g_accounts.size() ? g_accounts[index].get() : nullptr;
}

zaqResult CallHost(const char16_t* service, zaqWParam wParam, zaqLParam lParam)
{
    return g_host != nullptr ? g_host->callService(service, wParam, lParam) : 0;
}

zaqResult ReportEvent(Account& account, int32_t type, int32_t phase, zaqLParam data, zaqContactId* contact = nullptr)
{
    zaqProtocolEvent event{
        sizeof(zaqProtocolEvent), account.netClass.c_str(), account.record.netId, type, phase, contact};
    return CallHost(ZAQ_SERVICE_CALL_PROTOCOL_HOOKS, reinterpret_cast<zaqWParam>(&event), data);
}

// As a protocol does: the change is announced (phase 1), made unless a hook vetoes it, then reported (phase 2).
void ReportOwnStatus(Account& account, int32_t status, const std::u16string& description)
{
    zaqPresence presence{};
    presence.size = sizeof(zaqPresence);
    presence.status = status;
    presence.description = description.c_str();
    presence.time = static_cast<int64_t>(std::time(nullptr));
    const auto data = reinterpret_cast<zaqLParam>(&presence);
    const zaqResult veto = ReportEvent(account, zaqEventOwnStatus, zaqPhaseBefore, data);
    Journal("own " + account.Id() + " " + std::to_string(status) + " veto " + std::to_string(veto));
    if (veto != 0)
        return;
    account.status = status;
    ReportEvent(account, zaqEventOwnStatus, zaqPhaseAfter, data);
}

zaqResult StatusSet(Account& account, zaqWParam wParam)
{
    const auto* presence = reinterpret_cast<const zaqPresence*>(wParam);
    if (presence == nullptr) {
        Journal("PFStatusSet " + account.Id() + " null");
        return 0;
    }
    char flags[16];
    std::snprintf(flags, sizeof(flags), "0x%X", presence->flags);
    Journal("PFStatusSet " + account.Id() + " " + std::to_string(presence->status) + " " + flags + " " +
            Narrow(presence->description));
    ReportOwnStatus(account, presence->status,
                    presence->description != nullptr ? presence->description : std::u16string());
    return 0;
}

// As a protocol opens a conversation that the user asked for: a line that is neither counted nor archived goes to the
// conversation window, which makes the contact's tab and shows itself.
void OpenChat(Account& account, const zaqContactId& contact)
{
    zaqMessage message{};
    message.size = sizeof(zaqMessage);
    message.contact.contactId = contact.contactId;
    message.contact.netClass = account.netClass.c_str();
    message.contact.netId = account.record.netId;
    message.text = u"Rozmowa rozpoczęta";
    message.flags = zaqMessageReceived | zaqMessageChat | zaqMessageQuiet;
    message.time = static_cast<int64_t>(std::time(nullptr));
    CallHost(ZAQ_SERVICE_SHOW_MESSAGE, reinterpret_cast<zaqWParam>(&message), 0);
}

// "PFMessageSend" as a protocol sends: the outgoing-message event in the phase before (a veto sends nothing), then,
// unless the script refuses the message, in the phase after.
zaqResult SendMessage(Account& account, const zaqMessage& message)
{
    Journal("PFMessageSend " + account.Id() + " " + Narrow(message.contact.contactId) + " " +
            std::to_string(message.flags) + " " + std::to_string(message.autoReply) + " " + Narrow(message.text));
    zaqMessage data = message;
    const auto lParam = reinterpret_cast<zaqLParam>(&data);
    if (ReportEvent(account, zaqEventMessageOut, zaqPhaseBefore, lParam, &data.contact) != 0 || g_refuseMessages)
        return 1;
    ReportEvent(account, zaqEventMessageOut, zaqPhaseAfter, lParam, &data.contact);
    return 0;
}

// The protocol functions of the accounts; each knows its account by the service's name.
template <size_t Slot> zaqResult ProtocolFunction(zaqWParam wParam, zaqLParam lParam, void*);

const char16_t* const kFunctions[] = {ZAQ_PF_STATUS_SET, ZAQ_PF_MESSAGE_SEND,      ZAQ_PF_TYPING_SEND,
                                      ZAQ_PF_INIT_CHAT,  ZAQ_PF_INIT_SEND_MESSAGE, ZAQ_PF_INIT_ADD,
                                      ZAQ_PF_INIT_EDIT,  ZAQ_PF_INIT_SEND_FILE,    ZAQ_PF_INIT_SEND_PICTURE};
constexpr size_t kFunctionCount = sizeof(kFunctions) / sizeof(kFunctions[0]);
constexpr size_t kInitChat = 3;
constexpr size_t kMaxAccounts = 8;

template <size_t Slot> zaqResult ProtocolFunction(zaqWParam wParam, zaqLParam lParam, void*)
{
    constexpr size_t accountIndex = Slot / kFunctionCount;
    constexpr size_t function = Slot % kFunctionCount;
    Account* account = AccountAt(accountIndex);
    if (account == nullptr)
        return 0;
    if (function == 0)
        return StatusSet(*account, wParam);
    if (function == 1 && wParam != 0)
        return SendMessage(*account, *reinterpret_cast<const zaqMessage*>(wParam));
    std::string line = Narrow(kFunctions[function]) + " " + account->Id();
    if (wParam != 0 && function != 1)
        line += " " + Narrow(reinterpret_cast<const zaqContactId*>(wParam)->contactId);
    Journal(line + " " + std::to_string(lParam));
    if (function == kInitChat && wParam != 0)
        OpenChat(*account, *reinterpret_cast<const zaqContactId*>(wParam));
    return 0;
}

template <size_t... Slots> constexpr auto MakeFunctionTable(std::index_sequence<Slots...>)
{
    return std::array<zaqServiceProc, sizeof...(Slots)>{ProtocolFunction<Slots>...};
}
const auto kFunctionTable = MakeFunctionTable(std::make_index_sequence<kFunctionCount * kMaxAccounts>());

void AuthAnswer(zaqContactId* contact, int32_t answer)
{
    Journal("authAnswer " + Narrow(contact != nullptr ? contact->contactId : nullptr) + " " + std::to_string(answer));
}

void RemoveContact(zaqContactId* contact, int32_t reserved)
{
    Journal("removeContact " + Narrow(contact != nullptr ? contact->contactId : nullptr) + " " +
            std::to_string(reserved));
}

void AddAccount(const std::string& netClass, const std::string& name, const std::string& uuid, uint32_t flags)
{
    if (g_accounts.size() >= kMaxAccounts)
        return;
    const size_t index = g_accounts.size();
    auto account = std::make_unique<Account>();
    account->netClass = Wide(netClass);
    account->name = Wide(name);
    account->uuid = uuid == "-" ? std::u16string() : Wide(uuid);
    zaqProtocol& record = account->record;
    record.size = sizeof(zaqProtocol);
    record.netClass = account->netClass.c_str();
    record.name = account->name.c_str();
    record.description = u"Protokół testowy";
    record.uuid = uuid == "-" ? nullptr : account->uuid.c_str();
    record.flags = flags;
    record.authAnswer = AuthAnswer;
    record.removeContact = RemoveContact;
    record.ownerData = account.get();
    Account& added = *account;
    g_accounts.push_back(std::move(account));
    const zaqResult result = CallHost(ZAQ_SERVICE_PROTOCOL_ADD, reinterpret_cast<zaqWParam>(&record), 0);
    Journal("ProtocolAdd " + added.Id() + " " + std::to_string(result));
    for (size_t function = 0; function < kFunctionCount; ++function) {
        const std::u16string service =
            added.netClass + u"/" + Wide(std::to_string(record.netId)) + u"/" + kFunctions[function];
        added.services.push_back(
            g_host->createService(service.c_str(), kFunctionTable[index * kFunctionCount + function]));
    }
}

void RemoveAccounts()
{
    for (const auto& account : g_accounts) {
        for (const zaqServiceHandle service : account->services)
            g_host->destroyService(service);
        const zaqResult result = CallHost(
            ZAQ_SERVICE_PROTOCOL_DEL, reinterpret_cast<zaqWParam>(account->netClass.c_str()), account->record.netId);
        Journal("ProtocolDel " + account->Id() + " " + std::to_string(result));
    }
}

void AddContacts(Account& account, int count, int groups)
{
    CallHost(ZAQ_SERVICE_CTL_ENABLE_DRAWING, 0, 0);
    int added = 0;
    for (int number = 0; number < count; ++number) {
        account.contactIds.push_back(Wide("kontakt" + std::to_string(number) + "@test"));
        const std::u16string display = Wide("Kontakt " + std::to_string(number));
        const std::u16string group = Wide("Grupa " + std::to_string(groups > 0 ? number % groups : 0));
        zaqContact contact{};
        contact.size = sizeof(zaqContact);
        contact.contact.contactId = account.contactIds.back().c_str();
        contact.contact.netClass = account.netClass.c_str();
        contact.contact.netId = account.record.netId;
        contact.displayName = display.c_str();
        contact.description = u"";
        contact.group = group.c_str();
        contact.kind = zaqItemContact;
        contact.listState = 2;
        if (CallHost(ZAQ_SERVICE_CTL_ADD_CONTACT, reinterpret_cast<zaqWParam>(&contact), 0) != 0)
            ++added;
    }
    CallHost(ZAQ_SERVICE_CTL_ENABLE_DRAWING, 1, 0);
    ReportEvent(account, zaqEventContactList, zaqPhaseNotice, 0);
    Journal("contacts " + account.Id() + " " + std::to_string(count) + " added " + std::to_string(added));
}

void ReportPresence(Account& account, const std::string& contactId, int32_t status)
{
    const std::u16string id = Wide(contactId);
    zaqContactId contact{sizeof(zaqContactId), nullptr, id.c_str(), account.netClass.c_str(),
                         account.record.netId, 0,       0,          nullptr};
    zaqPresence presence{};
    presence.size = sizeof(zaqPresence);
    presence.contact = &contact;
    presence.status = status;
    presence.description = u"";
    presence.time = static_cast<int64_t>(std::time(nullptr));
    const auto data = reinterpret_cast<zaqLParam>(&presence);
    if (ReportEvent(account, zaqEventContactStatus, zaqPhaseBefore, data, &contact) != 0)
        return;
    const zaqResult result = CallHost(ZAQ_SERVICE_CTL_SET_CONTACT_STATE, reinterpret_cast<zaqWParam>(&presence), 0);
    ReportEvent(account, zaqEventContactStatus, zaqPhaseAfter, data, &contact);
    Journal("presence " + account.Id() + " " + contactId + " " + std::to_string(status) + " " + std::to_string(result));
}

// As a protocol does: announced (phase 1), then handed on (phase 2) unless a hook vetoes it.
void ReportMessage(Account& account, const std::string& contactId, uint32_t flags, const std::string& text)
{
    const std::u16string id = Wide(contactId), body = Wide(text);
    zaqMessage message{};
    message.size = sizeof(zaqMessage);
    message.contact.contactId = id.c_str();
    message.contact.netClass = account.netClass.c_str();
    message.contact.netId = account.record.netId;
    message.text = body.c_str();
    message.flags = flags;
    message.time = static_cast<int64_t>(std::time(nullptr));
    const auto data = reinterpret_cast<zaqLParam>(&message);
    const zaqResult veto = ReportEvent(account, zaqEventMessageIn, zaqPhaseBefore, data, &message.contact);
    if (veto == 0)
        ReportEvent(account, zaqEventMessageIn, zaqPhaseAfter, data, &message.contact);
    Journal("message " + account.Id() + " " + contactId + " " + std::to_string(flags) + " veto " +
            std::to_string(veto));
}

void ShowLine(Account& account, const std::string& contactId, uint32_t flags, const std::string& text)
{
    const std::u16string id = Wide(contactId), body = Wide(text);
    zaqMessage message{};
    message.size = sizeof(zaqMessage);
    message.contact.contactId = id.c_str();
    message.contact.netClass = account.netClass.c_str();
    message.contact.netId = account.record.netId;
    message.text = body.c_str();
    message.flags = flags;
    message.time = static_cast<int64_t>(std::time(nullptr));
    const zaqResult result = CallHost(ZAQ_SERVICE_SHOW_MESSAGE, reinterpret_cast<zaqWParam>(&message), 0);
    Journal("show " + account.Id() + " " + contactId + " " + std::to_string(flags) + " " + std::to_string(result));
}

void SetAvatar(Account& account, const std::string& contactId, const std::string& file)
{
    const std::u16string id = Wide(contactId), path = Wide(file);
    zaqContactId contact{sizeof(zaqContactId), nullptr, id.c_str(), account.netClass.c_str(),
                         account.record.netId, 0,       0,          nullptr};
    zaqAvatar avatar{sizeof(zaqAvatar), path.c_str(), 0, nullptr, &contact, 0};
    const zaqResult result = CallHost(ZAQ_SERVICE_CTL_SET_AVATAR, reinterpret_cast<zaqWParam>(&avatar), 0);
    Journal("avatar " + account.Id() + " " + contactId + " " + std::to_string(result));
}

void ReportTyping(Account& account, const std::string& contactId, int typing)
{
    const std::u16string id = Wide(contactId);
    zaqContactId contact{sizeof(zaqContactId), nullptr, id.c_str(), account.netClass.c_str(),
                         account.record.netId, 0,       0,          nullptr};
    const zaqResult result = CallHost(ZAQ_SERVICE_TYPING_NOTICE, reinterpret_cast<zaqWParam>(&contact), typing);
    Journal("typing " + account.Id() + " " + contactId + " " + std::to_string(typing) + " " + std::to_string(result));
}

void Run(const std::string& line)
{
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command.empty())
        return;
    if (command == "account") {
        std::string netClass, name, uuid;
        uint32_t flags = 0;
        words >> netClass >> name >> uuid >> flags;
        AddAccount(netClass, name, uuid, flags);
        return;
    }
    if (command == "keep") {
        g_keepAccounts = true;
        return;
    }
    if (command == "refuse") {
        int refuse = 0;
        words >> refuse;
        g_refuseMessages = refuse != 0;
        return;
    }
    size_t index = 0;
    words >> index;
    Account* account = AccountAt(index);
    if (account == nullptr) {
        Journal("unknown " + line);
        return;
    }
    if (command == "own") {
        int32_t status = 7;
        std::string description;
        words >> status;
        std::getline(words >> std::ws, description);
        ReportOwnStatus(*account, status, Wide(description));
    } else if (command == "login" || command == "disconnect") {
        const zaqResult result =
            ReportEvent(*account, command == "login" ? zaqEventLoggedIn : zaqEventDisconnected, zaqPhaseNotice, 0);
        Journal(command + " " + account->Id() + " " + std::to_string(result));
    } else if (command == "event") {
        int32_t type = 0, phase = 0;
        words >> type >> phase;
        const zaqResult result = ReportEvent(*account, type, phase, 0);
        Journal("event " + account->Id() + " " + std::to_string(type) + " " + std::to_string(phase) + " " +
                std::to_string(result));
    } else if (command == "info") {
        std::string accountName, server;
        words >> accountName >> server;
        const std::u16string wideName = Wide(accountName), wideServer = Wide(server);
        zaqAccountInfo info{sizeof(zaqAccountInfo), wideName.c_str(), wideServer.c_str(), account->netClass.c_str(),
                            account->record.netId};
        Journal("info " + account->Id() + " " +
                std::to_string(CallHost(ZAQ_SERVICE_SET_INFO, reinterpret_cast<zaqWParam>(&info), 0)));
    } else if (command == "contacts") {
        int count = 0, groups = 1;
        words >> count >> groups;
        AddContacts(*account, count, groups);
    } else if (command == "presence") {
        std::string contactId;
        int32_t status = 7;
        words >> contactId >> status;
        ReportPresence(*account, contactId, status);
    } else if (command == "chat" || command == "message") {
        std::string contactId, text;
        words >> contactId;
        std::getline(words >> std::ws, text);
        ReportMessage(*account, contactId, command == "chat" ? zaqMessageReceived | zaqMessageChat : zaqMessageReceived,
                      text);
    } else if (command == "show") {
        std::string contactId, text;
        uint32_t flags = 0;
        words >> contactId >> flags;
        std::getline(words >> std::ws, text);
        ShowLine(*account, contactId, flags, text);
    } else if (command == "avatar") {
        std::string contactId, file;
        words >> contactId >> file;
        SetAvatar(*account, contactId, file);
    } else if (command == "typing") {
        std::string contactId;
        int typing = 0;
        words >> contactId >> typing;
        ReportTyping(*account, contactId, typing);
    } else {
        Journal("unknown " + line);
    }
}

zaqResult RunService(zaqWParam wParam, zaqLParam, void*)
{
    const std::string line = Narrow(reinterpret_cast<const char16_t*>(wParam));
    Journal("Run " + line);
    Run(line);
    return 1;
}

void RunScript()
{
    const char* path = std::getenv("ZAQ_TEST_PROTOCOL_SCRIPT");
    if (path == nullptr)
        return;
    std::ifstream script(path);
    for (std::string line; std::getline(script, line);)
        Run(line);
}

} // namespace

const zaqPluginInfo g_testPluginInfo =
    TestPluginInfo(u"Protokół testowy", u"A protocol plug-in for the tests", zaqPluginProtocol);

extern "C" ZAQ_EXPORT int32_t pluginLoad(int32_t reason, const zaqHostTable* host)
{
    g_host = host;
    g_keepAccounts = false;
    Journal("pluginLoad " + std::to_string(reason));
    g_runService = host->createService(u"TestProtocol/Run", RunService);
    RunScript();
    return 0;
}

extern "C" ZAQ_EXPORT int32_t pluginUnload(int32_t reason)
{
    Journal("pluginUnload " + std::to_string(reason));
    if (!g_keepAccounts) {
        RemoveAccounts();
        g_host->destroyService(g_runService);
    }
    g_accounts.clear();
    g_host = nullptr;
    return 0;
}
