/*
 * Reads the user-interface settings from a settings store; each key is read with the struct's own
 * default, so a key the store lacks keeps that default.
 */
#include "UiSettings.h"

#include "SettingsStore.h"

UiSettings g_UiSettings;

UiSettings UiSettings::Read(CSettingsStore& store)
{
    UiSettings settings;
    store.GetString(QStringLiteral("UI/Font"), settings.font, settings.font);
    // Pairs each key with the member it fills, so one loop reads all nine integers; a new integer
    // setting needs only a row here and a default in the struct.
    const struct
    {
        const char* key;
        int32_t UiSettings::*value;
    } integers[] = {{"UI/AntiAlias", &UiSettings::antiAlias},     {"UI/FontSize", &UiSettings::fontSize},
                    {"UI/AvatarAlign", &UiSettings::avatarAlign}, {"UI/AvatarFrame", &UiSettings::avatarFrame},
                    {"UI/ShiftDesc", &UiSettings::shiftDesc},     {"UI/Avatars", &UiSettings::avatars},
                    {"UI/DescEnable", &UiSettings::descEnable},   {"UI/IRTA", &UiSettings::irta},
                    {"UI/DescLimit", &UiSettings::descLimit}};
    for (const auto& integer : integers)
        store.GetInt(QLatin1String(integer.key), settings.*integer.value, settings.*integer.value);
    return settings;
}
