/*
 * Turns the older messenger's index and data files into items, one index record per call. Each
 * Read method cuts one fixed-size record out of the index with IndexRecord and reads its fields
 * with ReadLittle. It then checks each offset and length against the data with TextAt, decodes ids
 * and texts through DecodeText, and converts dates through OleDateToTime or SmsTextTime. The
 * result is a LegacyRecord built by Found, Damaged or DamagedChat, or a default one for a record
 * the format skips. Calls share no state except one iconv converter per thread.
 */
#include "LegacyArchiveReader.h"

#include "zaq/zaqTlen.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>

#include <iconv.h>

namespace {

// MapContact treats an id whose leading number is at most this as a "TLEN" login: 100 is still a
// login, 101 is a number.
constexpr int kLargestTlenNumber = 100;
constexpr uint32_t kFlagsReceived = 1;
constexpr uint32_t kFlagsSent = 2;
constexpr int kSecondsPerDay = 86400;
// The days of 0100-01-01 and of the day after 9999-12-31 counted from 1899-12-30.
constexpr double kFirstOleDay = -657434.0;
// Exclusive upper bound: OleDateToTime rejects a date equal to it, so 9999-12-31 is the last day
// accepted.
constexpr double kEndOleDay = 2958466.0;
// 1899-12-30 counted from 1970-01-01.
constexpr int64_t kOleEpochDay = -25569;

// Widths of the zero-padded id fields at the start of message, SMS and chat records; an id ends at
// its first zero byte or at the end of its field.
constexpr size_t kMessageIdSize = 32;
constexpr size_t kPhoneSize = 16;
constexpr size_t kChatIdSize = 32;

// Copies sizeof(T) bytes with memcpy, so unaligned offsets are allowed. There is no bounds check,
// so callers read only from views that IndexRecord or TextAt have already sized to cover offset
// plus sizeof(T), e.g. the 4 bytes at 52 of a 56-byte chat record.
template <typename T> T ReadLittle(QByteArrayView bytes, size_t offset)
{
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// Sent lines are 2, received 1.
uint32_t DirectionFlags(bool sent)
{
    return sent ? kFlagsSent : kFlagsReceived;
}

// Cuts at the first zero byte; a view with no zero comes back whole, and a leading zero gives an
// empty view.
QByteArrayView ZeroEnded(QByteArrayView bytes)
{
    const qsizetype zero = bytes.indexOf('\0');
    return zero < 0 ? bytes : bytes.first(zero);
}

// atoi without its undefined overflow: leading blanks, a sign, digits; the value saturates far above 100.
long long LeadingNumber(const QString& text)
{
    // Skips space and the characters tab through carriage return, the white space atoi skips.
    qsizetype at = 0;
    while (at < text.size() && (text[at] == u' ' || (text[at] >= u'\t' && text[at] <= u'\r')))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == u'-' || text[at] == u'+'))
        negative = text[at++] == u'-';
    long long value = 0;
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at)
        value = std::min(value * 10 + (text[at].unicode() - u'0'), 1'000'000'000'000LL);
    return negative ? -value : value;
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(int64_t days, int& year, int& month, int& day)
{
    // Shifts the count to start at 0000-03-01 so the leap day falls last in each March-to-February
    // year; an era is 400 years of 146097 days. Example: day 0 gives era 4, dayOfEra 135080,
    // yearOfEra 369, dayOfYear 306, monthIndex 10, so 1970-01-01.
    days += 719468;
    // Rounds the division down for negative counts, which dates before 0000-03-01 produce after
    // the shift.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    // January and February belong to the next calendar year of their March-based year.
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

// mktime normalizes out-of-range fields and, with tm_isdst -1, picks summer or winter time from
// the process time zone. The result is seconds since 1970 and is negative for earlier times.
int64_t LocalTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&fields));
}

// Parses count ASCII digits starting at `at` and fails on any non-digit, a sign included. It does
// not check bounds, so SmsTextTime first makes sure all 26 bytes after "Czas:" lie inside the
// text.
std::optional<int> Digits(QByteArrayView text, qsizetype at, qsizetype count)
{
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char digit = text[i];
        if (digit < '0' || digit > '9')
            return std::nullopt;
        value = value * 10 + (digit - '0');
    }
    return value;
}

// The text of `length` bytes at `offset` of the data file, or nothing when it does not lie inside the file.
std::optional<QByteArrayView> TextAt(QByteArrayView data, int64_t offset, int64_t length)
{
    // Compares length with the room left after offset instead of adding the two, so a huge offset
    // such as 0x7fffffff cannot overflow. An offset equal to the size with length zero gives an
    // empty view.
    if (offset < 0 || length < 0 || offset > data.size() || length > data.size() - offset)
        return std::nullopt;
    return data.sliced(offset, length);
}

template <typename Item> LegacyRecord<Item> Damaged(bool inData)
{
    LegacyRecord<Item> record;
    record.state = LegacyRecord<Item>::kDamaged;
    record.damagedData = inData;
    return record;
}

// A conversation cut by the end of the data file keeps the lines before the cut.
LegacyRecord<LegacyChat> DamagedChat(LegacyChat chat)
{
    LegacyRecord<LegacyChat> record = Damaged<LegacyChat>(true);
    // A conversation cut before its first kept line has nothing worth writing, so keepsItem stays
    // false.
    record.keepsItem = !chat.lines.empty();
    record.item = std::move(chat);
    return record;
}

template <typename Item> LegacyRecord<Item> Found(Item item)
{
    LegacyRecord<Item> record;
    record.state = LegacyRecord<Item>::kItem;
    record.item = std::move(item);
    return record;
}

// The index record, or nothing when the index ends inside it.
std::optional<QByteArrayView> IndexRecord(QByteArrayView index, size_t record, size_t size)
{
    // Record r spans bytes r*size up to (r+1)*size. The first test keeps the subtraction from
    // going below zero, so a last record cut by the end of the index gives nothing.
    const size_t start = record * size;
    if (start > static_cast<size_t>(index.size()) || size > static_cast<size_t>(index.size()) - start)
        return std::nullopt;
    return index.sliced(static_cast<qsizetype>(start), static_cast<qsizetype>(size));
}

// Owns one iconv descriptor from Windows-1250 to UTF-16LE. Copying is deleted so the descriptor is
// closed exactly once, and when iconv_open fails, Convert reads the bytes as Latin-1 instead.
class Cp1250Converter
{
public:
    Cp1250Converter() : m_handle(iconv_open("UTF-16LE", "CP1250")) {}
    ~Cp1250Converter()
    {
        if (IsOpen())
            iconv_close(m_handle);
    }
    Cp1250Converter(const Cp1250Converter&) = delete;
    Cp1250Converter& operator=(const Cp1250Converter&) = delete;

    QString Convert(QByteArrayView bytes)
    {
        if (!IsOpen())
            return QString::fromLatin1(bytes);
        // Resets the descriptor's shift state so the previous conversion cannot affect this one.
        iconv(m_handle, nullptr, nullptr, nullptr, nullptr);
        // One UTF-16 unit per input byte is enough: Windows-1250 is a single-byte code page whose
        // characters all lie in the Basic Multilingual Plane, and a replacement also takes one
        // unit for one byte.
        std::u16string output(static_cast<size_t>(bytes.size()), u'\0');
        char* in = const_cast<char*>(bytes.data());
        size_t inLeft = static_cast<size_t>(bytes.size());
        char* out = reinterpret_cast<char*>(output.data());
        size_t outLeft = output.size() * sizeof(char16_t);
        // A successful call uses up all the input and ends the loop. On an undefined byte (EILSEQ)
        // or an incomplete one (EINVAL), one U+FFFD is written, that byte is stepped over and
        // conversion resumes; any other error stops with what has been written so far. Example:
        // "a\x81z\x8c" gives a, U+FFFD, z and Ś.
        while (inLeft > 0) {
            if (iconv(m_handle, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1))
                break;
            if (errno != EILSEQ && errno != EINVAL)
                break;
            const char16_t replacement = u'\uFFFD';
            std::memcpy(out, &replacement, sizeof replacement);
            out += sizeof replacement;
            outLeft -= sizeof replacement;
            ++in;
            --inLeft;
        }
        // The units written are the buffer size less the units still free.
        const size_t written = output.size() - outLeft / sizeof(char16_t);
        return QString::fromUtf16(output.data(), static_cast<qsizetype>(written));
    }

private:
    // iconv_open reports failure by returning (iconv_t)-1.
    bool IsOpen() const { return m_handle != reinterpret_cast<iconv_t>(-1); }

    iconv_t m_handle;
};

} // namespace

// Rounds up, so a cut last record still counts and later reads as damaged: 109 bytes of 56-byte
// records give (109 + 55) / 56 = 2. An empty index gives 0; recordSize must not be zero.
size_t CLegacyArchiveReader::RecordCount(QByteArrayView index, size_t recordSize)
{
    const size_t size = static_cast<size_t>(index.size());
    return (size + recordSize - 1) / recordSize;
}

LegacyRecord<LegacyMessage> CLegacyArchiveReader::ReadMessage(QByteArrayView index, QByteArrayView data, size_t record)
{
    // A record cut by the end of the index is damage in the index, not in the data.
    const std::optional<QByteArrayView> fields = IndexRecord(index, record, kMessageRecordSize);
    if (!fields)
        return Damaged<LegacyMessage>(false);
    // Message record layout: id in bytes 0 to 31, OLE date at 32, direction byte at 40, text
    // offset at 44 and text length at 48.
    const int32_t offset = ReadLittle<int32_t>(*fields, 44);
    const int32_t length = ReadLittle<int32_t>(*fields, 48);
    if (offset < 0 || length < 0)
        return Damaged<LegacyMessage>(false);
    // An empty text is skipped before its offset is checked, so a zero-length record never reports
    // damage, even with an offset past the data.
    if (length == 0)
        return {};
    // Offset and length are non-negative here, so a failure can only mean the data file is too
    // short.
    const std::optional<QByteArrayView> text = TextAt(data, offset, length);
    if (!text)
        return Damaged<LegacyMessage>(true);
    LegacyMessage message;
    // The date is converted only after the text has been found, so a record with both a bad date
    // and a bad text reports damage rather than a skip.
    message.time = OleDateToTime(ReadLittle<double>(*fields, 32));
    // A failed conversion, or any time at or before 1970-01-01 00:00:00 UTC, is skipped as the
    // format allows; date 0.0, which is 1899-12-30, is one such case.
    if (message.time <= 0)
        return {};
    MapContact(DecodeText(fields->first(kMessageIdSize)), message.contactId, message.netClass);
    message.text = DecodeText(*text);
    // Any non-zero byte at 40 means sent.
    message.flags = DirectionFlags(fields->at(40) != 0);
    return Found(std::move(message));
}

LegacyRecord<LegacySms> CLegacyArchiveReader::ReadSms(QByteArrayView index, QByteArrayView data, size_t record)
{
    const std::optional<QByteArrayView> fields = IndexRecord(index, record, kSmsRecordSize);
    if (!fields)
        return Damaged<LegacySms>(false);
    // SMS record layout: phone in bytes 0 to 15, OLE date at 16, text offset at 28, a 16-bit
    // length at 32 and a 16-bit direction at 34.
    const int32_t offset = ReadLittle<int32_t>(*fields, 28);
    const int16_t length = ReadLittle<int16_t>(*fields, 32);
    if (offset < 0 || length < 0)
        return Damaged<LegacySms>(false);
    if (length == 0)
        return {};
    const std::optional<QByteArrayView> bytes = TextAt(data, offset, length);
    if (!bytes)
        return Damaged<LegacySms>(true);
    // The text ends at its first zero byte, both for the time search and for the stored text.
    const QByteArrayView text = ZeroEnded(*bytes);
    LegacySms sms;
    // A complete "Czas:" time in the text wins over the record's date. value_or takes a value, so
    // the record's date is converted even when it goes unused.
    sms.time = SmsTextTime(text).value_or(OleDateToTime(ReadLittle<double>(*fields, 16)));
    if (sms.time <= 0)
        return {};
    sms.phoneNumber = DecodeText(fields->first(kPhoneSize));
    sms.text = DecodeText(text);
    // Direction zero means sent, the reverse of the byte in message records.
    sms.flags = static_cast<int32_t>(DirectionFlags(ReadLittle<int16_t>(*fields, 34) == 0));
    return Found(std::move(sms));
}

LegacyRecord<LegacyChat> CLegacyArchiveReader::ReadChat(QByteArrayView index, QByteArrayView data, size_t record)
{
    const std::optional<QByteArrayView> fields = IndexRecord(index, record, kChatRecordSize);
    if (!fields)
        return Damaged<LegacyChat>(false);
    // Chat record layout: id in bytes 0 to 31, offset of the first line at 44, the number of lines
    // to keep at 48, and at 52 the key that marks this conversation's lines.
    const int32_t offset = ReadLittle<int32_t>(*fields, 44);
    const int32_t count = ReadLittle<int32_t>(*fields, 48);
    const int32_t key = ReadLittle<int32_t>(*fields, 52);
    // A zero or negative count is skipped before the offset is checked.
    if (count <= 0)
        return {};
    // An offset outside the data is damage in the index. An offset equal to the data size reads no
    // lines, so the conversation is skipped.
    if (offset < 0 || offset > data.size())
        return Damaged<LegacyChat>(false);
    LegacyChat chat;
    MapContact(DecodeText(fields->first(kChatIdSize)), chat.contactId, chat.netClass);
    // Each line is a 24-byte header (OLE date at 0, direction byte at 8, hidden byte at 9, text
    // length at 12, key at 16) followed by its text; lines of other conversations can lie in
    // between.
    qsizetype at = offset;
    // Only kept lines count toward count, so the walk can pass any number of foreign or hidden
    // lines. It also stops at the end of the data, which leaves a short conversation as a found
    // item.
    while (static_cast<int64_t>(chat.lines.size()) < count && at < data.size()) {
        const std::optional<QByteArrayView> header = TextAt(data, at, kChatLineHeaderSize);
        const std::optional<QByteArrayView> text =
            header ? TextAt(data, at + static_cast<qsizetype>(kChatLineHeaderSize), ReadLittle<int32_t>(*header, 12))
                   : std::nullopt;
        // A header or text running past the end, or a negative length, ends the walk as data
        // damage with the lines read so far. text is set only when header is set, so header can be
        // dereferenced below.
        if (!text)
            return DamagedChat(std::move(chat));
        // The position moves past every line, kept or not, before the filter below.
        at += static_cast<qsizetype>(kChatLineHeaderSize) + text->size();
        if (header->at(9) != 0 || ReadLittle<int32_t>(*header, 16) != key)
            continue;
        LegacyChatLine line;
        line.text = DecodeText(*text);
        // Unlike messages, a line keeps whatever time its date gives, even a failed or negative
        // one.
        line.time = OleDateToTime(ReadLittle<double>(*header, 0));
        line.flags = DirectionFlags(header->at(8) != 0);
        chat.lines.push_back(std::move(line));
    }
    // Every line read was hidden or belonged to another conversation, so the record is skipped.
    if (chat.lines.empty())
        return {};
    return Found(std::move(chat));
}

int64_t CLegacyArchiveReader::OleDateToTime(double date)
{
    // NaN, the infinities and dates outside the years 100 to 9999 are rejected before any cast to
    // int64_t. mktime normalizes the failure fields, and the tests expect the result to be at most
    // zero, which ReadMessage and ReadSms skip through their time checks.
    if (!std::isfinite(date) || date < kFirstOleDay || date >= kEndOleDay)
        return LocalTime(-1, -2, -1, -1, -1, -1);
    const double whole = std::trunc(date);
    int64_t days = static_cast<int64_t>(whole);
    // The time of day is the fraction taken by absolute value, as OLE dates count it for days
    // before 1899-12-30, so -1.25 is 1899-12-29 06:00. Rounding can reach 86400 seconds, which
    // carries into the next day: 40000 - 0.4/86400 becomes midnight of day 40000.
    int64_t seconds = std::llround(std::fabs(date - whole) * kSecondsPerDay);
    if (seconds >= kSecondsPerDay) {
        seconds -= kSecondsPerDay;
        ++days;
    }
    int year = 0;
    int month = 0;
    int day = 0;
    // Example: 40000.5 gives day 40000 and 43200 seconds; 40000 - 25569 = 14431 days after 1970 is
    // 2009-07-06, at 12:00:00 local time.
    CivilFromDays(days + kOleEpochDay, year, month, day);
    const int secondOfDay = static_cast<int>(seconds);
    return LocalTime(year, month, day, secondOfDay / 3600, secondOfDay / 60 % 60, secondOfDay % 60);
}

std::optional<int64_t> CLegacyArchiveReader::SmsTextTime(QByteArrayView text)
{
    // Fixed positions after the match: year at 7, month at 12, day at 15, hour at 18, minute at
    // 21, second at 24, ending at 26. The separator bytes between them are not checked.
    constexpr qsizetype kFieldsEnd = 26;
    // Only the first "Czas:" is tried; a later one is never looked at.
    const qsizetype at = text.indexOf(QByteArrayView("Czas:"));
    if (at < 0 || text.size() - at < kFieldsEnd)
        return std::nullopt;
    const std::optional<int> year = Digits(text, at + 7, 4);
    const std::optional<int> month = Digits(text, at + 12, 2);
    const std::optional<int> day = Digits(text, at + 15, 2);
    const std::optional<int> hour = Digits(text, at + 18, 2);
    const std::optional<int> minute = Digits(text, at + 21, 2);
    const std::optional<int> second = Digits(text, at + 24, 2);
    if (!year || !month || !day || !hour || !minute || !second)
        return std::nullopt;
    // The fields are not range-checked; mktime normalizes them, so month 13 rolls into January of
    // the next year.
    return LocalTime(*year, *month, *day, *hour, *minute, *second);
}

void CLegacyArchiveReader::MapContact(const QString& id, QString& contactId, QString& netClass)
{
    // Leading blanks and a sign are read and trailing text is ignored. So "101x" and "  4000" are
    // numbers that keep the id unchanged, while "100", "-12345", "alice" and "" are logins.
    if (LeadingNumber(id) > kLargestTlenNumber) {
        contactId = id;
        netClass = QStringLiteral("GG");
        return;
    }
    // An empty id becomes "@" followed by ZAQ_TLEN_DOMAIN.
    contactId = id + u'@' + QString::fromUtf16(ZAQ_TLEN_DOMAIN);
    netClass = QStringLiteral("TLEN");
}

QString CLegacyArchiveReader::DecodeText(QByteArrayView bytes)
{
    // One converter per thread: each holds its own iconv descriptor, which carries conversion
    // state and is reset on every call, so concurrent callers never share one.
    thread_local Cp1250Converter converter;
    return converter.Convert(ZeroEnded(bytes));
}
