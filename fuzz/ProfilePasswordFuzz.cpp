// The stored form of a profile password ("Main/Squirrel"), which comes from a settings file anyone with the profile
// folder can edit. The input is the stored value, a line feed, and the password typed. Any stored value must be
// checked without harm; an older clear value matches exactly what it holds; and a hash never matches its own text,
// so that whoever copies the stored form out of the file cannot type it in.
#include "FuzzFail.h"
#include "ProfilePassword.h"

#include <QByteArray>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// A hash's cost is its iteration count, which the stored form gives: the fuzzer tries only cheap ones, so that it
// spends its time on the form rather than on the key derivation.
constexpr int kMaxFuzzedIterations = 64;

bool IsCheap(const QString& stored)
{
    if (!ProfilePassword::IsHash(stored))
        return true;
    const QStringList parts = stored.split(QLatin1Char('$'));
    bool numeric = false;
    return parts.size() < 2 || parts[1].toInt(&numeric) <= kMaxFuzzedIterations || !numeric;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype split = bytes.indexOf('\n');
    const QString stored = QString::fromUtf8(split < 0 ? bytes : bytes.left(split));
    const QString typed = split < 0 ? QString() : QString::fromUtf8(bytes.mid(split + 1));
    if (!IsCheap(stored))
        return 0;

    const bool matches = ProfilePassword::Matches(stored, typed);
    if (!ProfilePassword::IsHash(stored)) {
        if (matches != (stored == typed))
            Fail("a clear value matched another text");
        return 0;
    }
    if (ProfilePassword::Matches(stored, stored))
        Fail("a stored hash matched its own text");
    return 0;
}
