/*
 * Tests the response-header checker by feeding it whole header lines one at a time through
 * TakeLine, then reading back IsComplete, Status, ContentLength and Headers. The table test shows
 * which lines are taken or refused and what state stays behind after a refusal. The second test
 * shows that the constructor's flag decides whether a redirect with a Location ends the header.
 * With true, a 302 carrying a Location is not complete. With false, it is the final answer.
 */
#include "inet/ResponseHeaderCheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(ResponseHeaderCheck, LinesAreTakenOrRefusedAsTheyCome)
{
    // One scenario: the lines in the order they arrive, whether all of them are taken, and the
    // state expected afterwards.
    struct Case
    {
        const char* what;
        std::vector<std::string> lines;
        bool taken;
        bool complete;
        DWORD status;
        std::string length;
    };
    // Each of the two 40000-byte fields is about 40005 bytes with its name and line end. The
    // status line plus one field is about 40022 bytes, under 64 KiB (65536), but the second field
    // raises the total to about 80027, so the check refuses the line that crosses the limit.
    const std::string big(40000, 'x');
    // A 19-digit length such as 1234567890123456789 still fits in a signed 64-bit integer, yet it
    // is refused. A refused length leaves ContentLength empty. A refused duplicate keeps the first
    // value "3".
    const Case cases[] = {
        {"plain answer", {"HTTP/1.1 200 OK\r\n", "Content-Length: 12\r\n", "\r\n"}, true, true, 200, "12"},
        {"no length", {"HTTP/1.1 204 No Content\r\n", "\r\n"}, true, true, 204, ""},
        {"interim answer first",
         {"HTTP/1.1 100 Continue\r\n", "\r\n", "HTTP/1.1 201 Created\r\n", "\r\n"},
         true,
         true,
         201,
         ""},
        {"followed redirect",
         {"HTTP/1.1 302 Found\r\n", "Location: /b\r\n", "Content-Length: 0\r\n", "\r\n"},
         true,
         false,
         302,
         "0"},
        {"redirect without a location", {"HTTP/1.1 302 Found\r\n", "\r\n"}, true, true, 302, ""},
        {"length with blanks", {"HTTP/1.1 200 OK\r\n", "content-length:   7 \r\n", "\r\n"}, true, true, 200, "7"},
        {"length twice",
         {"HTTP/1.1 200 OK\r\n", "Content-Length: 3\r\n", "Content-Length: 3\r\n"},
         false,
         false,
         200,
         "3"},
        {"negative length", {"HTTP/1.1 200 OK\r\n", "Content-Length: -1\r\n"}, false, false, 200, ""},
        {"length with letters", {"HTTP/1.1 200 OK\r\n", "Content-Length: 1e3\r\n"}, false, false, 200, ""},
        {"empty length", {"HTTP/1.1 200 OK\r\n", "Content-Length:\r\n"}, false, false, 200, ""},
        {"length of 19 digits",
         {"HTTP/1.1 200 OK\r\n", "Content-Length: 1234567890123456789\r\n"},
         false,
         false,
         200,
         ""},
        {"status without a code", {"HTTP/1.1 OK\r\n"}, false, false, 0, ""},
        {"status of two digits", {"HTTP/1.1 20 OK\r\n"}, false, false, 0, ""},
        {"field before the status line", {"Content-Length: 3\r\n"}, false, false, 0, ""},
        {"header block over 64 KiB",
         {"HTTP/1.1 200 OK\r\n", "A: " + big + "\r\n", "B: " + big + "\r\n"},
         false,
         false,
         200,
         ""},
        {"trailer after the block",
         {"HTTP/1.1 200 OK\r\n", "Transfer-Encoding: chunked\r\n", "\r\n", "X-Sum: 1\r\n", "\r\n"},
         true,
         true,
         200,
         ""},
    };
    for (const Case& c : cases) {
        // The true argument makes a 302 with a Location incomplete (the "followed redirect" case).
        // Without a Location, the same 302 ends the header.
        CResponseHeaderCheck check(true);
        bool taken = true;
        for (const std::string& line : c.lines)
            taken = taken && check.TakeLine(line);
        EXPECT_EQ(taken, c.taken) << c.what;
        EXPECT_EQ(check.IsComplete(), c.complete) << c.what;
        EXPECT_EQ(check.Status(), c.status) << c.what;
        EXPECT_EQ(check.ContentLength(), c.length) << c.what;
    }
}

TEST(ResponseHeaderCheck, RedirectIsTheFinalAnswerWhenNotFollowed)
{
    CResponseHeaderCheck check(false);
    for (const char* line : {"HTTP/1.1 301 Moved\r\n", "Location: /b\r\n", "\r\n"})
        ASSERT_TRUE(check.TakeLine(line));
    EXPECT_TRUE(check.IsComplete());
    EXPECT_EQ(check.Status(), 301u);
    // Headers returns the taken lines exactly as received, including the blank line that ends the
    // block.
    EXPECT_EQ(check.Headers(), "HTTP/1.1 301 Moved\r\nLocation: /b\r\n\r\n");
}
