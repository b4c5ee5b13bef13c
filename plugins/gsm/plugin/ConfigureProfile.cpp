/*
 * Lets the user edit a profile's GsmLinkConfig in a modal dialog. At most the stored length, the
 * buffer's capacity or the struct size is copied in, and the whole struct goes back only when the
 * dialog ends with IDOK.
 */
#include "ConfigureProfile.h"

#include "WndGsmConfig.h"

#include <algorithm>
#include <cstring>

int32_t ConfigureProfile(zaqSmsProfileConfig* config, void*)
{
    if (config == nullptr || config->data == nullptr)
        return 0;
    CWndGsmConfig dialog;
    const size_t valid = std::min<size_t>({config->length, config->capacity, sizeof(GsmLinkConfig)});
    std::memcpy(&dialog.m_config, config->data, valid);
    if (dialog.DoModal() != IDOK)
        return 0;
    std::memcpy(config->data, &dialog.m_config, sizeof(GsmLinkConfig));
    config->length = sizeof(GsmLinkConfig);
    return 0;
}
