#pragma once

#include <sys/types.h>

namespace Cabinet {

// The read positions of the files the extractor has open: at most kCapacity pairs of handle and position. A handle
// beyond that throws the text "Overflow in CMap::Set()".
class COpenFileMap
{
public:
    static constexpr int kCapacity = 10;

    // Enters the handle with its position, or moves the position of a handle already in the map.
    void Set(int handle, off_t position);
    // The handle's position, or -1 when it is not in the map.
    off_t Get(int handle) const;
    // Forgets the handle; the last pair takes its place.
    void Remove(int handle);
    void Clear() { m_count = 0; }

private:
    int Find(int handle) const;

    struct Pair
    {
        int handle;
        off_t position;
    };
    Pair m_pairs[kCapacity] = {};
    int m_count = 0;
};

} // namespace Cabinet
