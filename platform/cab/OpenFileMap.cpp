/*
 * A fixed array of up to ten handle-position pairs, searched linearly. Set updates a pair or
 * appends one and throws a text when the array is full. Remove fills the hole with the last pair,
 * so the order of pairs is not kept.
 */
#include "OpenFileMap.h"

namespace Cabinet {

int COpenFileMap::Find(int handle) const
{
    for (int i = 0; i < m_count; ++i)
        if (m_pairs[i].handle == handle)
            return i;
    return -1;
}

void COpenFileMap::Set(int handle, off_t position)
{
    const int index = Find(handle);
    if (index >= 0) {
        m_pairs[index].position = position;
        return;
    }
    if (m_count == kCapacity)
        throw "Overflow in CMap::Set()";
    m_pairs[m_count++] = {handle, position};
}

off_t COpenFileMap::Get(int handle) const
{
    const int index = Find(handle);
    return index >= 0 ? m_pairs[index].position : -1;
}

void COpenFileMap::Remove(int handle)
{
    const int index = Find(handle);
    if (index < 0)
        return;
    m_pairs[index] = m_pairs[--m_count];
}

} // namespace Cabinet
