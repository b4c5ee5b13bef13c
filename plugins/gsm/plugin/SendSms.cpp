/*
 * Sends one job's text to each recipient still pending, through a phone driven with AT commands.
 * SendSms copies the profile from the job; CSmsSend::Run splits the text, connects, puts the phone
 * in PDU mode, then submits every part with AT+CMGS, trying once more after a temporary error, and
 * may wait for a delivery report after a recipient's last part. Progress goes to the job's log
 * list, as new lines or as text added to the last one. Two process-wide atomics are shared by all
 * sends: a divisor that shortens pauses, and a stop flag given to each link. Run answers 0 when
 * every recipient got all parts, 1 when a recipient or the link failed, 2 for bad input.
 */
#include "SendSms.h"

#include "DeliveryReport.h"
#include "GsmLinkConfig.h"
#include "MobileCore.h"
#include "PhoneLink.h"
#include "PduEncoder.h"
#include "SmsTextParts.h"

#include <QRandomGenerator>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

constexpr int kCommandTimeoutMs = 500;
constexpr int kPduTimeoutMs = 45000;
constexpr int kReportTimeoutMs = 45000;
constexpr int kAfterPduPauseMs = 500;
constexpr int kRetryPauseMs = 5000;
constexpr int kReportLinePauseMs = 500;
constexpr int kReportEndPauseMs = 4000;
constexpr int kValidity = 0xAA;

// Divides only the pauses, never a command's time-out.
std::atomic<int> g_pauseDivisor{1};
// Set at unload; each link polls it through SetStopFlag.
std::atomic<bool> g_sendsStopped{false};

// What the phone sent after it accepted a PDU: its answer from the "+CMGS:" line on (all of it without that line).
std::string AfterAcceptance(const std::string& answer)
{
    // For example, "...+CMGS: 12\r\n\r\nOK" yields "+CMGS: 12\r\n\r\nOK"; with no "+CMGS:" the
    // whole answer is kept, so nothing the phone sent is lost.
    const size_t accepted = answer.find("+CMGS:");
    return accepted == std::string::npos ? answer : answer.substr(accepted);
}

int RandomReference()
{
    // QRandomGenerator's upper bound is exclusive, so the value is 1 to 254: never 0, and it fits
    // one byte.
    return static_cast<int>(QRandomGenerator::global()->bounded(1, 255));
}

// A recipient as the phone takes it: the digits alone; a "+" before the first digit marks it international.
struct PhoneNumber
{
    std::string digits;
    bool international = false;
};

PhoneNumber ToPhoneNumber(const QString& recipient)
{
    PhoneNumber number;
    const QString trimmed = recipient.trimmed();
    // "+" counts only as the first character after trimming; every other non-digit is dropped, so
    // " +48 600-123-456 " gives "48600123456", international.
    number.international = trimmed.startsWith(u'+');
    for (const QChar c : trimmed)
        if (c >= u'0' && c <= u'9')
            number.digits += static_cast<char>(c.unicode());
    return number;
}

class CSmsSend
{
public:
    CSmsSend(zaqSmsJob& job, const GsmLinkConfig& config) : m_job(job), m_config(config) {}

    int32_t Run();

private:
    // Add and Append differ only in the flag they pass to the job's log.
    void Add(const QString& text) { Log(text, 0); }
    void Append(const QString& text) { Log(text, 1); }
    void Log(const QString& text, int32_t append)
    {
        LogProgress(m_job.logList, reinterpret_cast<const char16_t*>(text.utf16()), append);
    }

    bool Exchange(const std::string& command, const std::string& expected, const std::string& lineEnding,
                  std::string* answer, int timeoutMs)
    {
        // "ERROR" ends every exchange as a failure, whatever answer the caller expects.
        return m_phone->Exchange(command, expected, lineEnding, "ERROR", answer, timeoutMs);
    }
    // For example, the 5000 ms retry pause with a divisor of 10 lasts 500 ms; max(1, …) keeps a 0
    // from dividing.
    void Pause(int milliseconds) { m_phone->Pause(milliseconds / std::max(1, g_pauseDivisor.load())); }

    bool Connect();
    bool Initialise();
    bool SendToRecipient(int recipient);
    bool SendPart(const SmsSubmitParams& params, std::string& answer);
    void WaitForReport(const PhoneNumber& number, const std::string& sentAnswer);
    bool JudgeReadReport(const std::string& early, const PhoneNumber& number, const std::string& sentAnswer);
    void GiveBackEarlyLine(const std::string& early, const std::string& token);
    std::optional<std::string> ReadStoredReport(const std::string& early);
    void JudgeAndShow(const std::string& pdu, const PhoneNumber& number, std::optional<int> reference);
    void Disconnect();

    zaqSmsJob& m_job;
    // A copy of the profile, taken from the job data in SendSms.
    GsmLinkConfig m_config;
    // Null until Connect, and again after a failed Initialise or after Disconnect.
    std::unique_ptr<CMobileCore> m_phone;
    std::vector<std::string> m_parts;
    // Recipients times parts, for the progress line's overall count; m_runningPart counts across
    // recipients.
    int m_overallParts = 0;
    int m_runningPart = 0;
};

int32_t CSmsSend::Run()
{
    Add(QStringLiteral("Parametry... OK"));
    // A null text becomes an empty one, which splits into a single empty part.
    m_parts = SplitSmsText(QString::fromUtf16(m_job.text != nullptr ? m_job.text : u"").toStdString());
    // An unknown connection ends the job with 2 before any link is opened.
    if (!IsKnownConnection(m_config.connection))
        return 2;
    if (!Connect() || !Initialise())
        return 1;
    // Every recipient is counted, pending or not, so 3 recipients with 2 parts give 6 even when
    // one of them is skipped.
    m_overallParts = m_job.count * static_cast<int>(m_parts.size());
    bool anyPending = false;
    for (int recipient = 0; recipient < m_job.count; ++recipient) {
        if (m_job.pending[recipient] == 0)
            continue;
        // One recipient's failure does not stop the loop; the next recipient is tried on the same
        // link.
        if (!SendToRecipient(recipient))
            anyPending = true;
    }
    Disconnect();
    // Run returns before this line on a failed connection, and Disconnect needs an open link.
    return anyPending ? 1 : 0;
}

bool CSmsSend::Connect()
{
    Add(QStringLiteral("Lączenie... "));
    m_phone = OpenPhoneLink(m_config);
    Append(m_phone ? QStringLiteral("OK") : QStringLiteral("Błąd"));
    // The stop flag is set at once, so every later exchange of this send can be cut short.
    if (m_phone)
        m_phone->SetStopFlag(&g_sendsStopped);
    return m_phone != nullptr;
}

// The phone must take PDUs: in text mode it would read AT+CMGS=n as the number n and send the hex as a text.
bool CSmsSend::Initialise()
{
    Add(QStringLiteral("Inicjalizacja... "));
    bool ready = Exchange("AT", "OK", "\r\n", nullptr, kCommandTimeoutMs);
    if (ready) {
        // Echo is switched on, but its answer does not decide readiness; only "AT" and AT+CMGF=0
        // do.
        Exchange("ATE1", "OK", "\r\n", nullptr, kCommandTimeoutMs);
        ready = Exchange("AT+CMGF=0", "OK", "\r\n", nullptr, kCommandTimeoutMs);
    }
    if (!ready) {
        Append(QStringLiteral("Błąd"));
        // The link is dropped here, so Run returns 1 without calling Disconnect.
        m_phone.reset();
        return false;
    }
    Append(QStringLiteral("OK"));
    return true;
}

// True when the recipient got every part.
bool CSmsSend::SendToRecipient(int recipient)
{
    const QString written = QString::fromUtf16(m_job.recipients[recipient]);
    const PhoneNumber number = ToPhoneNumber(written);
    const int total = static_cast<int>(m_parts.size());
    // One concatenation reference per recipient, shared by all its parts; the message reference is
    // drawn anew for each part.
    const int concatReference = RandomReference();
    Add(QStringLiteral("Adresat: %1").arg(written));
    // With no digits the recipient keeps its pending mark and counts as failed.
    if (number.digits.empty()) {
        Append(QStringLiteral("Błąd"));
        return false;
    }
    for (int k = 1; k <= total; ++k) {
        ++m_runningPart;
        Add(QStringLiteral("Wiadomość %1 z %2 (%3 z %4 ogółem)")
                .arg(k)
                .arg(total)
                .arg(m_runningPart)
                .arg(m_overallParts));
        SmsSubmitParams params;
        params.text = m_parts[k - 1];
        params.number = number.digits;
        params.international = number.international ? 1 : 0;
        params.concatenated = total >= 2 ? 1 : 0;
        params.concatReference = total >= 2 ? concatReference : 0;
        params.concatTotal = total >= 2 ? total : 0;
        params.concatSequence = total >= 2 ? k : 0;
        params.messageReference = RandomReference();
        // A report is asked for on the last part only, so a recipient gets at most one.
        params.statusReport = m_config.deliveryReport != 0 && k == total ? 1 : 0;
        params.validityPresent = 1;
        params.validity = kValidity;
        params.flash = m_config.flash != 0 ? 1 : 0;
        std::string answer;
        // A failed part ends this recipient; the parts sent before it have already gone out, and
        // the recipient stays pending.
        if (!SendPart(params, answer))
            return false;
        if (k == total) {
            // The pending mark is cleared before the report wait, so a report that fails or never
            // comes does not make the recipient pending again.
            m_job.pending[recipient] = 0;
            if (m_config.deliveryReport != 0)
                WaitForReport(number, answer);
        }
    }
    return true;
}

bool CSmsSend::SendPart(const SmsSubmitParams& params, std::string& answer)
{
    // The PDU is encoded once and sent again as it is on a retry.
    const std::string pdu = EncodeSubmitPdu(params);
    for (bool retried = false;; retried = true) {
        Add(QStringLiteral("Wysyłam... "));
        // Each attempt selects "SM" storage again and gives AT+CMGS the length from
        // SubmitTpduLength, then waits for the ">" prompt.
        if (!Exchange("AT+CPMS=\"SM\"", "OK", "\r", nullptr, kCommandTimeoutMs) ||
            !Exchange("AT+CMGS=" + std::to_string(SubmitTpduLength(pdu)), ">", "\r", nullptr, kCommandTimeoutMs)) {
            Append(QStringLiteral("Błąd"));
            return false;
        }
        answer.clear();
        // Ctrl-Z ends the PDU input; the whole answer is kept because the report wait looks for
        // the message's reference and an early report in it.
        const bool sent = Exchange(pdu, "OK", "\x1A", &answer, kPduTimeoutMs);
        // The pause comes after a success and after a failure alike.
        Pause(kAfterPduPauseMs);
        if (sent) {
            Append(QStringLiteral("OK"));
            return true;
        }
        Append(QStringLiteral("Błąd"));
        // Only these three codes count as temporary; an error without them, or silence, ends the
        // part at once.
        const bool temporary = answer.find("+CMS ERROR: 38") != std::string::npos ||
                               answer.find("+CMS ERROR: 41") != std::string::npos ||
                               answer.find("+CMS ERROR: 42") != std::string::npos;
        // There are at most two attempts: after a temporary error the 5 s pause leads to one
        // retry, and any second failure returns false.
        if (!temporary || retried)
            return false;
        Add(QStringLiteral("Tymczasowy błąd, ponowienie za 5s..."));
        Pause(kRetryPauseMs);
    }
}

// The report, or its announcement, may come as soon as the phone accepted the PDU: in the PDU's answer or in that
// of a following command. What the phone sent since then is looked at first.
void CSmsSend::WaitForReport(const PhoneNumber& number, const std::string& sentAnswer)
{
    Add(QStringLiteral("Oczekuję na raport... "));
    std::string early = AfterAcceptance(sentAnswer);
    if (JudgeReadReport(early, number, sentAnswer))
        return;
    std::string answer;
    std::optional<std::string> pdu;
    // The first setting asks for reports sent straight to the link as "+CDS:"; when it is refused,
    // the next ones ask for stored reports announced by "+CDSI:", the second without its last
    // option.
    const bool direct = Exchange("AT+CNMI=2,0,0,1,0", "OK", "\r\n", nullptr, kCommandTimeoutMs);
    // The text the phone sent during the setting is added, since the report may have arrived then.
    early += m_phone->Heard();
    if (direct) {
        if (JudgeReadReport(early, number, sentAnswer))
            return;
        GiveBackEarlyLine(early, "+CDS:");
        // A plain "AT" is sent and the exchange waits up to 45 s for "+CDS:" instead of "OK".
        if (!Exchange("AT", "+CDS:", "\r\n", &answer, kReportTimeoutMs)) {
            Append(QStringLiteral("błąd, timeout"));
            Pause(kReportEndPauseMs);
            return;
        }
        pdu = ExtractReportPdu(answer, true);
    } else {
        bool stored = Exchange("AT+CNMI=1,0,0,2,1", "OK", "\r\n", nullptr, kCommandTimeoutMs);
        early += m_phone->Heard();
        if (!stored) {
            stored = Exchange("AT+CNMI=1,0,0,2,0", "OK", "\r\n", nullptr, kCommandTimeoutMs);
            early += m_phone->Heard();
        }
        if (!stored) {
            Append(QStringLiteral("błąd modemu"));
            return;
        }
        const std::optional<std::string> read = ReadStoredReport(early);
        if (!read) {
            Append(QStringLiteral("błąd, timeout"));
            Pause(kReportEndPauseMs);
            return;
        }
        pdu = ExtractReportPdu(*read, false);
    }
    if (pdu)
        JudgeAndShow(*pdu, number, SentMessageReference(sentAnswer));
    else
        Append(QStringLiteral("błąd parsera"));
    // This pause also follows a report the parser could not take.
    Pause(kReportEndPauseMs);
}

// A whole report already read needs no further exchange, which a stop would fail: it is judged at once, and the wait
// ends as after a report that was waited for. False when `early` holds none.
bool CSmsSend::JudgeReadReport(const std::string& early, const PhoneNumber& number, const std::string& sentAnswer)
{
    const std::optional<std::string> pdu = ExtractReportPdu(early, true);
    if (!pdu)
        return false;
    JudgeAndShow(*pdu, number, SentMessageReference(sentAnswer));
    Pause(kReportEndPauseMs);
    return true;
}

// Gives the link back what `early` holds from the first `token` on, so that the wait for that token finds it first;
// the wait's usual second of reading after the token completes a line that was cut.
void CSmsSend::GiveBackEarlyLine(const std::string& early, const std::string& token)
{
    const size_t found = early.find(token);
    // For example, if `early` ends "...OK\r\n+CDS: 6,1", then "+CDS: 6,1" is given back and the
    // wait reads its rest.
    if (found != std::string::npos)
        m_phone->Unread(early.substr(found));
}

// The answer to reading the announced report, with "+CMGR:" renamed "+CDS:"; none when it did not come.
std::optional<std::string> CSmsSend::ReadStoredReport(const std::string& early)
{
    GiveBackEarlyLine(early, "+CDSI:");
    std::string announcement;
    if (!Exchange("AT", "+CDSI:", "\r\n", &announcement, kReportTimeoutMs))
        return std::nullopt;
    const std::optional<ReportLocation> location = ParseReportAnnouncement(announcement);
    if (!location)
        return std::nullopt;
    std::string answer;
    // The storage selection's answer is not checked; the read below decides.
    Exchange("AT+CPMS=\"" + location->storage + "\"", "OK", "\r", &answer, kReportTimeoutMs);
    answer.clear();
    if (!Exchange("AT+CMGR=" + std::to_string(location->index), "OK", "\r", &answer, kReportTimeoutMs))
        return std::nullopt;
    const size_t marker = answer.find("+CMGR:");
    // Six characters are replaced, the length of "+CMGR:", so ExtractReportPdu finds the same
    // prefix as in a report sent straight to the link.
    if (marker != std::string::npos)
        answer.replace(marker, 6, "+CDS:");
    return answer;
}

void CSmsSend::JudgeAndShow(const std::string& pdu, const PhoneNumber& number, std::optional<int> reference)
{
    const ReportJudgement judgement = JudgeReport(pdu, number.digits, reference);
    // The time line is made for every verdict but shown only for Failed and Delivered.
    const QString time = QStringLiteral(" Czas: %1").arg(QString::fromStdString(judgement.dischargeTime));
    switch (judgement.verdict) {
    case ReportVerdict::WrongReport:
        Append(QStringLiteral("błąd (zły raport)"));
        break;
    case ReportVerdict::Failed:
        Append(QStringLiteral("błąd SMSC"));
        Pause(kReportLinePauseMs);
        Add(time);
        Pause(kReportLinePauseMs);
        Add(QStringLiteral(" Kod: %1").arg(judgement.status));
        break;
    case ReportVerdict::Delivered:
        Append(QStringLiteral("dostarczona"));
        Pause(kReportLinePauseMs);
        Add(time);
        break;
    case ReportVerdict::Undecoded:
        Append(QStringLiteral("błąd dekodera"));
        break;
    }
}

void CSmsSend::Disconnect()
{
    Add(QStringLiteral("Rozłączenie... "));
    // The link is closed and only then freed.
    m_phone->Close();
    Append(QStringLiteral("OK"));
    m_phone.reset();
}

} // namespace

void LogProgress(zaqSmsLog* log, const char16_t* text, int32_t append)
{
    // A job without a log, or a log without a callback, silences progress.
    if (log != nullptr && log->add != nullptr)
        log->add(log, text, append);
}

void SetSendPauseDivisor(int divisor)
{
    // Values below 1, such as the 0 of an unset variable, store 1.
    g_pauseDivisor.store(std::max(1, divisor));
}

void SetSendsStopped(bool stopped)
{
    g_sendsStopped.store(stopped);
}

int32_t SendSms(zaqSmsJob* job, void*, int32_t)
{
    // Null job, null data or data shorter than GsmLinkConfig answer 2; bytes past the struct are
    // ignored.
    if (job == nullptr || job->data == nullptr || job->dataLength < static_cast<int32_t>(sizeof(GsmLinkConfig)))
        return 2;
    GsmLinkConfig config;
    std::memcpy(&config, job->data, sizeof(config));
    return CSmsSend(*job, config).Run();
}
