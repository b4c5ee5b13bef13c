/*
 * Tests the parameter map's order and null checks, the URL analyzer's offsets, and the post
 * statistics record's activity rules and counters. Each test builds its object directly and
 * compares what it reads back with fixed expectations.
 */
#include "HttpClientException.h"
#include "HttpClientMapT.h"
#include "HttpPostStatT.h"
#include "HttpUrlAnalyzerT.h"

#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace Plexa;

namespace {

// Converts UTF-16 to UTF-8 so failures print readably.
std::string Narrow(const std::u16string& text)
{
    return QString::fromStdU16String(text).toStdString();
}

} // namespace

TEST(HttpClientMap, NamesSortWithoutCaseAndEqualNamesKeepTheirOrder)
{
    CHttpClientMapT map;
    map.Add(u"Name", u"1", 0);
    map.Add(u"name", nullptr, 1);
    map.Add(u"guid", u"g", 0);
    map.Add(u"NAME", u"3", 0);
    map.Add(u"alpha", u"a", 0);
    map.Add(u"crashFile", u"/tmp/z", 1);
    std::vector<std::string> order;
    for (const auto& [key, entry] : map)
        order.push_back(Narrow(entry.name) + "=" + (entry.value ? Narrow(*entry.value) : "(null)"));
    // The three names that are equal without case keep their insertion order, placed after the
    // other names sorted without case.
    EXPECT_EQ(order,
              (std::vector<std::string>{"alpha=a", "crashFile=/tmp/z", "guid=g", "Name=1", "name=(null)", "NAME=3"}));
    EXPECT_EQ(map.Count(), 6u);
    EXPECT_FALSE(map.IsEmpty());
    map.Clear();
    EXPECT_TRUE(map.IsEmpty());
}

TEST(HttpClientMap, NullNameIsRefused)
{
    CHttpClientMapT map;
    for (const auto& [call, message] : std::vector<std::pair<std::function<void()>, std::string>>{
             {[&] { map.Add(nullptr, u"v", 0); }, "CHttpClientMapT::Add: szName can not be NULL."},
             {[&] { map.AddPointerDirectly(nullptr, u"v", 0); },
              "CHttpClientMapT::AddPointerDirectly: szName can not be NULL."}}) {
        try {
            call();
            ADD_FAILURE() << message;
        } catch (const httpclientexceptionW& error) {
            EXPECT_EQ(QString::fromUtf16(error.GetErrorMessage()).toStdString(), message);
        }
    }
    // Both refusals happen before anything is stored.
    EXPECT_TRUE(map.IsEmpty());
}

TEST(HttpUrlAnalyzer, UrlsSplitIntoTheirParts)
{
    struct Case
    {
        const char16_t* url;
        CHttpUrlAnalyzerT::Result parts;
    };
    const Case cases[] = {
        {u"http://name:8080/a/b.php?x=1#top", {0, 4, 7, 4, 12, 4, 16, 8, 24, 4, 28, 4}},
        {u"host/path", {0, 0, 0, 4, 4, 0, 4, 5, 9, 0, 9, 0}},
        {u"http://host", {0, 4, 7, 4, 11, 0, 11, 0, 11, 0, 11, 0}},
        {u"https://host:443", {0, 5, 8, 4, 13, 3, 16, 0, 16, 0, 16, 0}},
        {u"http://[::1]:8080/x", {0, 4, 7, 1, 9, 8, 17, 2, 19, 0, 19, 0}},
        {u"http:///crashUpload.php", {0, 4, 7, 0, 7, 0, 7, 16, 23, 0, 23, 0}},
        {u"http://host#frag?not", {0, 4, 7, 4, 11, 0, 11, 0, 11, 0, 11, 9}},
        {u"", {}},
    };
    for (const Case& c : cases) {
        CHttpUrlAnalyzerT analyzer;
        // Code page 0 is passed, which the analyzer must accept.
        analyzer.Analyze(c.url, 0);
        const CHttpUrlAnalyzerT::Result& got = analyzer.GetResult();
        // The fields are compared as vectors so that a failure prints every value.
        const std::vector<uint32_t> actual{got.schemeOffset, got.schemeLength, got.addressOffset,  got.addressLength,
                                           got.portOffset,   got.portLength,   got.pathOffset,     got.pathLength,
                                           got.queryOffset,  got.queryLength,  got.fragmentOffset, got.fragmentLength};
        const CHttpUrlAnalyzerT::Result& want = c.parts;
        const std::vector<uint32_t> expected{want.schemeOffset,  want.schemeLength,   want.addressOffset,
                                             want.addressLength, want.portOffset,     want.portLength,
                                             want.pathOffset,    want.pathLength,     want.queryOffset,
                                             want.queryLength,   want.fragmentOffset, want.fragmentLength};
        EXPECT_EQ(actual, expected) << QString::fromUtf16(c.url).toStdString();
    }
}

TEST(HttpPostStat, EveryReaderOfAnInactiveRecordRaisesItsOwnMessage)
{
    CHttpPostStatT stat;
    // Every reader and every mutator must refuse an inactive record with code 0 and a message
    // naming itself; the mutators report the _Test names.
    const std::vector<std::pair<const char*, std::function<void()>>> readers = {
        {"ActualTotalByte", [&] { stat.ActualTotalByte(); }},
        {"ActualPostedByte", [&] { stat.ActualPostedByte(); }},
        {"TotalByte", [&] { stat.TotalByte(); }},
        {"PostedByte", [&] { stat.PostedByte(); }},
        {"TotalCount", [&] { stat.TotalCount(); }},
        {"PostedCount", [&] { stat.PostedCount(); }},
        {"FileCount", [&] { stat.FileCount(); }},
        {"PostedFileCount", [&] { stat.PostedFileCount(); }},
        {"CurrParamTotalByte", [&] { stat.CurrParamTotalByte(); }},
        {"CurrParamPostedByte", [&] { stat.CurrParamPostedByte(); }},
        {"CurrParamRemainByte", [&] { stat.CurrParamRemainByte(); }},
        {"CurrParamIsFile", [&] { stat.CurrParamIsFile(); }},
        {"CurrParamIsComplete", [&] { stat.CurrParamIsComplete(); }},
        {"_TestStartNewEntry", [&] { stat.StartNewEntry(u"n", 1, false, nullptr); }},
        {"_TestAddActualPostedBytes", [&] { stat.AddActualPostedBytes(1); }},
        {"_TestAddPostedBytes", [&] { stat.AddPostedBytes(1); }},
    };
    // The second round repeats every check on a record that has been started and ended.
    for (int round = 0; round < 2; ++round) {
        for (const auto& [name, read] : readers) {
            try {
                read();
                ADD_FAILURE() << name;
            } catch (const httpclientexceptionW& error) {
                EXPECT_EQ(QString::fromUtf16(error.GetErrorMessage()).toStdString(),
                          std::string("CHttpPostStatT::") + name + ": The post context is not active.");
                EXPECT_EQ(error.GetErrorCode(), 0);
            }
        }
        // Ending makes it inactive again.
        stat.Start(10, 5, 1, 0);
        stat.End();
    }
}

TEST(HttpPostStat, CountsBodyAndPayloadBytesApart)
{
    CHttpPostStatT stat;
    // Only the first argument is read back below, as ActualTotalByte.
    stat.Start(100, 7, 2, 1);
    // An entry of 0 bytes counts as complete at once, and an entry that is not a file keeps no
    // path.
    stat.StartNewEntry(u"empty", 0, false, u"ignored");
    EXPECT_EQ(stat.CurrParamIsComplete(), 1u);
    EXPECT_EQ(stat.CurrParamIsFile(), 0u);
    EXPECT_EQ(stat.CurrFilePath(), nullptr);
    stat.AddActualPostedBytes(50);
    stat.StartNewEntry(u"file", 7, true, u"/tmp/f");
    EXPECT_EQ(stat.CurrParamIsFile(), 1u);
    EXPECT_EQ(stat.CurrParamIsComplete(), 0u);
    // AddPostedBytes adds to both counters: 50 + 3 = 53 actual bytes and 3 payload bytes, leaving
    // 7 - 3 = 4 bytes in the current entry.
    stat.AddPostedBytes(3);
    EXPECT_EQ(stat.ActualPostedByte(), 53u);
    EXPECT_EQ(stat.PostedByte(), 3u);
    EXPECT_EQ(stat.CurrParamRemainByte(), 4u);
    // Each StartNewEntry counts one posted parameter, and a file entry also counts one posted
    // file.
    EXPECT_EQ(stat.PostedCount(), 2u);
    EXPECT_EQ(stat.PostedFileCount(), 1u);

    CHttpPostStatT copy;
    // The copy keeps its values, the file path included, after the source is ended.
    copy.CopyFrom(stat);
    stat.End();
    EXPECT_EQ(copy.ActualTotalByte(), 100u);
    EXPECT_EQ(copy.CurrParamPostedByte(), 3u);
    EXPECT_EQ(std::u16string(copy.CurrFilePath()), u"/tmp/f");

    CHttpPostStatT full;
    full.Start(0, 0, 0, 0);
    // The counter is full at UINT64_MAX, so one more byte throws code 112 instead of wrapping.
    full.AddActualPostedBytes(UINT64_MAX);
    try {
        full.AddActualPostedBytes(1);
        ADD_FAILURE();
    } catch (const httpclientexceptionW& error) {
        EXPECT_EQ(error.GetErrorCode(), 112);
    }
}
