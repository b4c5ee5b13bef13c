/*
 * Clamping and rounding helpers: intermediate values are computed in 64 bits and then clamped to
 * int or to the coordinate range.
 */
#include "UIMarkupNumbers.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace uimarkup {

int ClampToInt(long long value)
{
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

int ClampCoordinate(long long value)
{
    return static_cast<int>(std::clamp(value, -kMaxCoordinate, kMaxCoordinate));
}

int SaturatedAdd(int a, long long b)
{
    // The sum is formed in long long, so it cannot overflow before the clamp.
    return ClampCoordinate(a + b);
}

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const long long product = static_cast<long long>(a) * b;
    const long long divisor = c < 0 ? -static_cast<long long>(c) : c;
    // Adding half the divisor before dividing rounds half away from zero: 7 x 1 / 2 gives (7 + 1)
    // / 2 = 4, and -7 x 1 / 2 gives -4.
    const long long magnitude = ((product < 0 ? -product : product) + divisor / 2) / divisor;
    const bool negative = (product < 0) != (c < 0);
    return ClampToInt(negative ? -magnitude : magnitude);
}

int ReadNumber(const QString& text)
{
    const QByteArray latin = text.toLatin1();
    errno = 0;
    // Base 0 lets strtoll choose the base from the prefix; out-of-range values saturate to the
    // long long range before the int clamp.
    const long long value = std::strtoll(latin.constData(), nullptr, 0);
    return ClampToInt(value);
}

int LeadingNumber(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = std::min<long long>(value * 10 + (text[i].unicode() - u'0'), static_cast<long long>(INT_MAX) + 1);
    return ClampToInt(negative ? -value : value);
}

} // namespace uimarkup
