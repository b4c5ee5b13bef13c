/*
 * Plays a scripted phone as a byte-driven state machine. Receive sends each byte either to
 * command-line assembly or, after AT+CMGS, into a message body that Ctrl-Z sends or Escape
 * cancels. A complete line goes to Execute, which checks the script's special commands (unplug,
 * drip, silent, endless) before the few AT commands it knows. Answers come back as FakePhoneWrite
 * records and are never written here. An accepted PDU that asks for a status report queues a
 * PendingReport, and Poll later turns due reports into +CDS lines or stored SR messages, as
 * AT+CNMI chose. m_now dates the unplug, drip and report deadlines.
 */
#include "FakePhoneModem.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <ctime>

namespace {

constexpr char kCtrlZ = 0x1A;
constexpr char kEscape = 0x1B;
constexpr size_t kLongestLine = 4096;
constexpr int kMemoryCapacity = 30;
// The phone's service centre, +48601000310.
constexpr const char* kSmscField = "07918406010013F0";

const std::string kOk = "\r\nOK\r\n";
const std::string kError = "\r\nERROR\r\n";
const std::string kPrompt = "\r\n> ";

std::string CmsError(int code)
{
    return "\r\n+CMS ERROR: " + std::to_string(code) + "\r\n";
}

// The command in capitals, quoted parts as they stand.
std::string UpperOutsideQuotes(const std::string& text)
{
    // Quoted text keeps its case: at+cpms="sm" becomes AT+CPMS="sm", so quoted arguments are
    // compared as typed.
    std::string upper = text;
    bool quoted = false;
    for (char& c : upper) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return upper;
}

std::string Trimmed(const std::string& text)
{
    // Text made only of blanks and line ends trims to empty.
    const size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(" \t\r\n") + 1 - begin);
}

std::string Unquoted(const std::string& text)
{
    const std::string trimmed = Trimmed(text);
    // Only one pair of quotes is taken off, and only when it encloses the whole trimmed text.
    if (trimmed.size() >= 2 && trimmed.front() == '"' && trimmed.back() == '"')
        return trimmed.substr(1, trimmed.size() - 2);
    return trimmed;
}

std::vector<std::string> Fields(const std::string& text)
{
    // There is always at least one field: "" gives one empty field, and "a,,b" gives three.
    std::vector<std::string> fields;
    size_t begin = 0;
    for (;;) {
        const size_t comma = text.find(',', begin);
        fields.push_back(text.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin));
        if (comma == std::string::npos)
            return fields;
        begin = comma + 1;
    }
}

bool ReadNumber(const std::string& text, int low, int high, int& value)
{
    const std::string trimmed = Trimmed(text);
    int read = 0;
    // The whole trimmed text must be one decimal number in [low, high]; "12x" fails because
    // parsing stops before the x.
    const auto [end, failure] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), read);
    if (trimmed.empty() || failure != std::errc() || end != trimmed.data() + trimmed.size() || read < low ||
        read > high)
        return false;
    value = read;
    return true;
}

std::vector<unsigned char> Octets(const std::string& hex)
{
    std::vector<unsigned char> octets;
    // A trailing odd hex digit is dropped.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        octets.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return octets;
}

std::string Hex(unsigned value)
{
    static const char digits[] = "0123456789ABCDEF";
    // Gives two upper-case hex digits of the low byte: 255 gives "FF".
    return {digits[(value >> 4) & 0xF], digits[value & 0xF]};
}

// The octets of the TPDU, the PDU without its service-centre field; negative when the field runs past the PDU.
int TpduLength(const std::string& pdu)
{
    const std::vector<unsigned char> octets = Octets(pdu);
    if (octets.empty())
        return -1;
    // Example: a PDU of 20 octets whose first octet is 7 has a service-centre field of 8 octets,
    // which leaves 20-1-7 = 12.
    return static_cast<int>(octets.size()) - 1 - octets[0];
}

// A time stamp of seven semi-octets in local time, zone digits zero.
std::string TimeStamp(std::chrono::system_clock::time_point when)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local = {};
    localtime_r(&seconds, &local);
    std::string stamp;
    for (const int value :
         {local.tm_year % 100, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, 0})
        stamp += Hex(static_cast<unsigned>((value % 10) << 4 | value / 10));
    return stamp;
}

} // namespace

CFakePhoneModem::CFakePhoneModem(FakePhoneScript script, LogFunction log)
    : m_script(std::move(script)), m_log(std::move(log)), m_textMode(m_script.textMode)
{
    // Script messages are stored first and in script order, so each memory numbers them from 1.
    for (const FakeStoredMessage& message : m_script.stored)
        Store(message.memory, message.stat, message.pdu);
    // The script's setting is applied as if AT+CNMI had been sent, before any report exists.
    if (!m_script.initialCnmi.empty())
        SetIndication(m_script.initialCnmi);
}

std::vector<FakePhoneWrite> CFakePhoneModem::Receive(std::string_view bytes, Clock::time_point now)
{
    std::vector<FakePhoneWrite> out;
    m_now = now;
    // Any byte ends endless lines, even one typed into a message.
    if (m_endless && !bytes.empty()) {
        m_endless = false;
        m_log("endless lines end");
    }
    for (size_t at = 0; at < bytes.size(); ++at) {
        if (m_state == State::Command) {
            ReceiveCommandByte(bytes, at, out);
            continue;
        }
        const char byte = bytes[at];
        if (byte == kCtrlZ) {
            // With whole-line echo, the message comes back once, just before the answer to Ctrl-Z.
            if (m_script.echo == FakeEcho::Whole)
                Echo(m_message, out);
            // The state is read before it resets: Pdu answers through TakePdu, Text through
            // TakeText.
            out.push_back({m_state == State::Pdu ? TakePdu() : TakeText()});
            m_state = State::Command;
            m_message.clear();
        } else if (byte == kEscape) {
            m_log("message cancelled");
            m_state = State::Command;
            m_message.clear();
            // Escape answers OK, and nothing is sent.
            out.push_back({kOk});
        } else {
            ReceiveMessageByte(byte, out);
        }
    }
    return out;
}

void CFakePhoneModem::ReceiveCommandByte(std::string_view bytes, size_t& at, std::vector<FakePhoneWrite>& out)
{
    const char byte = bytes[at];
    if (m_script.echo == FakeEcho::Bytes)
        Echo(std::string(1, byte), out);
    // CR ends a line. An LF right behind it in the same chunk is taken here; an LF that arrives in
    // the next read is skipped by the leading-byte check below.
    if (byte == '\r') {
        std::string echoed = m_line + '\r';
        if (at + 1 < bytes.size() && bytes[at + 1] == '\n') {
            echoed += '\n';
            if (m_script.echo == FakeEcho::Bytes)
                Echo("\n", out);
            ++at;
        }
        if (m_script.echo == FakeEcho::Whole)
            Echo(echoed, out);
        const std::string command = Trimmed(m_line);
        m_line.clear();
        if (!command.empty()) {
            const std::string answer = Execute(command);
            if (!answer.empty())
                out.push_back({answer});
        }
        return;
    }
    // A leading LF or space never starts a command.
    if (m_line.empty() && (byte == '\n' || byte == ' ')) {
        if (m_script.echo == FakeEcho::Whole)
            Echo(std::string(1, byte), out);
        return;
    }
    // An over-long line is thrown away with ERROR, together with the byte that overflowed it.
    if (m_line.size() >= kLongestLine) {
        m_log("command line too long");
        m_line.clear();
        out.push_back({kError});
        return;
    }
    m_line += byte;
}

void CFakePhoneModem::ReceiveMessageByte(char byte, std::vector<FakePhoneWrite>& out)
{
    if (m_script.echo == FakeEcho::Bytes)
        Echo(std::string(1, byte), out);
    // An over-long message goes back to command state, so the bytes that follow are read as
    // command bytes.
    if (m_message.size() >= kLongestLine) {
        m_log("message too long");
        m_state = State::Command;
        m_message.clear();
        out.push_back({CmsError(304)});
        return;
    }
    m_message += byte;
}

void CFakePhoneModem::Echo(std::string text, std::vector<FakePhoneWrite>& out) const
{
    if (m_script.echo == FakeEcho::None || text.empty())
        return;
    // Byte echoes are spaced by echoPauseMs each; a whole-line echo has no pause.
    out.push_back({std::move(text), m_script.echo == FakeEcho::Bytes ? m_script.echoPauseMs : 0});
}

std::string CFakePhoneModem::Execute(const std::string& command)
{
    m_log("command " + command);
    const std::string upper = UpperOutsideQuotes(command);
    // The unplug is noted only once and before the silence and drip checks, so it still takes
    // effect then; otherwise the command also gets its normal answer.
    if (!m_script.unplugCommand.empty() && upper == m_script.unplugCommand && !m_unplugDue) {
        m_unplugDue = m_now + std::chrono::milliseconds(m_script.unplugDelayMs);
        m_log("line drops in " + std::to_string(m_script.unplugDelayMs) + " ms");
    }
    // While dripping or silent, each later command is logged but gets no answer.
    if (IsDripping() || m_silent)
        return {};
    if (!m_script.dripCommand.empty() && upper == m_script.dripCommand) {
        StartDripping();
        return {};
    }
    if (!m_script.silentCommand.empty() && upper == m_script.silentCommand) {
        m_silent = true;
        m_log("silent from now on");
        return {};
    }
    if (!m_script.endlessCommand.empty() && upper == m_script.endlessCommand) {
        m_endless = true;
        m_log("endless lines begin");
        return {};
    }
    // These answer OK and change nothing; echo follows the script alone.
    if (upper == "AT" || upper == "ATZ" || upper == "ATE0" || upper == "ATE1")
        return kOk;
    const size_t equals = upper.find('=');
    const std::string name = upper.substr(0, equals);
    const std::string argument = equals == std::string::npos ? std::string() : upper.substr(equals + 1);
    // Any other command without '=', such as AT+CMGF?, answers ERROR.
    if (equals == std::string::npos)
        return kError;
    if (name == "AT+CMGF") {
        int mode = 0;
        // A text-only script refuses PDU mode.
        if (!ReadNumber(argument, 0, 1, mode) || (mode == 0 && m_script.textOnly))
            return kError;
        m_textMode = mode == 1;
        return kOk;
    }
    if (name == "AT+CPMS")
        return SelectMemory(argument);
    if (name == "AT+CNMI")
        return SetIndication(argument);
    if (name == "AT+CMGS")
        return StartSending(argument);
    if (name == "AT+CMGL")
        return List(argument);
    if (name == "AT+CMGR")
        return Read(argument);
    return kError;
}

std::string CFakePhoneModem::SelectMemory(const std::string& arguments)
{
    std::vector<std::string> memories;
    for (const std::string& field : Fields(arguments)) {
        const std::string memory = Unquoted(field);
        if (memory.empty())
            continue;
        const bool known = memory == "MT" || memory == "ME" || memory == "SM" || memory == "SR";
        // One unknown or refused memory fails the whole command and leaves the read memory as it
        // was.
        if (!known || m_script.refusedMemories.count(memory) != 0) {
            m_log("memory " + memory + " refused");
            return CmsError(302);
        }
        memories.push_back(memory);
    }
    if (memories.empty())
        return kError;
    // Reading uses only the first memory, and its count is given for all three. Example: two
    // messages in SM give "+CPMS: 2,30,2,30,2,30".
    m_readMemory = memories.front();
    const std::string used = std::to_string(Messages(m_readMemory).size());
    const std::string counts = used + "," + std::to_string(kMemoryCapacity);
    return "\r\n+CPMS: " + counts + "," + counts + "," + counts + "\r\n" + kOk;
}

std::string CFakePhoneModem::SetIndication(const std::string& setting)
{
    // The refusal compares the argument as received, upper-cased outside quotes.
    if (m_script.refusedCnmi.count(setting) != 0) {
        m_log("indication " + setting + " refused");
        return kError;
    }
    const std::vector<std::string> fields = Fields(setting);
    int reports = 0;
    // At most five fields. The fourth field is the report mode 0 to 2, and an empty or missing
    // field means 0: "2,1,0,1,0" gives 1.
    if (fields.size() > 5 ||
        (fields.size() >= 4 && !Trimmed(fields[3]).empty() && !ReadNumber(fields[3], 0, 2, reports)))
        return kError;
    m_reportIndication = reports;
    // Reports that fell due before they were asked for come their delay after the asking, not together with its OK.
    if (reports != 0) {
        // A report's due time moves to at least reportDelayMs after this command.
        for (PendingReport& report : m_reports)
            report.due = std::max(report.due, m_now + std::chrono::milliseconds(m_script.reportDelayMs));
    }
    return kOk;
}

std::string CFakePhoneModem::StartSending(const std::string& argument)
{
    if (m_textMode) {
        m_state = State::Text;
        return kPrompt;
    }
    // In PDU mode the announced TPDU length (1 to 255) is kept and checked at Ctrl-Z; text mode
    // ignores the argument.
    if (!ReadNumber(argument, 1, 255, m_announcedLength))
        return kError;
    m_state = State::Pdu;
    return kPrompt;
}

std::string CFakePhoneModem::List(const std::string& argument) const
{
    if (m_textMode)
        return CmsError(302);
    if (m_script.refusedListings.count(m_readMemory) != 0) {
        m_log("listing of " + m_readMemory + " refused");
        return CmsError(302);
    }
    int wanted = 0;
    if (!ReadNumber(argument, 0, 4, wanted))
        return kError;
    std::string answer = "\r\n";
    for (const Stored* message : Messages(m_readMemory)) {
        // Mode 4 lists every message; any other mode lists only those with that stat.
        if (wanted != 4 && message->stat != wanted)
            continue;
        answer += "+CMGL: " + std::to_string(message->index) + "," + std::to_string(message->stat) + ",," +
                  std::to_string(std::max(0, TpduLength(message->pdu))) + "\r\n" + message->pdu + "\r\n";
    }
    return answer + kOk;
}

std::string CFakePhoneModem::Read(const std::string& argument) const
{
    if (m_textMode)
        return CmsError(302);
    int index = 0;
    // A valid index that matches no message in the read memory falls through to CMS error 321.
    if (!ReadNumber(argument, 0, 100000, index))
        return kError;
    for (const Stored* message : Messages(m_readMemory)) {
        if (message->index == index)
            return "\r\n+CMGR: " + std::to_string(message->stat) + ",," +
                   std::to_string(std::max(0, TpduLength(message->pdu))) + "\r\n" + message->pdu + "\r\n" + kOk;
    }
    return CmsError(321);
}

std::string CFakePhoneModem::TakePdu()
{
    const std::string pdu = m_message;
    m_log("pdu " + pdu);
    // Ctrl-Z is refused unless the PDU's TPDU length equals the number given in AT+CMGS.
    if (!IsHexPdu(pdu) || TpduLength(pdu) != m_announcedLength) {
        m_log("pdu refused: " + std::to_string(m_announcedLength) + " octets announced");
        return CmsError(304);
    }
    const std::vector<unsigned char> octets = Octets(pdu);
    const size_t tpdu = 1 + octets[0];
    // First octet, reference, address length in digits and type of address.
    if (octets.size() < tpdu + 4 || (octets[tpdu] & 0x03) != 0x01) {
        m_log("pdu refused: not an SMS-SUBMIT");
        return CmsError(304);
    }
    // The address length counts digits, rounded up to octets, plus two octets for length and type:
    // 11 digits make 2+6 = 8.
    const size_t addressOctets = 2 + (octets[tpdu + 2] + 1) / 2;
    if (octets.size() < tpdu + 2 + addressOctets) {
        m_log("pdu refused: the address runs past its end");
        return CmsError(304);
    }
    // Scripted errors come only after the format checks above have passed.
    if (const std::optional<std::string> error = ScriptedError(pdu))
        return *error;
    // A drip command of "PDU" starts dripping on a valid PDU instead of answering it.
    if (m_script.dripCommand == "PDU") {
        StartDripping();
        return {};
    }
    // References cycle from 1 to 255: after 255 comes 1.
    m_lastReference = m_lastReference % 255 + 1;
    m_log("sent with reference " + std::to_string(m_lastReference));
    const bool reportWanted = (octets[tpdu] & 0x20) != 0;
    if (reportWanted && m_script.report)
        m_reports.push_back({m_now + std::chrono::milliseconds(m_script.reportDelayMs), m_lastReference,
                             pdu.substr(2 * (tpdu + 2), 2 * addressOctets), std::chrono::system_clock::now()});
    return "\r\n+CMGS: " + std::to_string(m_lastReference) + "\r\n" + kOk;
}

std::string CFakePhoneModem::TakeText()
{
    m_log("text " + m_message);
    m_lastReference = m_lastReference % 255 + 1;
    return "\r\n+CMGS: " + std::to_string(m_lastReference) + "\r\n" + kOk;
}

std::optional<std::string> CFakePhoneModem::ScriptedError(const std::string& pdu)
{
    std::string upper = pdu;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    for (FakeCmsError& error : m_script.cmsErrors) {
        // "*" matches every PDU, a count of 0 is used up, and a negative count never runs out; the
        // first match in script order wins.
        if ((error.pdu != "*" && error.pdu != upper) || error.times == 0)
            continue;
        if (error.times > 0)
            --error.times;
        m_log("pdu refused with +CMS ERROR: " + std::to_string(error.code));
        return CmsError(error.code);
    }
    return std::nullopt;
}

std::vector<FakePhoneWrite> CFakePhoneModem::Poll(Clock::time_point now)
{
    std::vector<FakePhoneWrite> out;
    // At most one dot per call. The next one counts from `now` rather than from the missed time,
    // so a late poll never brings a burst.
    if (m_nextDrip && *m_nextDrip <= now) {
        out.push_back({"."});
        m_nextDrip = now + std::chrono::milliseconds(m_script.dripIntervalMs);
    }
    // Reports wait in m_reports while AT+CNMI gave mode 0 or while a message is being typed.
    if (!ReportsCanGoOut())
        return out;
    const auto due = [now](const PendingReport& report) { return report.due <= now; };
    for (const PendingReport& report : m_reports) {
        if (due(report))
            out.push_back({DeliverReport(report)});
    }
    // The same `now` decides both loops, so exactly the delivered reports are removed.
    m_reports.erase(std::remove_if(m_reports.begin(), m_reports.end(), due), m_reports.end());
    return out;
}

std::optional<CFakePhoneModem::Clock::time_point> CFakePhoneModem::NextWriteDue() const
{
    // Reports that cannot go out yet add no wake-up time, so they do not shorten the caller's
    // wait.
    if (!ReportsCanGoOut() || m_reports.empty())
        return m_nextDrip;
    const Clock::time_point report =
        std::min_element(m_reports.begin(), m_reports.end(), [](const PendingReport& a, const PendingReport& b) {
            return a.due < b.due;
        })->due;
    return m_nextDrip ? std::min(report, *m_nextDrip) : report;
}

void CFakePhoneModem::StartDripping()
{
    m_nextDrip = m_now + std::chrono::milliseconds(m_script.dripIntervalMs);
    m_log("dripping begins, a byte every " + std::to_string(m_script.dripIntervalMs) + " ms");
}

bool CFakePhoneModem::ReportsCanGoOut() const
{
    return m_reportIndication != 0 && m_state == State::Command;
}

std::string CFakePhoneModem::DeliverReport(const PendingReport& report)
{
    // The report is built as hex text: a fixed first field, the reference, the recipient as
    // submitted, the send and delivery time stamps, and the script's status.
    const std::string tpdu = "06" + Hex(static_cast<unsigned>(report.reference)) + report.recipient +
                             TimeStamp(report.sent) + TimeStamp(std::chrono::system_clock::now()) +
                             Hex(static_cast<unsigned>(m_script.reportStatus));
    // The length counts octets, which is two hex characters each.
    const std::string length = std::to_string(tpdu.size() / 2);
    // Mode 1 shows the report at once; any other nonzero mode stores it in SR and announces its
    // index.
    if (m_reportIndication == 1) {
        const std::string pdu = m_script.reportWithoutSmsc ? tpdu : kSmscField + tpdu;
        m_log("report " + pdu + " shown");
        return "\r\n+CDS: " + length + "\r\n" + pdu + "\r\n";
    }
    const int index = Store("SR", 0, kSmscField + tpdu);
    m_log("report " + std::string(kSmscField) + tpdu + " stored in SR at " + std::to_string(index));
    return "\r\n+CDSI: \"SR\"," + std::to_string(index) + "\r\n";
}

std::vector<const CFakePhoneModem::Stored*> CFakePhoneModem::Messages(const std::string& memory) const
{
    std::vector<const Stored*> messages;
    // MT reads ME and then SM as one memory; a memory that holds no messages is skipped.
    for (const std::string& name : memory == "MT" ? std::vector<std::string>{"ME", "SM"} : std::vector{memory}) {
        const auto found = m_memories.find(name);
        if (found == m_memories.end())
            continue;
        for (const Stored& message : found->second)
            messages.push_back(&message);
    }
    return messages;
}

int CFakePhoneModem::Store(const std::string& memory, int stat, const std::string& pdu)
{
    std::vector<Stored>& messages = m_memories[memory];
    // Each new index is one past the memory's last, so a memory numbers its messages from 1
    // upward.
    const int index = messages.empty() ? 1 : messages.back().index + 1;
    messages.push_back({index, stat, pdu});
    return index;
}
