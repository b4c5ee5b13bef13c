/*
 * Checks the transfer list's row model: size and speed text, percentages, speed sampling, state
 * texts, and the CFTCtrl tree's sorting, lookup and handles. Bare CFTNode values get their fields
 * set directly. Rows added through CFTCtrl give a transfer row file children, whose sums it shows.
 * Each case table is checked entry by entry, and the input goes into the failure message.
 */
#include "FTCtrl.h"
#include "FTNode.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// The largest byte count, used to show that sums and ratios do not wrap.
constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();

TEST(FTNodeTest, SizesClimbTheUnitLadderWithOneDecimal)
{
    // The unit steps up once the value reaches 1000 in the current unit, and each step divides by
    // 1024. 1000 B is 0.977 kiB, shown as 1.0 kiB, and 1022976 is exactly 999 kiB. TiB is the last
    // step, so 2^64 - 1 bytes shows as 16777216.0 TiB.
    const struct
    {
        uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0.0 B"},
        {999, "999.0 B"},
        {1000, "1.0 kiB"},
        {1022976, "999.0 kiB"},
        {1024000, "1.0 MiB"},
        {1048576000, "1.0 GiB"},
        {1024ULL * 1024 * 1024 * 5, "5.0 GiB"},
        {1024ULL * 1024 * 1024 * 1024 * 3, "3.0 TiB"},
        {kMax, "16777216.0 TiB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatSize(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
}

TEST(FTNodeTest, ATransferRowShowsItsFilesSizesOnTheFileLadder)
{
    CFTCtrl list;
    CFTNode* transfer = list.AddChildRow(nullptr, QStringLiteral("t"), QStringLiteral("bob"), CFTNode::kTransfer);
    EXPECT_EQ(FormatSize(transfer->SizeShown()), QStringLiteral("0.0 B"));
    list.AddChildRow(transfer, QStringLiteral("a"), QStringLiteral("a"), CFTNode::kFile)->totalSize = 600;
    list.AddChildRow(transfer, QStringLiteral("b"), QStringLiteral("b"), CFTNode::kFile)->totalSize = 400;
    // 600 + 400 = 1000 bytes, the first count shown in kiB.
    EXPECT_EQ(FormatSize(transfer->SizeShown()), QStringLiteral("1.0 kiB"));
    transfer->firstChild->totalSize = kMax;
    EXPECT_EQ(transfer->SizeShown(), kMax) << "the sum saturates instead of wrapping";
}

TEST(FTNodeTest, PercentagesStayWithinZeroAndHundred)
{
    CFTNode file;
    file.kind = CFTNode::kFile;
    const struct
    {
        uint64_t done;
        uint64_t size;
        double percent;
    } cases[] = {
        {0, 0, 0.0}, {500, 0, 0.0}, {50, 200, 25.0}, {300, 200, 100.0}, {kMax, kMax, 100.0}, {kMax / 2, kMax, 50.0},
    };
    // The percentage is done over size, capped at 100. So 500 of 0 gives 0 rather than dividing by
    // zero, 300 of 200 gives 100, and kMax / 2 of kMax gives 50.
    for (const auto& c : cases) {
        file.bytesDone = c.done;
        file.totalSize = c.size;
        EXPECT_DOUBLE_EQ(file.Percentage(), c.percent) << c.done << "/" << c.size;
    }

    CFTCtrl list;
    CFTNode* transfer = list.AddChildRow(nullptr, QStringLiteral("t"), QStringLiteral("bob"), CFTNode::kTransfer);
    EXPECT_DOUBLE_EQ(transfer->Percentage(), 0.0) << "a transfer without files";
    CFTNode* a = list.AddChildRow(transfer, QStringLiteral("a"), QStringLiteral("a"), CFTNode::kFile);
    CFTNode* b = list.AddChildRow(transfer, QStringLiteral("b"), QStringLiteral("b"), CFTNode::kFile);
    a->totalSize = kMax;
    a->bytesDone = kMax;
    b->totalSize = kMax;
    b->bytesDone = kMax;
    // Both sums pass the largest count, yet the ratio still comes out as 100.
    EXPECT_DOUBLE_EQ(transfer->Percentage(), 100.0);
}

TEST(FTNodeTest, ASteadyRateAveragesToItsOwnSpeed)
{
    CFTNode row;
    row.state = 1;
    // Eight samples of 2048 bytes. The sample list stops growing at its limit, and the mean is
    // 2048 B/s, shown as 2.0 kiB/s.
    for (int second = 1; second <= 8; ++second) {
        row.bytesDone += 2048;
        row.SampleSpeed();
    }
    EXPECT_EQ(row.speedSamples.size(), CFTNode::kSpeedSamples);
    EXPECT_EQ(row.speedText, QStringLiteral("2.0 kiB/s"));
}

TEST(FTNodeTest, OnlyTheLastSixSecondsCount)
{
    CFTNode row;
    row.state = 1;
    row.bytesDone = 100 * 1024 * 1024;
    // This first sample is the jump from zero to 100 MiB. Six samples of 500 bytes later it has
    // left the window, so the mean is 500 B/s.
    row.SampleSpeed();
    for (int second = 0; second < 6; ++second) {
        row.bytesDone += 500;
        row.SampleSpeed();
    }
    EXPECT_EQ(row.speedText, QStringLiteral("500.0 B/s"));
}

TEST(FTNodeTest, AByteCountGoingBackSamplesNothing)
{
    CFTNode row;
    row.state = 1;
    row.bytesDone = 5000;
    row.SampleSpeed();
    // A count below the last one samples zero and becomes the base for the next difference.
    row.bytesDone = 1000;
    row.SampleSpeed();
    EXPECT_FLOAT_EQ(row.speedSamples.back(), 0.0f);
    EXPECT_EQ(row.lastSampledBytes, 1000u);
}

TEST(FTNodeTest, OnlyATransferringRowIsSampled)
{
    CFTNode row;
    row.state = 16;
    row.bytesDone = 4096;
    row.SampleSpeed();
    EXPECT_TRUE(row.speedSamples.empty());
    EXPECT_TRUE(row.speedText.isEmpty());
}

TEST(FTNodeTest, FinalSpeedDividesByAtLeastOneSecond)
{
    // The divisor is end minus start plus one, and at least one. For 100..104 that is five
    // seconds, so 10240 / 5 = 2048 B/s. Both 100..100 and 100..50 divide by one.
    const struct
    {
        int64_t start;
        int64_t end;
        const char* text;
    } cases[] = {
        {100, 100, "10.0 kiB/s"}, // finished in the second it started
        {100, 104, "2.0 kiB/s"},
        {100, 50, "10.0 kiB/s"}, // a clock that went back
        {0, 1700000000, "0.0 B/s"},
    };
    for (const auto& c : cases) {
        CFTNode row;
        row.kind = CFTNode::kFile;
        row.totalSize = 10240;
        row.startTime = c.start;
        row.endTime = c.end;
        row.FormatSpeed();
        EXPECT_EQ(row.speedText, QString::fromLatin1(c.text)) << c.start << ".." << c.end;
    }
}

TEST(FTNodeTest, StatusTextsByState)
{
    // The status text is shown as is for 2, in parentheses for 4 and 8, after a prefix for 128,
    // and not at all otherwise. 3 is not a single state and gives an empty text.
    CFTNode row;
    row.statusText = QStringLiteral("x");
    const struct
    {
        int32_t state;
        const char16_t* text;
    } cases[] = {
        {1, u"Przesyłanie"},
        {2, u"x"},
        {4, u"Łączenie ( x )"},
        {8, u"Oczekiwanie na połączenie ( x )"},
        {16, u"Oczekuje..."},
        {32, u"Ukończony"},
        {64, u"Pominięty"},
        {128, u"Błąd: x"},
        {3, u""},
    };
    for (const auto& c : cases) {
        row.state = c.state;
        EXPECT_EQ(row.StateText(), QString::fromUtf16(c.text)) << c.state;
    }
}

TEST(FTNodeTest, RowsSortByStateThenCaptionIgnoringCaseKeepingEqualRowsInOrder)
{
    // Ascending state puts 1, then 16, then 32. Within 16, captions compare without case: "A"
    // leads, while "b" and "B" tie and keep their insertion order.
    CFTCtrl list;
    const struct
    {
        const char* key;
        const char* caption;
        int32_t state;
    } rows[] = {
        {"done", "a", 32}, {"queued-b", "b", 16}, {"queued-A", "A", 16}, {"sending", "z", 1}, {"twin2", "B", 16},
    };
    for (const auto& row : rows)
        list.AddChildRow(nullptr, QString::fromLatin1(row.key), QString::fromLatin1(row.caption), CFTNode::kTransfer)
            ->state = row.state;
    list.SortRows();
    QStringList order;
    for (const CFTNode* row = list.Root()->firstChild; row != nullptr; row = row->next)
        order << row->key;
    EXPECT_EQ(order, QStringList({"sending", "queued-A", "queued-b", "twin2", "done"}));
}

TEST(FTNodeTest, LookupsGoDepthFirstAndHandlesFindRowsFromOne)
{
    CFTCtrl list;
    // AddRow finds the parent by key, and an empty key means the top level. Handles number rows
    // from 1 in the order they were added.
    CFTNode* first = list.AddRow(QStringLiteral("t1"), QString(), QStringLiteral("bob"), CFTNode::kTransfer);
    CFTNode* file = list.AddRow(QStringLiteral("same"), QStringLiteral("t1"), QStringLiteral("f"), CFTNode::kFile);
    CFTNode* second = list.AddRow(QStringLiteral("same"), QString(), QStringLiteral("eve"), CFTNode::kTransfer);
    EXPECT_EQ(list.FindRow(QStringLiteral("same")), file) << "a row's children come before its next sibling";
    EXPECT_EQ(list.FindRow(QStringLiteral("none")), nullptr);
    EXPECT_EQ(list.HandleOf(first), 1u);
    EXPECT_EQ(list.RowOf(2), file);
    EXPECT_EQ(list.RowOf(3), second);
    // Handle 0 and any handle past the last row give no row.
    EXPECT_EQ(list.RowOf(0), nullptr);
    EXPECT_EQ(list.RowOf(4), nullptr);
}

} // namespace
