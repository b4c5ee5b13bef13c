#pragma once

#include <cstdint>
#include <vector>

// The vertical places of the open popups, as distances in pixels from the bottom edge of the screen upward. The
// band of the taskbar is reserved from the start; a new popup goes into the lowest gap that holds it with 5 pixels
// on either side, else above the highest popup. Plain values, no windows.
class CNotifySlots
{
public:
    struct Slot
    {
        uint16_t start;
        uint16_t end;
        int32_t key;
    };

    // The reserved band: the screen's height less the height of a maximised window, and 16 more.
    CNotifySlots(int screenHeight, int workAreaHeight);

    // A place for a popup of `height` pixels, under a new key (1, 2, 3 ...).
    Slot Take(int height);
    void Release(int32_t key);

    const std::vector<Slot>& Slots() const { return m_slots; }

private:
    std::vector<Slot> m_slots;
    int32_t m_nKeyCounter = 0;
};
