/*
 * Tests ParseFakePhoneScript on script text alone. One script sets every setting, and each
 * resulting field is checked. A table of bad lines then checks that each one is refused with a
 * message starting with the expected line number and text.
 */
#include "FakePhoneScript.h"

#include <gtest/gtest.h>

TEST(FakePhoneScriptTest, ReadsEverySetting)
{
    // The comment line, the line of only vertical tab and form feed, lower-case names and hex, and
    // a LINE of several words are all read without error.
    const std::string text = "# a phone that refuses much\n"
                             "echo bytes 3\n"
                             "mode text\n"
                             " \v\f \n"
                             "refuse-memory mt SR\n"
                             "refuse-listing me\n"
                             "refuse-cnmi 2,0,0,1,0 1,0,0,2,1\n"
                             "cms-error 38 0011aa 2\n"
                             "cms-error 42 *\n"
                             "report 250 64 nosmsc\n"
                             "stored SM 1 0791AB\n"
                             "endless AT+CMGL=4 +CIEV: 2, 3\n"
                             "cnmi 2,0,0,1,0\n"
                             "unplug at+cnmi=2,0,0,1,0 150\n"
                             "drip pdu 1000\n"
                             "silent at+cpms=\"MT\"\n";
    FakePhoneScript script;
    std::string error;
    ASSERT_TRUE(ParseFakePhoneScript(text, script, error)) << error;
    EXPECT_EQ(script.echo, FakeEcho::Bytes);
    EXPECT_EQ(script.echoPauseMs, 3);
    EXPECT_TRUE(script.textMode);
    // Memory names come back upper-cased, while refuse-cnmi keeps its words exactly as written.
    EXPECT_EQ(script.refusedMemories, (std::set<std::string>{"MT", "SR"}));
    EXPECT_EQ(script.refusedListings, (std::set<std::string>{"ME"}));
    EXPECT_EQ(script.refusedCnmi, (std::set<std::string>{"2,0,0,1,0", "1,0,0,2,1"}));
    ASSERT_EQ(script.cmsErrors.size(), 2u);
    EXPECT_EQ(script.cmsErrors[0].code, 38);
    // The lower-case PDU "0011aa" is stored upper-cased.
    EXPECT_EQ(script.cmsErrors[0].pdu, "0011AA");
    EXPECT_EQ(script.cmsErrors[0].times, 2);
    EXPECT_EQ(script.cmsErrors[1].pdu, "*");
    // Without TIMES the entry keeps -1, which means always.
    EXPECT_EQ(script.cmsErrors[1].times, -1);
    EXPECT_TRUE(script.report);
    EXPECT_EQ(script.reportDelayMs, 250);
    EXPECT_EQ(script.reportStatus, 64);
    EXPECT_TRUE(script.reportWithoutSmsc);
    ASSERT_EQ(script.stored.size(), 1u);
    EXPECT_EQ(script.stored[0].memory, "SM");
    EXPECT_EQ(script.stored[0].stat, 1);
    EXPECT_EQ(script.endlessCommand, "AT+CMGL=4");
    // LINE keeps its inner blanks and comma.
    EXPECT_EQ(script.endlessLine, "+CIEV: 2, 3");
    EXPECT_EQ(script.initialCnmi, "2,0,0,1,0");
    EXPECT_EQ(script.unplugCommand, "AT+CNMI=2,0,0,1,0");
    EXPECT_EQ(script.unplugDelayMs, 150);
    // "pdu" is upper-cased to "PDU", the cue for an accepted PDU.
    EXPECT_EQ(script.dripCommand, "PDU");
    EXPECT_EQ(script.dripIntervalMs, 1000);
    EXPECT_EQ(script.silentCommand, "AT+CPMS=\"MT\"");
}

TEST(FakePhoneScriptTest, NamesTheLineItCannotRead)
{
    // "-1" fails on its range, as does 0 for drip and for TIMES, whose minimum is 1. The
    // third-line case counts the blank and comment lines before it.
    const struct
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"echo\n", "line 1: echo takes"},
        {"echo bytes -1\n", "line 1: echo takes"},
        {"mode\n", "line 1: mode takes"},
        {"\n# fine\nrefuse-memory XX\n", "line 3: unknown memory XX"},
        {"cms-error 38\n", "line 1: cms-error takes"},
        {"cms-error 38 0G11\n", "line 1: cms-error: 0G11 is not a PDU"},
        {"cms-error 38 001 1\n", "line 1: cms-error: 001 is not a PDU"},
        {"cms-error 38 * 0\n", "line 1: cms-error: TIMES"},
        {"report 10\n", "line 1: report takes"},
        {"report 10 300\n", "line 1: report takes"},
        {"stored MT 1 0011\n", "line 1: stored: a message is kept"},
        {"stored SM 9 0011\n", "line 1: stored takes"},
        {"endless\n", "line 1: endless takes"},
        {"cnmi\n", "line 1: cnmi takes"},
        {"unplug AT\n", "line 1: unplug takes"},
        {"unplug AT -5\n", "line 1: unplug takes"},
        {"drip AT\n", "line 1: drip takes"},
        {"drip AT 0\n", "line 1: drip takes"},
        {"silent\n", "line 1: silent takes"},
        {"silent AT 100\n", "line 1: silent takes"},
        {"ring twice\n", "line 1: unknown setting ring"},
    };
    for (const auto& c : cases) {
        // A fresh script for each case, because a failed parse keeps whatever it read before.
        FakePhoneScript script;
        std::string error;
        EXPECT_FALSE(ParseFakePhoneScript(c.text, script, error)) << c.text;
        // rfind from position 0 tests whether the message starts with the expected prefix, so the
        // wording after it may vary.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " gave " << error;
    }
}
