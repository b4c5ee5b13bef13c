/*
 * Checks how CImpIDispatch resolves names: any name that begins with the marker's first three
 * characters maps to kMarkerId, and invoking that id yields the full marker text.
 */
#include "ImpIDispatch.h"

#include <gtest/gtest.h>

TEST(ImpIDispatch, NamesStartingWithTheMarkersFirstThreeCharactersReadAsTheMarker)
{
    const CImpIDispatch external;
    for (const char* name : {"qob", "qobzaq", "qobanything"}) {
        const int32_t id = external.GetIDOfName(QString::fromLatin1(name));
        EXPECT_EQ(id, CImpIDispatch::kMarkerId) << name;
        EXPECT_EQ(external.Invoke(id), QStringLiteral("qobzaq")) << name;
    }
    // Shorter prefixes, a change of case and a prefix that does not start the name all give
    // kUnknownName, which invokes to an empty string.
    for (const char* name : {"", "q", "qo", "Qob", "qoB", "xqob", "external"}) {
        const int32_t id = external.GetIDOfName(QString::fromLatin1(name));
        EXPECT_EQ(id, CImpIDispatch::kUnknownName) << name;
        EXPECT_EQ(external.Invoke(id), QString()) << name;
    }
}
