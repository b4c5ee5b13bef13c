/*
 * Checks that the open-file map holds kCapacity handles, throws the overflow text for one more
 * without storing it, and takes a new handle after one is removed.
 */
#include "cab/OpenFileMap.h"

#include <gtest/gtest.h>

#include <cstring>

using Cabinet::COpenFileMap;

TEST(OpenFileMap, TheEleventhHandleThrowsTheOverflowTextWhileKnownHandlesStillMove)
{
    COpenFileMap map;
    for (int handle = 1; handle <= COpenFileMap::kCapacity; ++handle)
        map.Set(handle, handle * 100);
    map.Set(3, 7);
    EXPECT_EQ(map.Get(3), 7);

    try {
        map.Set(11, 0);
        FAIL() << "no overflow";
    } catch (const char* text) {
        EXPECT_STREQ(text, "Overflow in CMap::Set()");
    }
    EXPECT_EQ(map.Get(11), -1);

    map.Remove(1);
    map.Set(11, 5);
    EXPECT_EQ(map.Get(11), 5);
    EXPECT_EQ(map.Get(1), -1);
    EXPECT_EQ(map.Get(10), 1000);
}
