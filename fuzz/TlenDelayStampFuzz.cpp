// The delay stamp of a kept message as a server sends it: any text gives a time or none without harm, and a stamp
// whose fields are all in range names exactly the UTC instant written in it.
#include "FuzzFail.h"

#include "DelayStamp.h"

#include <QDateTime>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString stamp = QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<int64_t> time = DelayStampTime(stamp);
    if (time && stamp.size() != kDelayStampLength)
        Fail(QStringLiteral("a text of another length gave a time"));
    if (!time || *time <= 0)
        return 0;
    const QDateTime written = QDateTime::fromString(
        stamp.left(8) + stamp.mid(9, 2) + stamp.mid(12, 2) + stamp.mid(15, 2), QStringLiteral("yyyyMMddHHmmss"));
    if (!written.isValid())
        return 0;
    const QDateTime named = QDateTime::fromSecsSinceEpoch(*time, Qt::UTC);
    if (named.date() != written.date() || named.time() != written.time())
        Fail(QStringLiteral("the stamp named another instant"));
    return 0;
}
