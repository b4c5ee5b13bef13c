#pragma once

#include <optional>
#include <string>

// Reading a delivery report from the phone's answers, and judging it against the message it reports on.

// Where a "+CDSI:" announcement says the phone stored the report. The storage name keeps letters and digits only
// (at most 4), since it goes into an AT command; empty when the announcement lacks "DSI:", the "," or the "\r", or
// names no such storage.
struct ReportLocation
{
    std::string storage;
    int index = 0;
};
std::optional<ReportLocation> ParseReportAnnouncement(const std::string& answer);

// The report PDU of an answer holding "+CDS:" (a direct report, or a read one whose "+CMGR:" was renamed), with its
// SMSC field: CR, LF and blanks removed. For a direct report the length after "+CDS:" (octets without the SMSC field)
// tells whether the phone left the SMSC field out, then "00" is put in front; without the length a PDU shorter than
// 62 digits is taken to lack it. Empty when the answer holds no "+CDS:" or the PDU's line is not ended.
std::optional<std::string> ExtractReportPdu(const std::string& answer, bool direct);

// The message reference "+CMGS: n" in the answer to a sent PDU; none without it.
std::optional<int> SentMessageReference(const std::string& answer);

// TP-MR of a status-report PDU with its SMSC field; none when the PDU is too short or not hexadecimal there.
std::optional<int> ReportMessageReference(const std::string& pdu);

// What a report says of the message to `number` (digits) whose reference the phone answered (if it did).
enum class ReportVerdict
{
    WrongReport,
    Delivered,
    Failed,
    Undecoded,
};
struct ReportJudgement
{
    ReportVerdict verdict = ReportVerdict::Undecoded;
    std::string dischargeTime;
    int status = 0;
};
ReportJudgement JudgeReport(const std::string& pdu, const std::string& number, std::optional<int> reference);
