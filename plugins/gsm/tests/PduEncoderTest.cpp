/*
 * Checks the SUBMIT PDU encoder: exact hex for reference messages, the address type and digit
 * padding, the first-octet flags for parts, reports and flash, septet packing limits, character
 * mapping through the GSM tables, and port-addressed 8-bit data. Part builds the common parameters
 * with relative validity 0xAA, and SecondOfTwoWithReport adds concatenation and a report request
 * on top. Several checks read fields by hex offset into the encoded string.
 */
#include "PduDecoder.h"
#include "PduEncoder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

SmsSubmitParams Part(const std::string& text, const std::string& number, bool international, int reference)
{
    SmsSubmitParams params;
    params.text = text;
    params.number = number;
    params.international = international ? 1 : 0;
    params.messageReference = reference;
    params.validityPresent = 1;
    params.validity = 0xAA;
    return params;
}

struct SubmitCase
{
    const char* name;
    SmsSubmitParams params;
    const char* pdu;
    // Expected TPDU length in octets, the whole PDU minus the SMSC length octet: 40 hex characters
    // make 20 octets, giving 19.
    int tpduLength;
};

SmsSubmitParams SecondOfTwoWithReport()
{
    SmsSubmitParams params = Part("abcdefgh", "48600123456", true, 0x10);
    params.concatenated = 1;
    params.concatReference = 0x2A;
    params.concatTotal = 2;
    params.concatSequence = 2;
    params.statusReport = 1;
    return params;
}

TEST(PduEncoderTest, EncodesTheReferencePdus)
{
    const SubmitCase cases[] = {
        {"international", Part("hello", "48600123456", true, 1), "0011010B918406103254F60000AA05E8329BFD06", 19},
        {"national", Part("hello", "600123456", false, 1), "001101098106103254F60000AA05E8329BFD06", 18},
        {"last part with report", SecondOfTwoWithReport(), "0071100B918406103254F60000AA0F0500032A0202C2E231B96C3EA301",
         28},
    };
    for (const SubmitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pdu = EncodeSubmitPdu(c.params);
        EXPECT_EQ(pdu, c.pdu);
        EXPECT_EQ(SubmitTpduLength(pdu), c.tpduLength);
    }
}

// Address type 81 or 91 follows only the international flag; the length field counts digits, and
// an odd count is padded with F, as with 05812143F5.
TEST(PduEncoderTest, TypeOfAddressFollowsThePlusSignNotTheLength)
{
    struct Case
    {
        const char* number;
        bool international;
        const char* typeAndDigits;
    } const cases[] = {
        {"1234", false, "0481214300"},
        {"1234", true, "0491214300"},
        {"12345", false, "05812143F500"},
        {"600123456", false, "098106103254F600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const std::string pdu = EncodeSubmitPdu(Part("", c.number, c.international, 0));
        // Offset 6 skips the empty SMSC field, the first octet and the message reference, and
        // lands on the address length.
        EXPECT_EQ(pdu.substr(6, std::string(c.typeAndDigits).size()), c.typeAndDigits);
    }
}

TEST(PduEncoderTest, TextIsCutAtTheSeptetLimitByWholeCharacters)
{
    const std::string a160(160, 'A');
    std::string packed;
    EXPECT_EQ(PackSeptets(a160, packed, 0), 160);
    // 160 septets times 7 bits is 1120 bits, which is 140 octets or 280 hex characters; a 161st
    // character is dropped.
    EXPECT_EQ(packed.size(), 2u * 140);
    EXPECT_EQ(PackSeptets(a160 + "B", packed, 0), 160);

    const std::string pdu = EncodeSubmitPdu(Part(a160, "48600123456", true, 1));
    EXPECT_EQ(pdu.substr(28, 2), "A0");
    // 14 octets of header fields plus 140 octets of user data make 154.
    EXPECT_EQ(SubmitTpduLength(pdu), 154);

    // The euro sign takes two septets; with 159 before it, it does not fit and is cut.
    EXPECT_EQ(PackSeptets(std::string(159, 'A') + "\u20AC", packed, 0), 159);
    // With a concatenation header (7 septets) 153 characters fit.
    EXPECT_EQ(PackSeptets(std::string(160, 'A'), packed, 6), 160);
}

TEST(PduEncoderTest, FirstOctetAndCodingOfPartsAndFlash)
{
    SmsSubmitParams params = SecondOfTwoWithReport();
    params.concatSequence = 1;
    EXPECT_EQ(EncodeSubmitPdu(params).substr(2, 2), "51"); // the report is asked for on the last part only
    params.flash = 1;
    params.concatenated = 0;
    const std::string pdu = EncodeSubmitPdu(params);
    // Without concatenation this is the only part, so the report bit 0x20 comes back and the
    // header-indicator bit 0x40 goes away.
    EXPECT_EQ(pdu.substr(2, 2), "31");
    // Offset 24 is the coding-scheme octet; F0 marks a flash message.
    EXPECT_EQ(pdu.substr(24, 2), "F0");
}

// Packs and unpacks text and checks what survives: Polish letters lose their diacritics, Greek
// capitals and the euro sign pass through, a backtick becomes an apostrophe, and each character
// with no mapping becomes one blank.
TEST(PduEncoderTest, CharactersGoThroughTheGsmTables)
{
    struct Case
    {
        const char* text;
        const char* decoded; // what comes back
    } const cases[] = {
        {"Zażółć gęślą jaźń", "Zazolc gesla jazn"},
        {"ĄĆĘŁŃÓŚŹŻ", "ACELNOSZZ"},
        {"\u0394\u03A6\u0393\u039B\u03A9\u03A0\u03A8\u03A3\u0398\u039E",
         "\u0394\u03A6\u0393\u039B\u03A9\u03A0\u03A8\u03A3\u0398\u039E"},
        {"\u20AC and \u00A4", "\u20AC and \u00A4"},
        {"[x]{y}~\\^|\f", "[x]{y}~\\^|\f"},
        {"`quoted`", "'quoted'"},
        {"\u0436\u00F4\x1B!", "   !"}, // Cyrillic, ô, a raw escape: blanks
        {"@\u00A3$\u00A5\u00E8\u00E9\u00C4\u00D6\u00D1\u00DC\u00A7\u00BF\u00E0",
         "@\u00A3$\u00A5\u00E8\u00E9\u00C4\u00D6\u00D1\u00DC\u00A7\u00BF\u00E0"},
        {"bad \xC5 byte", "bad   byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string packed;
        const int septets = PackSeptets(c.text, packed, 0);
        EXPECT_EQ(UnpackSeptets(packed, 0, septets), std::string(c.decoded));
    }
}

TEST(PduEncoderTest, PortAddressingAndEightBitData)
{
    SmsSubmitParams params = Part("AB", "1234", false, 7);
    params.validityPresent = 0;
    params.portAddressing = 1;
    params.destinationPort = 0x1581;
    params.originPort = 0x0102;
    params.eightBit = 1;
    // No validity field is present, DCS 04 marks 8-bit data, and UDL 09 counts octets: the 7-octet
    // port header plus the 2 data octets.
    EXPECT_EQ(EncodeSubmitPdu(params), "0041070481214300040906050415810102"
                                       "4142");
}

} // namespace
