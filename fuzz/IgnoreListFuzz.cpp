// "ignoreList.xml" as it may be found in a profile: any bytes load without harm, and the list they give, once saved,
// loads back to the same keys and saves to the same bytes.
#include "IgnoreList.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CIgnoreList list;
    list.Parse(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    const QByteArray saved = list.Serialize();
    CIgnoreList again;
    if (!again.Parse(saved)) {
        std::fprintf(stderr, "a saved list does not load\n");
        std::abort();
    }
    if (again.Keys() != list.Keys() || again.Serialize() != saved) {
        std::fprintf(stderr, "a saved list loads back different\n");
        std::abort();
    }
    return 0;
}
