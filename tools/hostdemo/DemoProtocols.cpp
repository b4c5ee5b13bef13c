/*
 * Registers four sample protocols through the protocol-add service, each with a zaqProtocol
 * record. For the two with an account name it then sets account info tied to the netId read back
 * from that record.
 */
#include "DemoProtocols.h"

#include "FunctionManager.h"

#include "zaq/zaqProtocol.h"

#include <string>

namespace {

struct DemoAccount
{
    const char16_t* netClass;
    const char16_t* name;
    const char16_t* accountName;
    uint32_t flags;
};

int32_t Register(const DemoAccount& account, const std::u16string& uuid)
{
    zaqProtocol protocol{};
    protocol.size = sizeof(zaqProtocol);
    protocol.netClass = account.netClass;
    protocol.name = account.name;
    protocol.description = account.name;
    // An empty uuid is passed as null.
    protocol.uuid = uuid.empty() ? nullptr : uuid.c_str();
    protocol.flags = account.flags;
    g_pFunctionManager->CallService(ZAQ_SERVICE_PROTOCOL_ADD, reinterpret_cast<zaqWParam>(&protocol), 0);
    if (account.accountName != nullptr) {
        // The same server name is set for every account that has a name.
        const zaqAccountInfo info{sizeof(zaqAccountInfo), account.accountName, u"s1.tlen.pl", account.netClass,
                                  protocol.netId};
        g_pFunctionManager->CallService(ZAQ_SERVICE_SET_INFO, reinterpret_cast<zaqWParam>(&info), 0);
    }
    // Read after the add call, so it is the netId the service put into the record, or 0 as
    // initialised.
    return protocol.netId;
}

} // namespace

void RegisterDemoAccounts()
{
    Register({u"TLEN", u"Tlen", u"jan.kowalski", 0}, u"{4A1F0C2E-8B3D-4E6F-A1B2-C3D4E5F60718}");
    Register({u"TLEN", u"Tlen", nullptr, 0}, kDemoMappedUuid.toStdU16String());
    Register({u"SMSX", u"SMS", u"telefon", zaqProtocolNoStatusMenu}, {});
    Register({u"META", u"Meta-kontakty", nullptr, zaqProtocolNoStatusMenu | zaqProtocolHidden}, {});
}
