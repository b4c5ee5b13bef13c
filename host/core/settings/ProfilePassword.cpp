/*
 * Stores and checks the profile password kept under kSettingKey in a CSettingsStore. Hash derives
 * a PBKDF2-HMAC-SHA256 key from a random salt and packs the scheme, iteration count, salt and key
 * into one '$'-separated string. Matches parses such a string and recomputes the key from the
 * typed password, or compares plain text when the stored value lacks the scheme prefix. After a
 * plain-text match, Verify writes the hashed form back, so later checks use the hash.
 */
#include "ProfilePassword.h"

#include "SettingsStore.h"

#include <QByteArray>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace ProfilePassword {

namespace {

constexpr auto kScheme = "pbkdf2-sha256";
constexpr int kIterations = 200000;
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
// Caps the iteration count read from a stored value, which limits how long one check can take.
constexpr int kMaxIterations = 10000000;

QByteArray Derive(const QString& password, const QByteArray& salt, int iterations)
{
    const QByteArray secret = password.toUtf8();
    QByteArray derived(kHashBytes, Qt::Uninitialized);
    const int ok =
        PKCS5_PBKDF2_HMAC(secret.constData(), static_cast<int>(secret.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), kHashBytes, reinterpret_cast<unsigned char*>(derived.data()));
    // If OpenSSL reports failure, the result is an empty array, which EqualInConstantTime never
    // accepts.
    return ok == 1 ? derived : QByteArray();
}

bool EqualInConstantTime(const QByteArray& a, const QByteArray& b)
{
    // Empty arrays never match, so a failed derivation or an empty decoded key fails the check.
    // CRYPTO_memcmp takes the same time wherever the bytes differ.
    return a.size() == b.size() && !a.isEmpty() && CRYPTO_memcmp(a.constData(), b.constData(), a.size()) == 0;
}

bool MatchesHash(const QString& stored, const QString& typed)
{
    // Expects exactly four fields: scheme, iterations, base64 salt and base64 key. The scheme
    // field is not rechecked here, because IsHash has already matched the prefix.
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4)
        return false;
    bool numeric = false;
    const int iterations = parts[1].toInt(&numeric);
    if (!numeric || iterations < 1 || iterations > kMaxIterations)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    return EqualInConstantTime(Derive(typed, salt, iterations), expected);
}

} // namespace

QString Hash(const QString& password)
{
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltBytes) != 1)
        return {};
    const QByteArray derived = Derive(password, salt, kIterations);
    if (derived.isEmpty())
        return {};
    // Produces "pbkdf2-sha256$200000$<salt>$<key>", which MatchesHash splits on '$'.
    return QStringLiteral("%1$%2$%3$%4")
        .arg(QLatin1String(kScheme))
        .arg(kIterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(derived.toBase64()));
}

bool IsHash(const QString& stored)
{
    return stored.startsWith(QLatin1String(kScheme) + QLatin1Char('$'));
}

bool Matches(const QString& stored, const QString& typed)
{
    if (IsHash(stored))
        return MatchesHash(stored, typed);
    // A stored value without the scheme prefix is compared directly as plain text.
    return stored == typed;
}

bool Verify(CSettingsStore& store, const QString& typed)
{
    QString stored;
    store.GetString(QLatin1String(kSettingKey), QString(), stored);
    if (!Matches(stored, typed))
        return false;
    if (!IsHash(stored)) {
        const QString hashed = Hash(typed);
        // Rewrites only if hashing succeeded and SetString did not return a negative result. The
        // typed password was already accepted, so a failed rewrite still returns true and leaves
        // the plain value in place.
        if (!hashed.isEmpty() && store.SetString(QLatin1String(kSettingKey), hashed) >= 0)
            store.Save();
    }
    return true;
}

} // namespace ProfilePassword
