/*
 * Decodes a hex PDU, which starts with its SMSC field, into an SmsPduInfo. An OctetReader walks
 * the text. After the SMSC field and the first octet, the message type picks the DELIVER, SUBMIT
 * or STATUS-REPORT path, and each path reads its fields in PDU order through shared readers for
 * addresses, time stamps and user data. Once a read fails, the reader stays failed and answers
 * zeros, and DecodePdu then clears the decoded flag and logs the first reason once.
 */
#include "PduDecoder.h"

#include "DeliveryStatus.h"
#include "GsmAlphabet.h"
#include "GsmLog.h"
#include "HexText.h"

#include <ctime>
#include <vector>

namespace {

// These are TP-MTI values as ParseFirstOctet extracts them; type 3 falls to the reserved case and
// fails the decode.
constexpr int kDeliver = 0;
constexpr int kSubmit = 1;
constexpr int kStatusReport = 2;

// Alphabet values come from DCS bits 2-3. Values 1 (8-bit) and 3 are shown as kUnknownCoding.
constexpr int kAlphabetSeptets = 0;
constexpr int kAlphabetUcs2 = 2;

// Type of number 5 marks an alphanumeric address, whose semi-octets hold 7-bit text.
constexpr int32_t kAlphanumeric = 5;

// Information-element identifiers of the concatenation header, one with an 8-bit reference and one
// with a 16-bit reference.
constexpr uint8_t kConcatenation8Bit = 0x00;
constexpr uint8_t kConcatenation16Bit = 0x08;

constexpr char kUnknownCoding[] = "Nierozpoznany format kodowania, 8bit?";
constexpr char kNoTime[] = "Brak";
constexpr char kNoAddress[] = "Nieokreślony";

// Reads octets off the hex text one after the other. Reading past the end or over a digit that is not hexadecimal
// makes the reader fail (and answer zeros from then on); the first reason is kept for the log.
class OctetReader
{
public:
    explicit OctetReader(std::string_view hex) : m_hex(hex) {}

    bool Failed() const { return !m_failure.empty(); }
    const std::string& Failure() const { return m_failure; }

    // Only the first reason is kept, because later failures follow from it and would hide it.
    void Fail(const std::string& reason)
    {
        if (m_failure.empty())
            m_failure = reason;
    }

    // Answers 0 once the reader has failed, so callers can read on without checking after each
    // step.
    uint8_t Octet(const char* what)
    {
        const std::string_view hex = Take(1, what);
        return hex.empty() ? 0 : static_cast<uint8_t>(HexOctet(hex[0], hex[1]));
    }

    // The hex of the next `count` octets; empty (and failed) when the text holds fewer or they are not hexadecimal.
    std::string_view Take(size_t count, const char* what)
    {
        // Dividing the remaining digits first means a large count cannot overflow, and an odd last
        // digit is never taken.
        if (Failed() || (m_hex.size() - m_position) / 2 < count) {
            Fail(std::string(what) + " missing");
            return {};
        }
        const std::string_view hex = m_hex.substr(m_position, 2 * count);
        for (size_t i = 0; i < hex.size(); i += 2) {
            if (HexOctet(hex[i], hex[i + 1]) < 0) {
                Fail(std::string(what) + " not hexadecimal");
                return {};
            }
        }
        m_position += 2 * count;
        return hex;
    }

private:
    std::string_view m_hex;
    size_t m_position = 0;
    std::string m_failure;
};

// Does no checks; the caller has already verified through Take that the digits exist and are
// hexadecimal.
uint8_t OctetAt(std::string_view hex, size_t index)
{
    return static_cast<uint8_t>(HexOctet(hex[2 * index], hex[2 * index + 1]));
}

// Semi-octet digits back in their order, without the filler of an odd count.
std::string DigitsOf(std::string_view swapped)
{
    std::string digits = SwapDigitPairs(swapped);
    // An odd digit count is filled with F in the last semi-octet. For example, "21F3" swaps to
    // "123F", which becomes "123".
    if (!digits.empty() && (digits.back() == 'F' || digits.back() == 'f'))
        digits.pop_back();
    return digits;
}

void ReadSmsc(OctetReader& reader, SmsPduInfo& info)
{
    // The length counts the type octet plus the number octets. A length of 0 means no SMSC number
    // follows.
    const uint8_t length = reader.Octet("SMSC length");
    if (length == 0)
        return;
    ParseTypeOfAddress(reader.Octet("SMSC type"), info.smscTypeOfNumber, info.smscNumberingPlan, info.smscTypeValid);
    // A length of 1 holds the type octet only.
    if (length < 2)
        return;
    // The number is taken even when it is alphanumeric, so the reader moves past the field. For
    // example, length 7 is one type octet and 6 octets, which hold up to 12 digits.
    const std::string_view digits = reader.Take(length - 1, "SMSC number");
    if (info.smscTypeOfNumber != kAlphanumeric)
        info.smscNumber = DigitsOf(digits);
}

// The originator or recipient: its length in digits, its type and its semi-octets (alphanumeric: 7-bit text, when
// `readAlphanumeric`; else left empty).
void ReadAddress(OctetReader& reader, SmsPduInfo& info, bool readAlphanumeric)
{
    // The address length counts digits, not octets. For example, 11 digits take (11 + 1) / 2 = 6
    // octets, with F filling the last half.
    const uint8_t digits = reader.Octet("address length");
    ParseTypeOfAddress(reader.Octet("address type"), info.typeOfNumber, info.numberingPlan, info.addressTypeValid);
    const std::string_view field = reader.Take((digits + 1) / 2, "address");
    if (reader.Failed())
        return;
    if (info.typeOfNumber != kAlphanumeric) {
        info.address = DigitsOf(field);
    } else if (readAlphanumeric) {
        // Here the length counts semi-octets of 7-bit text. For example, 14 semi-octets are 7
        // octets, or 56 bits, read as 14 * 4 / 7 = 8 septets.
        info.address = UnpackSeptets(field, 0, digits * 4 / 7).value_or(std::string());
    }
}

int DecimalPair(std::string_view digits)
{
    // A pair that is not decimal, such as one with a filler F, counts as 0.
    const bool decimal = digits[0] >= '0' && digits[0] <= '9' && digits[1] >= '0' && digits[1] <= '9';
    return decimal ? (digits[0] - '0') * 10 + (digits[1] - '0') : 0;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t year, int month, int day)
{
    // Counting years from March puts the leap day at the end of the year. For example, January
    // 1970 is counted as year 1969, and the epoch day gives 0.
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

int64_t UtcOffsetAt(int64_t time)
{
    const std::time_t at = static_cast<std::time_t>(time);
    std::tm local{};
    // tm_gmtoff is the offset east of UTC in seconds; a failed conversion is taken as UTC.
    return localtime_r(&at, &local) ? local.tm_gmtoff : 0;
}

// Seconds since 1970 of a local date and time, given as the seconds it would be in UTC. The offset is the system's
// at that instant (daylight saving included); localtime_r keeps the loaded zone, where mktime would look at the zone
// file again on every call.
int64_t LocalToEpoch(int64_t asUtc)
{
    // First guesses the instant using the offset at asUtc, then uses the offset at that guess. For
    // example, in a zone at UTC+2, a local noon read as T gives T - 7200. Near a daylight-saving
    // change, the second lookup corrects the first.
    return asUtc - UtcOffsetAt(asUtc - UtcOffsetAt(asUtc));
}

struct TimeStamp
{
    int fields[6] = {}; // year (two digits), month, day, hour, minute, second
    std::string text;
    int64_t time = 0;
    double oleTime = 0;
};

// Seven semi-octet pairs YYMMDDHHMMSSZZ taken as local time; the zone is not used.
TimeStamp ReadTimeStamp(OctetReader& reader)
{
    TimeStamp stamp;
    const std::string_view swapped = reader.Take(7, "time stamp");
    if (reader.Failed())
        return stamp;
    // Each semi-octet pair is stored low digit first, so the stored pair "10" is the value 01.
    const std::string digits = SwapDigitPairs(swapped);
    for (int i = 0; i < 6; ++i)
        stamp.fields[i] = DecimalPair(std::string_view(digits).substr(2 * i, 2));
    const auto pair = [&](int i) { return digits.substr(2 * i, 2); };
    // The text keeps the raw digits and always assumes the century 20, whatever the pairs hold.
    stamp.text = "20" + pair(0) + "-" + pair(1) + "-" + pair(2) + " " + pair(3) + ":" + pair(4) + ":" + pair(5);

    const int64_t days = DaysFromCivil(2000 + stamp.fields[0], stamp.fields[1], stamp.fields[2]);
    const int64_t seconds = stamp.fields[3] * 3600 + stamp.fields[4] * 60 + stamp.fields[5];
    stamp.time = LocalToEpoch(days * 86400 + seconds);
    // The OLE date counts days from 1899-12-30, with the time of day as a fraction. For example,
    // the epoch day gives 25569, and noon adds 0.5.
    stamp.oleTime = static_cast<double>(days - DaysFromCivil(1899, 12, 30)) + seconds / 86400.0;
    return stamp;
}

void SetServiceTime(const TimeStamp& stamp, SmsPduInfo& info)
{
    info.year = static_cast<uint8_t>(stamp.fields[0]);
    info.month = static_cast<uint8_t>(stamp.fields[1]);
    info.day = static_cast<uint8_t>(stamp.fields[2]);
    info.hour = static_cast<uint8_t>(stamp.fields[3]);
    info.minute = static_cast<uint8_t>(stamp.fields[4]);
    info.second = static_cast<uint8_t>(stamp.fields[5]);
    info.timeText = stamp.text;
    info.time = stamp.time;
    info.oleTime = stamp.oleTime;
}

// The elements of the user-data header (its octets without the length octet); false when one runs past its end.
bool ReadHeaderElements(std::string_view header, SmsPduInfo& info)
{
    // Each element is an identifier, a size and that many octets, and unknown identifiers are
    // skipped by their size. Example: "0003AB0201" is 8-bit concatenation with reference 0xAB =
    // 171, total 2 and part 1.
    const size_t length = header.size() / 2;
    size_t position = 0;
    while (position < length) {
        if (position + 2 > length)
            return false;
        const uint8_t id = OctetAt(header, position);
        const uint8_t size = OctetAt(header, position + 1);
        const size_t data = position + 2;
        if (data + size > length)
            return false;
        // A later concatenation element overwrites an earlier one. A concatenation identifier with
        // any other size is skipped like an unknown element.
        if (id == kConcatenation8Bit && size == 3) {
            info.concatenated = 1;
            info.concatReference = OctetAt(header, data);
            info.concatTotal = OctetAt(header, data + 1);
            info.concatSequence = OctetAt(header, data + 2);
        } else if (id == kConcatenation16Bit && size == 4) {
            info.concatenated = 1;
            // Example: the data "12340302" gives reference 256 * 0x12 + 0x34 = 4660, total 3 and
            // part 2.
            info.concatReference = 256 * OctetAt(header, data) + OctetAt(header, data + 1);
            info.concatTotal = OctetAt(header, data + 2);
            info.concatSequence = OctetAt(header, data + 3);
        }
        position = data + size;
    }
    return true;
}

// UTF-16 code units, first octet high, as UTF-8 up to the first zero unit; an odd last octet is left out.
std::string Ucs2Text(std::string_view hex)
{
    std::string text;
    // Each unit takes four hex digits. For example, 10 digits give 2 units, and the last octet is
    // dropped.
    const size_t units = hex.size() / 4;
    for (size_t i = 0; i < units; ++i) {
        char32_t unit = 256 * OctetAt(hex, 2 * i) + OctetAt(hex, 2 * i + 1);
        if (unit == 0)
            break;
        // A high surrogate followed by a low one joins into one character; for example, D83D DE00
        // gives U+1F600.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
            const char32_t low = 256 * OctetAt(hex, 2 * i + 2) + OctetAt(hex, 2 * i + 3);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        // An unpaired surrogate becomes U+FFFD, because UTF-8 cannot carry it.
        if (unit >= 0xD800 && unit <= 0xDFFF)
            unit = U'\uFFFD';
        GsmAlphabet::AppendUtf8(text, unit);
    }
    return text;
}

// TP-UDL and TP-UD: the header's elements and the text in the alphabet the DCS named.
void ReadUserData(OctetReader& reader, SmsPduInfo& info)
{
    const uint8_t length = reader.Octet("user data length");
    info.userDataLength = length;
    const bool septets = info.alphabet == kAlphabetSeptets;
    // In 7-bit text the length counts septets, and otherwise it counts octets. For example, 160
    // septets fill (1120 + 7) / 8 = 140 octets, and 10 septets fill 9 octets.
    info.userDataOctets = septets ? (7 * length + 7) / 8 : length;
    const std::string_view data = reader.Take(info.userDataOctets, "user data");
    if (reader.Failed())
        return;
    size_t headerOctets = 0;
    if (info.userDataHeader) {
        // The header length octet does not count itself, so a header length of 5 means 6 octets.
        // Empty user data with the header flag set gives 1, which fails the check below.
        headerOctets = data.empty() ? 1 : OctetAt(data, 0) + 1;
        // For 7-bit text, the header padded to a whole septet must fit within the septet count.
        // For example, 6 octets are 48 bits, which take (48 + 6) / 7 = 7 septets.
        if (headerOctets > data.size() / 2 || (septets && (8 * headerOctets + 6) / 7 > length))
            return reader.Fail("user data header longer than the user data");
        if (!ReadHeaderElements(data.substr(2, 2 * (headerOctets - 1)), info))
            return reader.Fail("header element longer than the header");
    }
    if (septets) {
        info.text = UnpackSeptets(data, static_cast<int>(headerOctets), length).value_or(std::string());
    } else if (info.alphabet == kAlphabetUcs2) {
        info.text = Ucs2Text(data.substr(2 * headerOctets));
    } else {
        // 8-bit data and alphabet 3 are not decoded; the text is set to kUnknownCoding instead.
        info.text = kUnknownCoding;
    }
}

void DecodeDeliver(OctetReader& reader, SmsPduInfo& info)
{
    ReadAddress(reader, info, true);
    // The protocol identifier is read only to move past it.
    reader.Octet("protocol identifier");
    ParseDataCoding(reader.Octet("data coding"), info);
    SetServiceTime(ReadTimeStamp(reader), info);
    ReadUserData(reader, info);
    info.incoming = 1;
}

void DecodeSubmit(OctetReader& reader, SmsPduInfo& info)
{
    reader.Octet("message reference");
    ReadAddress(reader, info, false);
    reader.Octet("protocol identifier");
    ParseDataCoding(reader.Octet("data coding"), info);
    // Validity format 2 (relative) takes one octet, formats 1 and 3 take seven octets, and format
    // 0 has no field.
    if (info.validityFormat == 2)
        reader.Take(1, "validity period");
    else if (info.validityFormat != 0)
        reader.Take(7, "validity period");
    // A SUBMIT carries no time stamp, so the decoding time is used and the text reads kNoTime.
    info.time = std::time(nullptr);
    ReadUserData(reader, info);
    info.timeText = kNoTime;
    // An alphanumeric recipient is not read, so its address is also empty here and reads
    // kNoAddress.
    if (info.address.empty())
        info.address = kNoAddress;
    info.incoming = 0;
}

void DecodeStatusReport(OctetReader& reader, SmsPduInfo& info)
{
    info.incoming = 1;
    // A status report carries no DCS here, so DCS 0 is applied, which sets the coding fields to
    // 7-bit with no class.
    ParseDataCoding(0, info);
    const uint8_t reference = reader.Octet("message reference");
    ReadAddress(reader, info, false);
    SetServiceTime(ReadTimeStamp(reader), info);
    info.serviceTimeText = info.timeText;
    // The second time stamp is the discharge time (TP-DT), and only its text is kept.
    info.dischargeTimeText = ReadTimeStamp(reader).text;
    info.status = reader.Octet("status");
    // The summary text is built only from a complete report.
    if (reader.Failed())
        return;
    info.text = "Raport doręczenia (" + std::to_string(reference) + ")\r\nStan: " + DeliveryStatusText(info.status) +
                "\r\n\r\nCzas wysłania: " + info.timeText + "\r\nCzas dostarczenia: " + info.dischargeTimeText + "\r\n";
}

} // namespace

SmsPduInfo DecodePdu(std::string_view hex)
{
    SmsPduInfo info;
    OctetReader reader(hex);
    ReadSmsc(reader, info);
    // If the SMSC read failed, the first octet reads as 0 and the switch below is skipped.
    ParseFirstOctet(reader.Octet("first octet"), info);
    if (!reader.Failed()) {
        switch (info.messageType) {
        case kDeliver:
            DecodeDeliver(reader, info);
            break;
        case kSubmit:
            DecodeSubmit(reader, info);
            break;
        case kStatusReport:
            DecodeStatusReport(reader, info);
            break;
        default:
            reader.Fail("reserved message type");
        }
    }
    // The decoded flag is 1 only when every read succeeded. Fields read before a failure stay in
    // info.
    info.decoded = reader.Failed() ? 0 : 1;
    if (reader.Failed())
        GsmLog(0, std::string("Undecodable PDU of ") + std::to_string(hex.size()) + " characters: " + reader.Failure());
    return info;
}

std::optional<std::string> UnpackSeptets(std::string_view hex, int headerOctets, int septets)
{
    if (septets < 0 || headerOctets < 0 || static_cast<size_t>(headerOctets) > hex.size() / 2)
        return std::nullopt;
    // The header takes up the first septets. For example, with 6 header octets, (48 + 6) / 7 = 7
    // septets are skipped, fill bits included.
    const int first = (8 * headerOctets + 6) / 7;
    // Example: 8 septets need (56 + 7) / 8 = 7 octets.
    const size_t octetCount = (7 * static_cast<size_t>(septets) + 7) / 8;
    if (first > septets || octetCount > hex.size() / 2)
        return std::nullopt;
    std::vector<uint8_t> octets(octetCount);
    for (size_t i = 0; i < octetCount; ++i) {
        const int octet = HexOctet(hex[2 * i], hex[2 * i + 1]);
        if (octet < 0)
            return std::nullopt;
        octets[i] = static_cast<uint8_t>(octet);
    }
    std::string text;
    text.reserve(septets - first);
    bool escaped = false;
    for (int septet = first; septet < septets; ++septet) {
        const size_t bit = 7 * static_cast<size_t>(septet);
        // Septet n starts at bit 7n, lowest bit first. For example, septet 1 starts at bit 7, so
        // its low bit is the top bit of octet 0 and its other six bits are the low bits of octet
        // 1.
        unsigned code = octets[bit / 8] >> (bit % 8);
        // When the septet starts at bit 0 or 1 of an octet, all seven bits lie in that octet.
        if (bit % 8 > 1)
            code |= octets[bit / 8 + 1] << (8 - bit % 8);
        code &= 0x7F;
        // After an escape, the next septet is looked up in the extension table. An escape as the
        // last septet adds nothing.
        if (escaped) {
            GsmAlphabet::AppendUtf8(text, GsmAlphabet::DecodeExtension(static_cast<uint8_t>(code)));
            escaped = false;
        } else if (code == GsmAlphabet::kEscape) {
            escaped = true;
        } else {
            GsmAlphabet::AppendUtf8(text, GsmAlphabet::Decode(static_cast<uint8_t>(code)));
        }
    }
    return text;
}

void ParseTypeOfAddress(uint8_t octet, int32_t& typeOfNumber, int32_t& numberingPlan, int32_t& valid)
{
    // Bit 7 must be set; without it, the type and plan stay 0 and the field is marked invalid.
    // Examples: 0x91 gives type 1 and plan 1, and 0xD0 gives type 5 (alphanumeric).
    const bool given = (octet & 0x80) != 0;
    valid = given ? 1 : 0;
    typeOfNumber = given ? (octet >> 4) & 0x07 : 0;
    numberingPlan = given ? octet & 0x0F : 0;
}

// Examples: 0x11 is a SUBMIT (type 1) with relative validity (format 2). 0x44 is a DELIVER with a
// header and moreMessages 0.
void ParseFirstOctet(uint8_t octet, SmsPduInfo& info)
{
    info.replyPath = (octet >> 7) & 1;
    info.userDataHeader = (octet >> 6) & 1;
    info.statusReport = (octet >> 5) & 1;
    // TP-MMS is set when no more messages are waiting, so a clear bit gives moreMessages 1.
    info.moreMessages = (octet & 0x04) == 0 ? 1 : 0;
    info.messageType = octet & 0x03;
    info.validityFormat = (octet >> 3) & 0x03;
}

void ParseDataCoding(uint8_t dcs, SmsPduInfo& info)
{
    // The fields are reset first, so every DCS group starts from 7-bit with no class.
    info.messageClass = 0;
    info.classGiven = 0;
    info.alphabet = kAlphabetSeptets;
    info.dcsFlag = 0;
    if (dcs < 0x80) {
        // General data coding, and the same marked for automatic deletion (0x40-0x7F).
        info.dcsFlag = (dcs >> 4) & 1;
        info.classGiven = info.dcsFlag;
        info.messageClass = info.dcsFlag ? dcs & 0x03 : 0;
        info.alphabet = (dcs >> 2) & 0x03;
    } else if (dcs >= 0xF0) {
        // In 0xF0-0xFF, bit 2 picks 7-bit (0) or 8-bit (1). For example, 0xF1 is 7-bit class 1,
        // and 0xF4 is 8-bit class 0.
        info.classGiven = 1;
        info.alphabet = (dcs >> 2) & 0x01;
        info.messageClass = dcs & 0x03;
    } else if (dcs >= 0xE0) {
        // 0xE0-0xEF carries UCS2 text.
        info.alphabet = kAlphabetUcs2;
    }
    // 0x80-0xBF (reserved groups, read as the default alphabet) and 0xC0-0xDF (message waiting) stay 7-bit.
}
