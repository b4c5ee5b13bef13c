/*
 * Table test of ReadProxyAnswer: for each stage it gives whole, cut-off and malformed answers and
 * checks complete, malformed, length and value. A second test checks how Basic is found in
 * Proxy-Authenticate headers.
 */
#include "ProxyAnswer.h"

#include <gtest/gtest.h>

namespace {

// This lets cases write bytes as numbers, including those above 0x7F such as 0xFF.
QByteArray Bytes(std::initializer_list<unsigned char> bytes)
{
    QByteArray result;
    for (unsigned char byte : bytes)
        result += static_cast<char>(byte);
    return result;
}

} // namespace

TEST(ProxyAnswer, ReadsEachStageCompleteIncompleteOrMalformed)
{
    struct Case
    {
        const char* name;
        ProxyStage stage;
        QByteArray bytes;
        bool complete;
        bool malformed;
        qsizetype length;
        int value;
    };
    // Trailing bytes ('x', "data") show that the length stops at the answer's end. The name reply
    // has length 4 + (1 + 2) + 2 = 9, and the IPv6 reply has 4 + 16 + 2 = 22; its result 5 gives
    // value 0. A name length of 20 needs 27 bytes but only 6 are given, so the answer is
    // incomplete. Address type 9 is malformed even with only 6 bytes.
    const Case cases[] = {
        {"SOCKS 4 granted", ProxyStage::Socks4Reply, Bytes({0, 0x5A, 0, 0, 0, 0, 0, 0, 'x'}), true, false, 8, 1},
        {"SOCKS 4 refused", ProxyStage::Socks4Reply, Bytes({0, 0x5B, 0, 0, 0, 0, 0, 0}), true, false, 8, 0},
        {"SOCKS 4 short", ProxyStage::Socks4Reply, Bytes({0, 0x5A, 0}), false, false, 0, 0},
        {"SOCKS 5 method", ProxyStage::Socks5Method, Bytes({5, 2}), true, false, 2, 2},
        {"SOCKS 5 no method", ProxyStage::Socks5Method, Bytes({5, 0xFF}), true, false, 2, 0xFF},
        {"SOCKS 5 method short", ProxyStage::Socks5Method, Bytes({5}), false, false, 0, 0},
        {"SOCKS 5 password taken", ProxyStage::Socks5Auth, Bytes({1, 0}), true, false, 2, 1},
        {"SOCKS 5 password refused", ProxyStage::Socks5Auth, Bytes({1, 1}), true, false, 2, 0},
        {"SOCKS 5 reply by address", ProxyStage::Socks5Reply, Bytes({5, 0, 0, 1, 127, 0, 0, 1, 0, 80, 'x'}), true,
         false, 10, 1},
        {"SOCKS 5 reply by name", ProxyStage::Socks5Reply, Bytes({5, 0, 0, 3, 2, 'a', 'b', 0, 80}), true, false, 9, 1},
        {"SOCKS 5 reply IPv6", ProxyStage::Socks5Reply,
         Bytes({5, 5, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 80}), true, false, 22, 0},
        {"SOCKS 5 reply cut in the name", ProxyStage::Socks5Reply, Bytes({5, 0, 0, 3, 20, 'a'}), false, false, 0, 0},
        {"SOCKS 5 reply unknown address type", ProxyStage::Socks5Reply, Bytes({5, 0, 0, 9, 0, 0}), true, true, 0, 0},
        {"HTTP established", ProxyStage::HttpReply, "HTTP/1.1 200 Connection established\r\n\r\ndata", true, false, 39,
         200},
        {"HTTP headers not ended", ProxyStage::HttpReply, "HTTP/1.1 200 OK\r\nVia: x\r\n", false, false, 0, 0},
        {"HTTP not an HTTP answer", ProxyStage::HttpReply, "SSH-2.0-x\r\n\r\n", true, true, 0, 0},
        {"HTTP status not a number", ProxyStage::HttpReply, "HTTP/1.0 abc\r\n\r\n", true, true, 0, 0},
    };
    for (const Case& test : cases) {
        // Every field is compared in every case, so an incomplete or malformed answer must also
        // leave length and value at 0.
        const ProxyAnswer answer = ReadProxyAnswer(test.stage, test.bytes);
        EXPECT_EQ(answer.complete, test.complete) << test.name;
        EXPECT_EQ(answer.malformed, test.malformed) << test.name;
        EXPECT_EQ(answer.length, test.length) << test.name;
        EXPECT_EQ(answer.value, test.value) << test.name;
    }
}

TEST(ProxyAnswer, HttpAuthenticationOffersAreFoundInAnyCase)
{
    // The NTLM line does not count; the upper-case line naming BASIC does.
    EXPECT_TRUE(
        ReadProxyAnswer(ProxyStage::HttpReply,
                        "HTTP/1.1 407 Auth\r\nproxy-authenticate: NTLM\r\nPROXY-AUTHENTICATE: BASIC realm=x\r\n\r\n")
            .offersBasic);
    // A Proxy-Authenticate header that names only another scheme does not count.
    EXPECT_FALSE(ReadProxyAnswer(ProxyStage::HttpReply, "HTTP/1.1 407 Auth\r\nProxy-Authenticate: Negotiate\r\n\r\n")
                     .offersBasic);
    // "basic" in a header other than Proxy-Authenticate does not count.
    EXPECT_FALSE(ReadProxyAnswer(ProxyStage::HttpReply, "HTTP/1.1 407 Auth\r\nX-Note: basic\r\n\r\n").offersBasic);
}
