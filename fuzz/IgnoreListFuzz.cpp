// "ignoreList.xml" as it may be found in a profile: any bytes load without harm, and the list they give, once saved,
// loads back to the same keys and saves to the same bytes.
#include "FuzzFail.h"
#include "IgnoreList.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CIgnoreList list;
    list.Parse(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    const QByteArray saved = list.Serialize();
    CIgnoreList again;
    if (!again.Parse(saved))
        Fail(QStringLiteral("a saved list does not load"));
    if (again.Keys() != list.Keys() || again.Serialize() != saved)
        Fail(QStringLiteral("a saved list loads back different"));
    return 0;
}
