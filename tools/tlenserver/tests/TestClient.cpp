/*
 * A test-side Tlen client on Qt sockets and OpenSSL. It sends the plain opening and reads the
 * server's opening attributes. It then wraps a random AES-128 key with the server's exponent and
 * modulus, and after the server's ok runs each direction through its own AES-128-CBC chain over
 * whole 16-byte blocks. Bytes read before the key go to m_plain, and later ones are decrypted
 * block by block into m_decrypted. The waits spin the event loop until a condition holds, the
 * socket closes or the timeout passes. Open must precede AgreeKey, and AgreeKey must succeed
 * before any SendEncrypted.
 */
#include "TestClient.h"

#include <QRegularExpression>
#include <QTest>

#include <openssl/bn.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <memory>

namespace {

struct BnFree
{
    void operator()(BIGNUM* number) const { BN_free(number); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

Bn FromHex(const QString& hex)
{
    BIGNUM* number = nullptr;
    // BN_hex2bn allocates the number itself because it is handed a null pointer.
    BN_hex2bn(&number, hex.toLatin1().constData());
    return Bn(number);
}

QByteArray ToLowerHex(const BIGNUM* number)
{
    char* text = BN_bn2hex(number);
    QByteArray hex = QByteArray(text).toLower();
    OPENSSL_free(text);
    return hex;
}

QByteArray Run(EVP_CIPHER_CTX* context, const QByteArray& blocks)
{
    // With padding off and block-aligned input, the output is as long as the input, so out is
    // large enough. Each call continues the CBC chain held in the context, which is why one
    // context per direction lives for the whole connection.
    QByteArray out(blocks.size(), '\0');
    int written = 0;
    EVP_CipherUpdate(context, reinterpret_cast<unsigned char*>(out.data()), &written,
                     reinterpret_cast<const unsigned char*>(blocks.constData()), static_cast<int>(blocks.size()));
    return out.left(written);
}

EVP_CIPHER_CTX* Chain(const QByteArray& key, const QByteArray& iv, int encrypt)
{
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(context, EVP_aes_128_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                      reinterpret_cast<const unsigned char*>(iv.constData()), encrypt);
    EVP_CIPHER_CTX_set_padding(context, 0);
    return context;
}

// The password hash the way the network defines it: the old MySQL hash over signed bytes, blanks and tabs skipped.
QByteArray PasswordHash(const QByteArray& password)
{
    uint32_t a = 1345345333u, b = 0x12345671u, add = 7;
    for (char byte : password) {
        if (byte == ' ' || byte == '\t')
            continue;
        // The byte is sign-extended: 0xe6 becomes -26, which as uint32_t is 0xffffffe6.
        const uint32_t value = static_cast<uint32_t>(static_cast<int>(static_cast<signed char>(byte)));
        a ^= (((a & 63) + add) * value) + (a << 8);
        b += (b << 8) ^ a;
        add += value;
    }
    // Only the low 31 bits of each half count, each written as 8 hex digits. With no bytes hashed,
    // a and b keep their start values, giving "5030573512345671".
    return QByteArray::number(a & 0x7fffffff, 16).rightJustified(8, '0') +
           QByteArray::number(b & 0x7fffffff, 16).rightJustified(8, '0');
}

} // namespace

QByteArray TestClient::Digest(const QByteArray& sessionId, const QByteArray& password)
{
    // The session id comes first, then the 16-digit password hash. The SHA-1 sum is returned as 40
    // lowercase hex digits.
    const QByteArray input = sessionId + PasswordHash(password);
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(input.constData()), input.size(), digest);
    return QByteArray(reinterpret_cast<const char*>(digest), SHA_DIGEST_LENGTH).toHex();
}

TestClient::TestClient(quint16 port)
{
    QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { OnReadyRead(); });
    m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
}

TestClient::~TestClient()
{
    EVP_CIPHER_CTX_free(m_encrypt);
    EVP_CIPHER_CTX_free(m_decrypt);
}

bool TestClient::WaitConnected()
{
    return m_socket.waitForConnected(5000);
}

void TestClient::OnReadyRead()
{
    // Counts reads, so tests can tell how many pieces the server's bytes came in.
    ++m_reads;
    const QByteArray bytes = m_socket.readAll();
    if (m_decrypt == nullptr) {
        m_plain += bytes;
        return;
    }
    m_encrypted += bytes;
    // Only whole blocks are decrypted, and the rest waits for the next read: 40 bytes give 32
    // decrypted and 8 kept.
    const qsizetype whole = m_encrypted.size() - m_encrypted.size() % 16;
    m_decrypted += Run(m_decrypt, m_encrypted.left(whole));
    m_encrypted.remove(0, whole);
}

bool TestClient::WaitFor(const QByteArray& text)
{
    const auto arrived = [&] { return m_plain.contains(text) || m_decrypted.contains(text); };
    // The wait's own result is dropped, so a connection that closed after the text arrived still
    // counts as success.
    static_cast<void>(QTest::qWaitFor([&] { return arrived() || Closed(); }, m_timeoutMs));
    return arrived();
}

bool TestClient::WaitClosed()
{
    return QTest::qWaitFor([&] { return Closed(); }, m_timeoutMs);
}

bool TestClient::Until(const std::function<bool()>& condition)
{
    static_cast<void>(QTest::qWaitFor([&] { return condition() || Closed(); }, m_timeoutMs));
    return condition();
}

void TestClient::SendPlain(const QByteArray& text)
{
    m_socket.write(text);
}

void TestClient::SendEncrypted(const QByteArray& text)
{
    QByteArray blocks = text;
    // Blanks fill the last block: "<presence/>" has 11 bytes and gets 5 blanks, while a multiple
    // of 16 gets none.
    if (blocks.size() % 16 != 0)
        blocks.append(16 - blocks.size() % 16, ' ');
    m_socket.write(Run(m_encrypt, blocks));
}

bool TestClient::Open()
{
    SendPlain("<s s='1' v='10' t='06060606'>");
    // The server's opening is complete once it holds k3 and ends with "'>".
    return Until([&] { return m_plain.contains("k3='") && m_plain.endsWith("'>"); });
}

QMap<QString, QString> TestClient::OpeningAttributes() const
{
    QMap<QString, QString> attributes;
    static const QRegularExpression attribute(QStringLiteral("(\\w+)='([^']*)'"));
    // Only the text up to the first '>' is searched, so attributes of later elements never enter.
    const QString opening = QString::fromLatin1(m_plain.left(m_plain.indexOf('>')));
    for (const QRegularExpressionMatch& match : attribute.globalMatch(opening))
        attributes.insert(match.captured(1), match.captured(2));
    return attributes;
}

bool TestClient::AgreeKey()
{
    const QMap<QString, QString> opening = OpeningAttributes();
    QByteArray key(16, '\0');
    QByteArray sendIv(16, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), 16);
    RAND_bytes(reinterpret_cast<unsigned char*>(sendIv.data()), 16);
    const Bn exponent = FromHex(opening.value(QStringLiteral("k1")));
    const Bn modulus = FromHex(opening.value(QStringLiteral("k2")));
    const Bn receiveIv = FromHex(opening.value(QStringLiteral("k3")));
    const Bn keyNumber(BN_bin2bn(reinterpret_cast<const unsigned char*>(key.constData()), 16, nullptr));
    const Bn ivNumber(BN_bin2bn(reinterpret_cast<const unsigned char*>(sendIv.constData()), 16, nullptr));
    const Bn wrapped(BN_new());
    BN_CTX* context = BN_CTX_new();
    // The key is wrapped as key^k1 mod k2, with no padding scheme.
    BN_mod_exp(wrapped.get(), keyNumber.get(), exponent.get(), modulus.get(), context);
    BN_CTX_free(context);
    QByteArray receiveIvBytes(16, '\0');
    BN_bn2binpad(receiveIv.get(), reinterpret_cast<unsigned char*>(receiveIvBytes.data()), 16);

    // Only bytes after this point are searched for the answer, so nothing in the opening can
    // match.
    const qsizetype answerFrom = m_plain.size();
    // k1 carries the wrapped key and k2 the send IV unwrapped, both as lowercase hex.
    SendPlain("<cipher k1='" + ToLowerHex(wrapped.get()) + "' k2='" + ToLowerHex(ivNumber.get()) + "'/>");
    if (!Until([&] { return m_plain.indexOf("<cipher type=", answerFrom) >= 0 && m_plain.endsWith("/>"); }))
        return false;
    if (!m_plain.endsWith("<cipher type='ok'/>"))
        return false;
    m_encrypt = Chain(key, sendIv, 1);
    m_decrypt = Chain(key, receiveIvBytes, 0);
    return true;
}

void TestClient::SendLogin(const QByteArray& user, const QByteArray& password, const QByteArray& id,
                           const QByteArray& digest)
{
    // An empty digest means the computed one; a given digest lets tests send any other.
    SendEncrypted("<iq type='set' id='" + id + "'><query xmlns='jabber:iq:auth'><resource>Tlen</resource><digest>" +
                  (digest.isEmpty() ? Digest(SessionId(), password) : digest) + "</digest><username>" + user +
                  "</username></query></iq>");
}

bool TestClient::LogIn(const QByteArray& user, const QByteArray& password)
{
    if (!Open() || !AgreeKey())
        return false;
    // The encrypted stream starts with the client's own ok, then the login, whose id is the
    // session id.
    SendEncrypted("<cipher type='ok'/>");
    SendLogin(user, password, SessionId());
    // Waits for a whole answer: a "/>" after the start of the first "<iq type=".
    if (!Until([&] { return m_decrypted.indexOf("/>", m_decrypted.indexOf("<iq type=")) > 0; }))
        return false;
    return m_decrypted.contains("<iq type='result' id='" + SessionId() + "'/>");
}

bool TestClient::GetRoster()
{
    SendEncrypted("<iq type='get' id='1'><query xmlns='jabber:iq:roster'/></iq>");
    return WaitFor("</query></iq>");
}
