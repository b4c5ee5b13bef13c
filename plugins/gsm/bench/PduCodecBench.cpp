// PduCodecBench: encodes a table of message parts into SMS-SUBMIT PDUs and decodes a table of received PDUs, with our
// codec and with libgammu's, in the same iterations. Both sides take and give the same texts: UTF-8 text and digits
// in, hex PDU out; hex PDU in, UTF-8 text and fields out. The counter "ratio" is libgammu's time over ours (1.0:
// as fast; above: faster).

#include "BenchmarkRun.h"
#include "PduDecoder.h"
#include "PduEncoder.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <gammu.h>
}

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One row of the encode table, given to both encoders.
struct Part
{
    std::string text;
    std::string number;
    // A nonzero reference makes both encoders add a concatenation header with `total` and
    // `sequence`.
    int reference = 0; // 0: a message of one part
    int total = 0;
    int sequence = 0;
};

// The rows cover a short text, extension-table characters, exactly 160 septets, and two
// concatenated parts that share reference 0x2A.
const std::vector<Part> kParts = {
    {"hello", "48600123456"},
    {"Twoje konto: 12,50 \u20AC [promocja] {bonus} ~ ^ | \\ koniec.", "600123456"},
    {std::string(160, 'A'), "48600123456"},
    {"abcdefgh", "48600123456", 0x2A, 2, 2},
    {"The first part of a long message, which the phone joins with the next one by its reference.", "48600123456", 0x2A,
     1, 2},
};

// Received PDUs in hex, fed unchanged to both decoders.
const std::vector<std::string> kPdus = {
    "07918406010013F0040BD04F79D87D2E0300005210715144508005E8329BFD06",
    "07918406010013F0000CD04F79D87D2E0300005210715144500040D4FB5B5D06ADDF6EFA5B078AC95835186853066D7870F9BBFD1EABC31B"
    "1F688312BFDDF5F92605DAF4401B0A6803046D5EA0F5DB9D2E8F5D",
    "07918406010013F0000B918406103254F60008521071514450008C005A0061017C00F301420107002000670119015B006C01050020006A00"
    "61017A0144002C0020005A0041017B00D301410106002000470118015A004C01040020004A004101790143002E0020005000630068006E01"
    "050107002000770020007401190020014200F30064017A0020006A0065017C00610020006C007500620020006F015B006D00200073006B",
    "07918406010013F0400B918406103254F60000521071514450004D06080412340302547419342F8FDF6E32081E96D3416F33280C62BFDD67"
    "50BB3C9F87CF6516685E76D341F7341D0D0A83E6693CBD5C76B7C4693A485E3697E565F7B8EC02",
    "07918406010013F006120B918406103254F6521071514450805210715144558046",
};

// These fixed fields mirror what GammuEncode sets (a "+" number, message reference 1, relative
// validity 0xAA), so both sides build the same message.
SmsSubmitParams OurParams(const Part& part)
{
    SmsSubmitParams params;
    params.text = part.text;
    params.number = part.number;
    params.international = 1;
    params.concatenated = part.reference != 0;
    params.concatReference = part.reference;
    params.concatTotal = part.total;
    params.concatSequence = part.sequence;
    params.messageReference = 1;
    params.validityPresent = 1;
    params.validity = 0xAA;
    return params;
}

std::string GammuEncode(const Part& part)
{
    GSM_SMSMessage sms;
    GSM_SetDefaultSMSData(&sms);
    sms.PDU = SMS_Submit;
    sms.Coding = SMS_Coding_Default_No_Compression;
    // The UTF-8 text and the "+"-prefixed number are turned into libgammu's own unicode strings
    // before encoding.
    DecodeUTF8(sms.Text, part.text.c_str(), part.text.size());
    sms.Length = static_cast<int>(UnicodeLength(sms.Text));
    const std::string number = "+" + part.number;
    EncodeUnicode(sms.Number, number.c_str(), number.size());
    sms.SMSC.Validity.Format = SMS_Validity_RelativeFormat;
    sms.SMSC.Validity.Relative = static_cast<GSM_ValidityPeriod>(0xAA);
    sms.MessageReference = 1;
    if (part.reference != 0) {
        sms.UDH.Type = UDH_ConcatenatedMessages;
        // A concatenation header in user-data-header form: header length 5, element 0 (8-bit
        // reference), element length 3, then reference, total and sequence.
        const unsigned char header[] = {5,
                                        0,
                                        3,
                                        static_cast<unsigned char>(part.reference),
                                        static_cast<unsigned char>(part.total),
                                        static_cast<unsigned char>(part.sequence)};
        std::memcpy(sms.UDH.Text, header, sizeof header);
        sms.UDH.Length = sizeof header;
        // The same values also go into the parsed fields, which libgammu keeps beside the raw
        // header bytes.
        sms.UDH.ID8bit = part.reference;
        sms.UDH.PartNumber = part.sequence;
        sms.UDH.AllParts = part.total;
    }
    unsigned char frame[400];
    int length = 0;
    GSM_EncodeSMSFrame(GSM_GetGlobalDebug(), &sms, frame, PHONE_SMSSubmit, &length, TRUE);
    // 801 characters hold two hex digits for each of the frame's 400 bytes, plus a terminator.
    char hex[801];
    EncodeHexBin(hex, frame, length);
    // The string is cut at twice the frame length, so it does not depend on the terminator.
    return std::string(hex, 2 * length);
}

struct GammuDecoded
{
    std::string number;
    std::string text;
    int reference = 0;
};

GammuDecoded GammuDecode(const std::string& pdu)
{
    unsigned char frame[400];
    DecodeHexBin(frame, reinterpret_cast<const unsigned char*>(pdu.data()), pdu.size());
    GSM_SMSMessage sms;
    GSM_SetDefaultReceivedSMSData(&sms);
    // Two hex characters make one byte, so the frame is half as long as the string.
    GSM_DecodePDUFrame(GSM_GetGlobalDebug(), &sms, frame, pdu.size() / 2, nullptr, TRUE);
    GammuDecoded decoded;
    char utf8[2000];
    EncodeUTF8(utf8, sms.Number);
    decoded.number = utf8;
    EncodeUTF8(utf8, sms.Text);
    decoded.text = utf8;
    decoded.reference = sms.UDH.ID8bit >= 0 ? sms.UDH.ID8bit : sms.UDH.ID16bit;
    return decoded;
}

using Clock = std::chrono::steady_clock;

// Runs `ours` and `theirs` over the table in every iteration, timing each apart.
template <typename Ours, typename Theirs> void Compare(benchmark::State& state, size_t items, Ours ours, Theirs theirs)
{
    // Each side's time adds up over all iterations and is divided only at the end.
    Clock::duration ourTime{};
    Clock::duration gammuTime{};
    // Both sides run in every iteration, one after the other, so a slowdown of the machine reaches
    // both.
    for (auto _ : state) {
        const auto start = Clock::now();
        for (size_t i = 0; i < items; ++i)
            benchmark::DoNotOptimize(ours(i));
        const auto middle = Clock::now();
        for (size_t i = 0; i < items; ++i)
            benchmark::DoNotOptimize(theirs(i));
        const auto end = Clock::now();
        ourTime += middle - start;
        gammuTime += end - middle;
    }
    // For example, 1000 iterations over 5 parts give 5000 runs, and each side's total divides by
    // that for its nanoseconds per item.
    const double runs = static_cast<double>(state.iterations() * items);
    state.counters["ours_ns"] = std::chrono::duration<double, std::nano>(ourTime).count() / runs;
    state.counters["gammu_ns"] = std::chrono::duration<double, std::nano>(gammuTime).count() / runs;
    state.counters["ratio"] =
        std::chrono::duration<double>(gammuTime).count() / std::chrono::duration<double>(ourTime).count();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(items));
}

// Our codec's own work, checked once before it is timed: every part encodes into a PDU that decodes whole back to its
// text and number, and every received PDU of the table decodes whole.
bool EveryPartComesBack()
{
    for (const Part& part : kParts) {
        // The address is searched for the number, not compared whole, so a prefix the decoder adds
        // to the digits still passes.
        const SmsPduInfo decoded = DecodePdu(EncodeSubmitPdu(OurParams(part)));
        if (decoded.decoded != 1 || decoded.text != part.text || decoded.address.find(part.number) == std::string::npos)
            return false;
    }
    return true;
}

bool EveryPduDecodes()
{
    for (const std::string& pdu : kPdus)
        if (DecodePdu(pdu).decoded != 1)
            return false;
    return true;
}

void Encode(benchmark::State& state)
{
    // A codec that fails the round trip is never timed: the benchmark ends with an error instead
    // of giving numbers.
    if (!EveryPartComesBack()) {
        state.SkipWithError("a part does not decode back to its text and number");
        return;
    }
    // The lambdas index the same table that Compare's `items` counts.
    Compare(
        state, kParts.size(), [](size_t i) { return EncodeSubmitPdu(OurParams(kParts[i])); },
        [](size_t i) { return GammuEncode(kParts[i]); });
}

void Decode(benchmark::State& state)
{
    if (!EveryPduDecodes()) {
        state.SkipWithError("a received PDU does not decode whole");
        return;
    }
    Compare(
        state, kPdus.size(), [](size_t i) { return DecodePdu(kPdus[i]); },
        [](size_t i) { return GammuDecode(kPdus[i]); });
}

BENCHMARK(Encode);
BENCHMARK(Decode);

} // namespace

// Google Benchmark takes its own flags from the command line, and any argument left over makes the
// program exit with 1 before anything runs.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    return RunSelectedBenchmarks();
}
