// The bytes an open port keeps for its reader.
#include "CategoryMessages.h"

#include "ports/PortLink.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

// A port whose device is the test: what it "received" is handed in directly.
class CTestLink : public CPortLink
{
public:
    using CPortLink::Received;
    void Write(const QByteArray&) override {}
    void Close() override {}
};

constexpr qsizetype kChunk = 64 * 1024;

// The chunk numbered `index`: all one letter, a different one from its neighbours.
QByteArray Chunk(int index)
{
    return QByteArray(kChunk, static_cast<char>('a' + index % 26));
}

// Everything the link holds, read as a phone exchange reads it, 255 bytes at a time.
std::string ReadAll(CTestLink& link)
{
    std::string taken;
    char buffer[255];
    for (int count; (count = link.Read(buffer, sizeof buffer)) > 0;)
        taken.append(buffer, static_cast<size_t>(count));
    return taken;
}

TEST(PortLinkTest, UnreadInputStopsAtTheBoundWithOneLineUntilTheReaderTookEverything)
{
    static_assert(CPortLink::kUnreadLimit % kChunk == 0);
    const int fitting = static_cast<int>(CPortLink::kUnreadLimit / kChunk);
    const CCategoryMessages warnings("zaq.ports");
    CTestLink link;
    for (int index = 0; index < 3 * fitting; ++index)
        link.Received(Chunk(index));
    EXPECT_EQ(warnings.Messages().size(), 1u);

    // A reader that took part of it has not caught up: the flood goes on as the same overflow.
    char some[255];
    ASSERT_EQ(link.Read(some, sizeof some), 255);
    link.Received(Chunk(0));
    link.Received(Chunk(1));
    EXPECT_EQ(warnings.Messages().size(), 1u);

    std::string expected;
    for (int index = 0; index < fitting; ++index)
        expected += Chunk(index).toStdString();
    expected.erase(0, 255);
    expected += std::string(255, 'a');
    const std::string taken = ReadAll(link);
    EXPECT_EQ(taken.size(), expected.size());
    EXPECT_TRUE(taken == expected) << "the oldest bytes are kept, in order";

    link.Received(Chunk(5));
    EXPECT_EQ(ReadAll(link), Chunk(5).toStdString());
    for (int index = 0; index <= fitting; ++index)
        link.Received(Chunk(index));
    const std::vector<QString> caught = warnings.Messages();
    ASSERT_EQ(caught.size(), 2u) << "a new overflow once the reader took everything";
    EXPECT_TRUE(caught.back().contains(QStringLiteral("dropped"))) << qPrintable(caught.back());
}

std::mutex g_loggedLock;
std::vector<std::string> g_logged;

void RecordLine(const char* text)
{
    const std::lock_guard guard(g_loggedLock);
    g_logged.emplace_back(text);
}

TEST(PortLinkTest, TheOverflowLineGoesToTheLinksLogProcedureInsteadOfTheStandardError)
{
    const CCategoryMessages warnings("zaq.ports");
    g_logged.clear();
    CTestLink link;
    link.SetLogProc(&RecordLine);
    for (int index = 0; index <= CPortLink::kUnreadLimit / kChunk; ++index)
        link.Received(Chunk(index));
    ASSERT_EQ(g_logged.size(), 1u);
    EXPECT_NE(g_logged[0].find("reached 1048576 bytes"), std::string::npos) << g_logged[0];
    EXPECT_TRUE(warnings.Messages().empty());

    ReadAll(link);
    link.SetLogProc(nullptr);
    for (int index = 0; index <= CPortLink::kUnreadLimit / kChunk; ++index)
        link.Received(Chunk(index));
    EXPECT_EQ(g_logged.size(), 1u);
    EXPECT_EQ(warnings.Messages().size(), 1u);
}

} // namespace
