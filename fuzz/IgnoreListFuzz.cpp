// "ignoreList.xml" as it may be found in a profile: any bytes load without harm, and the list they give settles when
// saved and loaded again. (The element builder trims a text's trailing line feeds, then carriage returns, then blanks,
// each once, so a text ending in line feeds and blanks by turns loses one run of them a load; nothing else changes.)
#include "FuzzFail.h"
#include "IgnoreList.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CIgnoreList list;
    list.Parse(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    QByteArray saved = list.Serialize();
    for (size_t round = 0;; ++round) {
        CIgnoreList again;
        if (!again.Parse(saved))
            Fail(QStringLiteral("a saved list does not load"));
        const QByteArray resaved = again.Serialize();
        if (resaved == saved)
            return 0;
        if (round > size)
            Fail(QStringLiteral("a saved list never settles"));
        saved = resaved;
    }
}
