/*
 * Keeps the vertical bands of open popups in one vector, measured upward from the bottom of the
 * screen, starting with a reserved band of key 0. Take sorts the bands by start, puts the new band
 * into the first gap between neighbours that is large enough, or else above the highest band, and
 * returns it. Release drops a band by its key.
 */
#include "NotifySlots.h"

#include <algorithm>

namespace {

constexpr int kGap = 5;
constexpr int kTaskbarMargin = 16;

} // namespace

CNotifySlots::CNotifySlots(int screenHeight, int workAreaHeight)
{
    m_slots.push_back({0, static_cast<uint16_t>(screenHeight - workAreaHeight + kTaskbarMargin), 0});
}

CNotifySlots::Slot CNotifySlots::Take(int height)
{
    std::sort(m_slots.begin(), m_slots.end(), [](const Slot& a, const Slot& b) { return a.start < b.start; });
    const int32_t key = ++m_nKeyCounter;
    Slot slot{0, 0, key};
    bool placed = false;
    for (size_t index = 0; index + 1 < m_slots.size() && !placed; ++index) {
        const Slot& lower = m_slots[index];
        const Slot& upper = m_slots[index + 1];
        // A gap qualifies at height + 5 or more, and the new band then spans the whole gap less 5
        // at each end. For example, with bands 0..56 and 90..136 and a height of 24, the gap is
        // 34, which is at least 29, so the band is 61..85.
        if (upper.start - lower.end >= height + kGap) {
            slot.end = static_cast<uint16_t>(upper.start - kGap);
            slot.start = static_cast<uint16_t>(lower.end + kGap);
            placed = true;
        }
    }
    if (!placed) {
        // After sorting, back() has the highest start. With a reserved band of 0..56 and a height
        // of 24, the new band is 61..85.
        slot.start = static_cast<uint16_t>(m_slots.back().end + kGap);
        slot.end = static_cast<uint16_t>(slot.start + height);
    }
    m_slots.push_back(slot);
    return slot;
}

void CNotifySlots::Release(int32_t key)
{
    const auto found =
        std::find_if(m_slots.begin(), m_slots.end(), [key](const Slot& slot) { return slot.key == key; });
    if (found != m_slots.end())
        m_slots.erase(found);
}
