/*
 * Checks the web tools' request parser and echo-answer check against literal text with hand-worked
 * results. Parse fills method, path, protocol, query, headers and cookies in one call, HeaderEnd
 * finds the blank line that ends the headers, and AcceptEchoAnswer overwrites the caller's address
 * only for a bare IPv4 literal.
 */
#include "EchoAnswer.h"
#include "HttpRequest.h"

#include <gtest/gtest.h>

TEST(HttpRequest, RequestLineHeadersQueryAndCookies)
{
    CHttpRequest request;
    ASSERT_TRUE(CHttpRequest::Parse("GET /debug/?b=2&a=1&c&a=3 HTTP/1.1\r\nHost:  x \r\nnocolon\r\n"
                                    "Cookie: x=1; y = 2 ;z\r\nCookie: w=4\r\n\r\nExtra: after\r\npartial",
                                    request));
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, "/debug/");
    EXPECT_EQ(request.protocol, "HTTP/1.1");
    EXPECT_EQ(request.params, (CHttpRequest::Fields{{"a", "3"}, {"b", "2"}})) << "a later value replaces; no '=' skips";
    EXPECT_EQ(request.headers.at("Host"), "x");
    EXPECT_EQ(request.headers.at("Extra"), "after") << "lines that came with the empty line are read too";
    EXPECT_FALSE(request.headers.contains("partial"));
    // Both Cookie headers merge into one map; names and values are trimmed, and z, which has no
    // '=', is dropped.
    EXPECT_EQ(request.cookies, (CHttpRequest::Fields{{"w", "4"}, {"x", "1"}, {"y", "2"}}));
    // 14 is the length of the request line, the offset where \r\n\r\n begins.
    EXPECT_EQ(CHttpRequest::HeaderEnd("GET / HTTP/1.1\r\n\r\n"), 14);
    EXPECT_EQ(CHttpRequest::HeaderEnd("GET / HTTP/1.1\r\n"), -1);
}

TEST(HttpRequest, ARequestLineWithoutTwoSpacesIsRefused)
{
    CHttpRequest request;
    for (const QByteArray& text : {QByteArray("GET /\r\n\r\n"), QByteArray("\r\n\r\n"), QByteArray("GET\r\n\r\n")})
        EXPECT_FALSE(CHttpRequest::Parse(text, request)) << text.constData();
    EXPECT_TRUE(CHttpRequest::Parse("GET  \r\n\r\n", request)) << "an empty path and protocol still parse";
}

TEST(EchoAnswer, OnlyAnIpv4LiteralIsTaken)
{
    // Leading zeros, octets over 255, extra or missing parts and any inner or trailing junk are
    // refused; whitespace around the address is not.
    const struct
    {
        QByteArray answer;
        bool taken;
    } cases[] = {{"203.0.113.7", true}, {" 203.0.113.7\n", true}, {"<html>1.2", false},
                 {"localhost", false},  {"1.2.3.4x", false},      {"", false},
                 {"1.2.3", false},      {"256.1.1.1", false},     {"1.2.3.4.5", false},
                 {"010.0.0.1", false},  {"0.0.0.0", true},        {"1..2.3", false},
                 {"1.2.3.4 5", false}};
    for (const auto& test : cases) {
        QString address = QStringLiteral("previous");
        EXPECT_EQ(AcceptEchoAnswer(test.answer, address), test.taken) << test.answer.constData();
        EXPECT_EQ(address, test.taken ? QString::fromLatin1(test.answer).trimmed() : QStringLiteral("previous"));
    }
}
