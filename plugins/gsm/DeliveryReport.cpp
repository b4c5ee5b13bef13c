/*
 * Parses the phone's answers around SMS delivery reports: where a report was stored, the report
 * PDU itself, the reference the phone gave a sent message, and whether a report belongs to that
 * message and was delivered. Each parser answers nullopt on text it cannot find or read, rather
 * than guessing.
 */
#include "DeliveryReport.h"

#include "PduDecoder.h"

#include <cctype>
#include <charconv>

namespace {

constexpr size_t kMaxStorageName = 4;
constexpr size_t kGuessedSmscLength = 62;
constexpr int kLastDeliveredStatus = 3;

// Skips leading blanks only, then reads a decimal int up to the first non-digit: "  12\r" gives
// 12, while "" and "x" give nothing.
std::optional<int> ParseNumber(std::string_view text)
{
    size_t begin = 0;
    while (begin < text.size() && text[begin] == ' ')
        ++begin;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data() + begin, text.data() + text.size(), value);
    if (error != std::errc() || end == text.data() + begin)
        return std::nullopt;
    return value;
}

// Two hex digits at `offset`; a sign is no digit (a signed parse took "-3" for a length and sent the next read before
// the text).
std::optional<int> HexOctet(const std::string& text, size_t offset)
{
    // Written so that offset + 2 cannot overflow: the text must hold two characters from offset
    // on.
    if (offset > text.size() || text.size() - offset < 2)
        return std::nullopt;
    unsigned value = 0;
    // Base 16 accepts both letter cases, so "1F" and "1f" both give 31.
    const auto [end, error] = std::from_chars(text.data() + offset, text.data() + offset + 2, value, 16);
    // A digit followed by a non-digit fails as well, so "3G" is refused.
    if (error != std::errc() || end != text.data() + offset + 2)
        return std::nullopt;
    return static_cast<int>(value);
}

} // namespace

std::optional<ReportLocation> ParseReportAnnouncement(const std::string& answer)
{
    const size_t marker = answer.find("DSI:");
    if (marker == std::string::npos)
        return std::nullopt;
    // The storage name lies between "DSI:" and the next comma, and the index between that comma
    // and the next CR: "+CDSI: "SR",5\r" gives SR and 5.
    const size_t comma = answer.find(',', marker + 4);
    if (comma == std::string::npos)
        return std::nullopt;
    const size_t end = answer.find('\r', comma + 1);
    if (end == std::string::npos)
        return std::nullopt;
    ReportLocation location;
    for (const char c : answer.substr(marker + 4, comma - marker - 4)) {
        if (c == '"' || c == ' ' || c == '\r' || c == '\n')
            continue;
        // Quotes, blanks and line breaks are dropped; any other non-alphanumeric character rejects
        // the whole announcement.
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return std::nullopt;
        location.storage += c;
    }
    const std::optional<int> index = ParseNumber(std::string_view(answer).substr(comma + 1, end - comma - 1));
    // Names longer than 4 characters and negative indexes are refused.
    if (location.storage.empty() || location.storage.size() > kMaxStorageName || !index || *index < 0)
        return std::nullopt;
    location.index = *index;
    return location;
}

std::optional<std::string> ExtractReportPdu(const std::string& answer, bool direct)
{
    const size_t marker = answer.find("+CDS:");
    if (marker == std::string::npos)
        return std::nullopt;
    // The PDU is the line after the +CDS: header, from its CR up to the next CR.
    const size_t begin = answer.find('\r', marker + 5);
    if (begin == std::string::npos)
        return std::nullopt;
    const size_t end = answer.find('\r', begin + 1);
    if (end == std::string::npos)
        return std::nullopt;
    std::string pdu;
    for (const char c : answer.substr(begin, end - begin))
        if (c != '\r' && c != '\n' && c != ' ')
            pdu += c;
    // Only a direct report has its SMSC field checked.
    if (!direct)
        return pdu;
    const std::optional<int> length = ParseNumber(std::string_view(answer).substr(marker + 5, begin - marker - 5));
    // The header's length counts the octets after the SMSC, so exactly twice that many digits
    // means no SMSC was sent, and "00" marks it empty: length 25 with 50 digits gives "00" and the
    // 50 digits. Without a readable length, fewer than 62 digits is taken as lacking the SMSC.
    const bool withoutSmsc = length ? pdu.size() == static_cast<size_t>(*length) * 2 : pdu.size() < kGuessedSmscLength;
    return withoutSmsc ? "00" + pdu : pdu;
}

std::optional<int> SentMessageReference(const std::string& answer)
{
    const size_t marker = answer.find("+CMGS:");
    if (marker == std::string::npos)
        return std::nullopt;
    // Reads the number after "+CMGS:": "+CMGS: 17\r" gives 17.
    return ParseNumber(std::string_view(answer).substr(marker + 6));
}

std::optional<int> ReportMessageReference(const std::string& pdu)
{
    const std::optional<int> smscLength = HexOctet(pdu, 0);
    // The first octet counts the SMSC octets that follow it: "07" puts TP-MR at octet 9, which is
    // hex offset 18.
    if (!smscLength)
        return std::nullopt;
    // The SMSC field, then the first octet, then TP-MR.
    return HexOctet(pdu, (static_cast<size_t>(*smscLength) + 2) * 2);
}

ReportJudgement JudgeReport(const std::string& pdu, const std::string& number, std::optional<int> reference)
{
    ReportJudgement judgement;
    const SmsPduInfo info = DecodePdu(pdu);
    // The report's address must be part of the number, as "48600100200" is inside "+48600100200".
    const bool addressMatches = !info.address.empty() && number.find(info.address) != std::string::npos;
    // Without a reference any report passes this check. TP-MR is one octet, so only the low 8 bits
    // are compared and 257 matches 1; a TP-MR that cannot be read never matches.
    const bool referenceMatches = !reference || ReportMessageReference(pdu) == (*reference & 0xFF);
    if (!addressMatches || !referenceMatches) {
        judgement.verdict = ReportVerdict::WrongReport;
        return judgement;
    }
    // A PDU that does not decode but has a matching address keeps the judgement's starting values.
    if (info.decoded == 0)
        return judgement;
    judgement.dischargeTime = info.dischargeTimeText;
    judgement.status = info.status;
    // A status up to 3 counts as delivered, and anything higher counts as failed.
    judgement.verdict = info.status > kLastDeliveredStatus ? ReportVerdict::Failed : ReportVerdict::Delivered;
    return judgement;
}
