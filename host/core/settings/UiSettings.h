#pragma once

#include <QString>

#include <cstdint>

class CSettingsStore;

// The user-interface settings that the start-up reads once from the profile's settings store for the whole user
// interface.
struct UiSettings
{
    QString font = QStringLiteral("Verdana"); // "UI/Font"
    int32_t antiAlias = 1;                    // "UI/AntiAlias"
    int32_t fontSize = 8;                     // "UI/FontSize", points
    int32_t avatarAlign = 0;                  // "UI/AvatarAlign"
    int32_t avatarFrame = 1;                  // "UI/AvatarFrame"
    int32_t shiftDesc = 0;                    // "UI/ShiftDesc"
    int32_t avatars = 1;                      // "UI/Avatars"
    int32_t descEnable = 1;                   // "UI/DescEnable"
    int32_t irta = 0;                         // "UI/IRTA"
    int32_t descLimit = 0;                    // "UI/DescLimit", 0 = no limit

    // The values of `store`; a key it lacks keeps its default.
    static UiSettings Read(CSettingsStore& store);
};

extern UiSettings g_UiSettings;
