#include "ReadPhoneMessages.h"

#include "CmglList.h"
#include "PhoneLink.h"

#include <memory>
#include <string>
#include <utility>

namespace {

constexpr int kTimeoutMs = 3000;

class CPhoneReading
{
public:
    CPhoneReading(CMobileCore& phone, const std::function<void(const QString&)>& status)
        : m_phone(phone), m_status(status)
    {
    }

    bool Exchange(const std::string& command, std::string* answer = nullptr)
    {
        return m_phone.Exchange(command, "OK", "\r", "ERROR", answer, kTimeoutMs);
    }

    bool SelectMemory(const std::string& memory) { return Exchange("AT+CPMS=\"" + memory + "\""); }
    // The last exchange failed on the phone's ERROR. Silence or a lost link tells nothing of what the phone holds.
    bool Refused() const { return m_phone.Refused(); }

    // Lists the selected memory into the messages; true when the listing came.
    bool ListMemory(const std::string& memory, const QString& listingStatus)
    {
        m_status(listingStatus);
        std::string answer;
        if (!Exchange("AT+CMGL=4", &answer))
            return false;
        m_status(QStringLiteral("Przetwarzam..."));
        ParseCmglList(answer, memory, m_messages);
        return true;
    }

    // A memory the phone refuses to select is passed over; a selection left unanswered or a listing that fails ends
    // the reading, which would otherwise show part of the phone's messages as all of them.
    PhoneReading ListMemories()
    {
        if (SelectMemory("MT"))
            return ListMemory("MT", QStringLiteral("Pobieram listę z urządzenia...")) ? PhoneReading::Listed
                                                                                      : PhoneReading::ListingFailed;
        if (!Refused())
            return PhoneReading::ListingFailed;
        const std::pair<std::string, QString> memories[] = {
            {"ME", QStringLiteral("Pobieram listę z telefonu...")},
            {"SM", QStringLiteral("Pobieram listę z karty SIM...")},
        };
        bool listed = false;
        for (const auto& [memory, listingStatus] : memories) {
            if (!SelectMemory(memory)) {
                if (!Refused())
                    return PhoneReading::ListingFailed;
                continue;
            }
            if (!ListMemory(memory, listingStatus))
                return PhoneReading::ListingFailed;
            listed = true;
        }
        return listed ? PhoneReading::Listed : PhoneReading::NothingListed;
    }

    const std::vector<SmsPduInfo>& Messages() const { return m_messages; }

private:
    CMobileCore& m_phone;
    const std::function<void(const QString&)>& m_status;
    std::vector<SmsPduInfo> m_messages;
};

} // namespace

PhoneReading ReadPhoneMessages(const GsmLinkConfig& link, const std::function<void(const QString&)>& status,
                               const std::atomic<bool>& stop, std::vector<SmsListEntry>& entries)
{
    status(QStringLiteral("Inicjalizacja..."));
    entries.clear();
    if (!IsKnownConnection(link.connection))
        return PhoneReading::NotReached;
    status(QStringLiteral("Łączenie..."));
    const std::unique_ptr<CMobileCore> phone = OpenPhoneLink(link);
    if (!phone)
        return PhoneReading::NotReached;
    phone->SetStopFlag(&stop);
    CPhoneReading reading(*phone, status);
    if (!reading.Exchange("AT"))
        return PhoneReading::NotReached;
    // In text mode the listing would hold texts, not PDUs.
    if (!reading.Exchange("AT+CMGF=0"))
        return reading.Refused() ? PhoneReading::NothingListed : PhoneReading::ListingFailed;
    const PhoneReading listing = reading.ListMemories();
    if (listing != PhoneReading::Listed)
        return listing;
    status(QStringLiteral("Łączenie długich wiadomości..."));
    entries = JoinLongMessages(reading.Messages());
    return PhoneReading::Listed;
}
