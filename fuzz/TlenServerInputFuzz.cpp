// The Tlen test server's other outside input: its accounts file, a fault's description (typed on its command input)
// and the head of an HTTP request. The first byte picks which one the rest is.
//
// Checks: an accounts file either gives accounts whose names and items are not empty, or none and a reason; a fault
// description is taken or refused with a reason; a request target comes only from a GET request line.
#include "FuzzFail.h"
#include "DetectionHttpServer.h"
#include "FaultPlan.h"
#include "TlenAccounts.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void ReadAccounts(const QByteArray& text)
{
    TlenAccounts accounts;
    QString error;
    const bool read = accounts.Parse(text, &error);
    if (!read && (error.isEmpty() || !accounts.All().empty()))
        Fail("a refused file without a reason, or with accounts kept");
    for (const auto& [user, account] : accounts.All()) {
        if (user.isEmpty() || user != account.user)
            Fail("an account without its name");
        for (const TlenAccounts::RosterItem& item : account.roster) {
            if (item.jid.isEmpty() || item.subscription.isEmpty())
                Fail("an item without jid or subscription");
        }
    }
}

void ReadFault(const QByteArray& text)
{
    FaultPlan plan;
    QString error;
    if (!plan.Add(QString::fromUtf8(text), &error) && error.isEmpty())
        Fail("a refused fault without a reason");
    plan.TakeForConnection();
    plan.TakeForRequest(true);
}

void ReadRequest(const QByteArray& head)
{
    const QByteArray target = DetectionHttpServer::RequestTarget(head);
    if (!target.isEmpty() && !head.startsWith("GET " + target + " HTTP/1."))
        Fail("a target from something other than a GET line");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray text(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    switch (data[0] % 3) {
    case 0:
        ReadAccounts(text);
        break;
    case 1:
        ReadFault(text);
        break;
    default:
        ReadRequest(text);
        break;
    }
    return 0;
}
