#pragma once

#include "WinDef.h"

#include <cstddef>
#include <cstdint>

struct TrayIconNotify;

// Receives the mouse messages and hover reports of one tray icon; the second argument is always 0.
using TrayIconCallback = int (*)(TrayIconNotify* notify, intptr_t reserved);

// What callers hand to CTrayManager to add, modify or delete an icon. The strings are the caller's.
struct CTrayIconInfo
{
    uint32_t size; // 88
    // Bits 0-23 behaviour (kTrayRightMenu, kTrayLeftToggle; the rest are kept unread), bits 24-31 which fields count.
    uint32_t flags;
    const char16_t* id;
    const char16_t* tip;
    const char16_t* balloonText;
    const char16_t* balloonTitle;
    const char16_t* text;
    const char16_t* iconId; // image-store id of the icon
    TrayIconCallback callback;
    const char16_t* userText;
    int32_t userInt;
    void* userData;
};
static_assert(sizeof(CTrayIconInfo) == 88 && offsetof(CTrayIconInfo, id) == 8 && offsetof(CTrayIconInfo, tip) == 16 &&
              offsetof(CTrayIconInfo, balloonText) == 24 && offsetof(CTrayIconInfo, balloonTitle) == 32 &&
              offsetof(CTrayIconInfo, text) == 40 && offsetof(CTrayIconInfo, iconId) == 48 &&
              offsetof(CTrayIconInfo, callback) == 56 && offsetof(CTrayIconInfo, userText) == 64 &&
              offsetof(CTrayIconInfo, userInt) == 72 && offsetof(CTrayIconInfo, userData) == 80);

enum : uint32_t
{
    kTrayRightMenu = 0x20,  // right click and the context-menu key open the tray menu
    kTrayLeftToggle = 0x40, // left click shows or hides the main window
    kTrayBehaviourMask = 0xFFFFFF,
    kTrayHasCallback = 0x01000000,
    kTrayReplaceBehaviour = 0x02000000, // modify only
    kTrayHasTip = 0x10000000,
    kTrayHasText = 0x20000000,
    kTrayHasIcon = 0x40000000,
    kTrayHasBalloon = 0x80000000, // title and text
};

// Hover reports that follow the mouse messages in TrayIconNotify::message.
constexpr UINT kTrayHoverBegan = 673;
constexpr UINT kTrayHoverEnded = 675;

// What an icon's callback receives; valid during the call.
struct TrayIconNotify
{
    uint32_t size; // 48
    uint32_t message;
    const char16_t* id;
    POINT point; // the cursor in screen coordinates
    const char16_t* userText;
    int32_t userInt;
    void* userData;
};
static_assert(sizeof(TrayIconNotify) == 48 && offsetof(TrayIconNotify, id) == 8 &&
              offsetof(TrayIconNotify, point) == 16 && offsetof(TrayIconNotify, userText) == 24 &&
              offsetof(TrayIconNotify, userInt) == 32 && offsetof(TrayIconNotify, userData) == 40);
