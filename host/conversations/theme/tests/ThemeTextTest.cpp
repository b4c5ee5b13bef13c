/*
 * Exercises the theme text helpers by their outputs. LinkifyText turns http and https addresses
 * into anchors and puts <wbr/> hints into long unbroken runs. The message and template escapers
 * are checked, and so is FormatTimeStamp. The link cases run as one parameterised suite whose test
 * names come from each LinkCase, so a failure is reported by case name. The timestamp fixture
 * fixes the process time zone once before its tests, because every expected clock and date string
 * depends on local time.
 */
#include "ThemeText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// LinkifyText edits its argument in place, so this works on a copy and returns it, which lets each
// case compare values directly.
QString Linked(const QString& text)
{
    QString linked = text;
    LinkifyText(linked);
    return linked;
}

// Puts the same address into href, title and the visible label. It is used only for addresses
// without quotes; the quote-escaping case writes its expected attributes out by hand.
QString Anchor(const QString& address)
{
    return QStringLiteral("<a href=\"%1\" target=\"_self\" title=\"%1\">%1</a>").arg(address);
}

// The name becomes the gtest case name, so it must be a valid identifier and unique within the
// suite.
struct LinkCase
{
    const char* name;
    QString text;
    QString expected;
};

class Linkify : public testing::TestWithParam<LinkCase>
{
};

TEST_P(Linkify, MakesLinksWhereTheAddressesStand)
{
    EXPECT_EQ(Linked(GetParam().text), GetParam().expected);
}

// Some expectations worth tracing. A scheme preceded by a capital or a digit is still linked, but
// one preceded by a lowercase letter is not. A text that opens with "://" gets no links at all,
// even for a later address. An address and its prefix are each linked where they stand, in either
// order. In EntityCountsOnce, fourteen letters plus "&amp;" make fifteen, so the break lands right
// after the entity. In BlankRestartsTheRun the break lands after fourteen c's, not after fifteen.
INSTANTIATE_TEST_SUITE_P(
    Addresses, Linkify,
    testing::Values(
        LinkCase{"Plain", QStringLiteral("see http://a.pl now"),
                 QStringLiteral("see ") + Anchor(QStringLiteral("http://a.pl")) + QStringLiteral(" now")},
        LinkCase{"ExclamationEnds", QStringLiteral("http://a.pl!"),
                 Anchor(QStringLiteral("http://a.pl")) + QStringLiteral("!")},
        LinkCase{"CapitalBeforeSchemeStaysOut", QStringLiteral("Xhttp://a.pl"),
                 QStringLiteral("X") + Anchor(QStringLiteral("http://a.pl"))},
        LinkCase{"DigitBeforeSchemeStaysOut", QStringLiteral("1https://a.pl"),
                 QStringLiteral("1") + Anchor(QStringLiteral("https://a.pl"))},
        LinkCase{"LeadingMarkStopsEverything", QStringLiteral("://x http://a.pl"), QStringLiteral("://x http://a.pl")},
        LinkCase{"SameAddressTwice", QStringLiteral("http://a.pl http://a.pl"),
                 Anchor(QStringLiteral("http://a.pl")) + u' ' + Anchor(QStringLiteral("http://a.pl"))},
        LinkCase{"PrefixPairEachWhereFound", QStringLiteral("http://a.pl http://a.pl/b"),
                 Anchor(QStringLiteral("http://a.pl")) + u' ' + Anchor(QStringLiteral("http://a.pl/b"))},
        LinkCase{"LongerFirstThenPrefix", QStringLiteral("http://a.pl/b http://a.pl"),
                 Anchor(QStringLiteral("http://a.pl/b")) + u' ' + Anchor(QStringLiteral("http://a.pl"))},
        LinkCase{"OtherSchemesStayText", QStringLiteral("javascript:// ftp://a.pl file:///etc"),
                 QStringLiteral("javascript:// ftp://a.pl file:///etc")},
        LinkCase{"SchemeWithLetterInFrontIsNoWebAddress", QStringLiteral("xhttp://a.pl"),
                 QStringLiteral("xhttp://a.pl")},
        LinkCase{"EndsAtEscapedTagAndBreak", QStringLiteral("http://a.pl&lt;b\n<br/>"),
                 Anchor(QStringLiteral("http://a.pl&lt;b")) + QStringLiteral("\n<br/>")},
        LinkCase{"EndsAtNoBreakSpaceAndBracket", QStringLiteral("[http://a.pl]") + QChar(0xA0),
                 QStringLiteral("[") + Anchor(QStringLiteral("http://a.pl")) + QStringLiteral("]") + QChar(0xA0)},
        LinkCase{"QuotesInAttributesAreEscaped", QStringLiteral("http://a.pl/\"on=\"x'"),
                 QStringLiteral("<a href=\"http://a.pl/&quot;on=&quot;x&#39;\" target=\"_self\" "
                                "title=\"http://a.pl/&quot;on=&quot;x&#39;\">http://a.pl/\"on=\"x'</a>")},
        LinkCase{"FortyLettersBreakAfterFifteenthAndThirtieth", QString(40, u'a'),
                 QString(15, u'a') + QStringLiteral("<wbr/>") + QString(15, u'a') + QStringLiteral("<wbr/>") +
                     QString(10, u'a')},
        LinkCase{"EntityCountsOnce", QString(14, u'a') + QStringLiteral("&amp;") + QString(3, u'b'),
                 QString(14, u'a') + QStringLiteral("&amp;<wbr/>") + QString(3, u'b')},
        LinkCase{"BlankRestartsTheRun", QStringLiteral("ab ") + QString(20, u'c'),
                 QStringLiteral("ab ") + QString(14, u'c') + QStringLiteral("<wbr/>") + QString(6, u'c')}),
    [](const testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

TEST(ThemeText, BreaksNeverSplitACharacterBeyondTheBasicPlane)
{
    // Each emoji is two UTF-16 units. The break after fifteen characters therefore falls at unit
    // 30, and isValidUtf16 confirms no surrogate pair was split.
    const QString smile = QString::fromUtf16(u"\U0001F600");
    QString text;
    for (int i = 0; i < 20; ++i)
        text += smile;
    const QString linked = Linked(text);
    EXPECT_EQ(linked, text.left(2 * 15) + QStringLiteral("<wbr/>") + text.mid(2 * 15));
    EXPECT_TRUE(linked.isValidUtf16());
}

TEST(ThemeText, MessageTextEscapesAmpersandOnceAndBreaksLines)
{
    // The ampersand becomes &amp; exactly once. A <br/> is added after the line end while the \r\n
    // itself is kept. Double quotes pass through unchanged in message text.
    EXPECT_EQ(EscapeMessageText(QStringLiteral("a & <b>\r\n\"c\"")), QStringLiteral("a &amp; &lt;b&gt;\r\n<br/>\"c\""));
}

TEST(ThemeText, TemplateValuesEscapeQuotesToo)
{
    // Unlike message text, template values also escape double and single quotes, so they can sit
    // inside attribute values.
    EXPECT_EQ(EscapeTemplateValue(QStringLiteral("\"><script>'&")),
              QStringLiteral("&quot;&gt;&lt;script&gt;&#39;&amp;"));
}

class TimeStamp : public testing::Test
{
protected:
    // Runs once before the suite. setenv overwrites TZ, and tzset makes the C library's local-time
    // conversions read the new zone.
    static void SetUpTestSuite()
    {
        setenv("TZ", "Europe/Warsaw", 1);
        tzset();
    }
};

// 2009-03-07 13:05:09 in Warsaw (CET, UTC+1).
constexpr int64_t kSaturday = 1236427509;
// Seconds in one day, used to move the reference time by whole days.
constexpr int64_t kDay = 24 * 60 * 60;

// The mode argument as these cases use it: 2 and 7 give the time, and 1 gives the date. 0 gives
// only the time when stamp and reference fall on the same local day, and date plus time otherwise.
// The 28-day case shows a matching day-of-month alone is not treated as the same day.
TEST_F(TimeStamp, ModesGiveTimeDateOrBoth)
{
    EXPECT_EQ(FormatTimeStamp(kSaturday, 2, kSaturday), QStringLiteral("13:05:09"));
    EXPECT_EQ(FormatTimeStamp(kSaturday, 7, kSaturday), QStringLiteral("13:05:09"));
    EXPECT_EQ(FormatTimeStamp(kSaturday, 1, kSaturday), QStringLiteral("07/03/2009"));
    EXPECT_EQ(FormatTimeStamp(kSaturday - 3600, 0, kSaturday), QStringLiteral("12:05:09"));
    EXPECT_EQ(FormatTimeStamp(kSaturday, 0, kSaturday + kDay), QStringLiteral("07/03/2009 13:05:09"));
    EXPECT_EQ(FormatTimeStamp(kSaturday, 0, kSaturday + 28 * kDay), QStringLiteral("07/03/2009 13:05:09"))
        << "the same day of another month";
}

// Adding 10 h 24 min 51 s to 13:05:09 gives 23:30:00, and one hour more crosses local midnight.
TEST_F(TimeStamp, LocalMidnightSeparatesDays)
{
    // 2009-03-07 23:30:00 and 2009-03-08 00:30:00 local time: one hour apart, two days.
    const int64_t beforeMidnight = kSaturday + (10 * 3600 + 24 * 60 + 51);
    EXPECT_EQ(FormatTimeStamp(beforeMidnight, 0, beforeMidnight + 3600), QStringLiteral("07/03/2009 23:30:00"));
    EXPECT_EQ(FormatTimeStamp(beforeMidnight + 3600, 0, beforeMidnight + 3600), QStringLiteral("00:30:00"));
}

} // namespace
