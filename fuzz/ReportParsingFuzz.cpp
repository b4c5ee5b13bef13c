// A phone's answer while a delivery report is awaited: the "+CDSI:" announcement, the report's PDU in a "+CDS:" (or
// renamed "+CMGR:") answer, the "+CMGS:" reference and the judging of the report. The storage name that goes into an
// AT command must be letters and digits only, the PDU must hold no line breaks or blanks, and nothing may read past
// the answer's end.
#include "DeliveryReport.h"
#include "FuzzFail.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string answer(reinterpret_cast<const char*>(data), size);
    if (const std::optional<ReportLocation> location = ParseReportAnnouncement(answer)) {
        if (location->storage.empty() || location->storage.size() > 4 || location->index < 0)
            Fail("storage name or index out of range");
        for (const char c : location->storage)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                Fail("storage name holds more than letters and digits");
    }
    for (const bool direct : {true, false}) {
        const std::optional<std::string> pdu = ExtractReportPdu(answer, direct);
        if (!pdu)
            continue;
        if (pdu->find_first_of("\r\n ") != std::string::npos)
            Fail("report PDU holds a line break or a blank");
        const ReportJudgement judgement = JudgeReport(*pdu, "48600123456", SentMessageReference(answer));
        if (judgement.verdict == ReportVerdict::Failed && judgement.status <= 3)
            Fail("a delivered status judged failed");
    }
    return 0;
}
