#pragma once

#include "HostOptionsPage.h"
#include "OptionsEnvironment.h"

struct UiSettings;

// The page "ZAQ/OPage/CTL" ("Lista kontaktów & UI", template 145): the interface font and the contact list's look.
// Saving writes the settings and the program's in-memory values (g_UiSettings), which the options window then hands
// to the contact list.
class CWndOptCTL : public CHostOptionsPage
{
public:
    static constexpr UINT IDD = 145;
    static constexpr UINT IDC_ANTI_ALIAS = 1038;
    static constexpr UINT IDC_FONT = 1039;
    static constexpr UINT IDC_FONT_SIZE = 1043;
    static constexpr UINT IDC_AVATARS = 1040;
    static constexpr UINT IDC_AVATAR_ALIGN = 1041;
    static constexpr UINT IDC_AVATAR_FRAME = 1062;
    static constexpr UINT IDC_DESC_ENABLE = 1042;
    static constexpr UINT IDC_SHIFT_DESC = 3090;
    static constexpr UINT IDC_IRTA = 3096;
    static constexpr UINT IDC_DESC_LIMIT = 3097;

    // Bits of the contact list's display flag word.
    enum : uint32_t
    {
        kAvatars = 0x1,
        kAvatarsOnline = 0x2,
        kDescriptions = 0x4,
        kAvatarTop = 0x8,
        kAvatarFrame = 0x80,
        kDescriptionIndent = 0x100,
        kIconsRight = 0x200,
        kDescriptionLimit = 0x400,
        kAvatarsSelected = 0x800
    };

    explicit CWndOptCTL(CWnd* parent);

    void OptionsLoad() override;
    void OptionsSave() override;

    // The look the contact list gets from the in-memory values: font, line limit and display flag word.
    static OptionsEnvironment::ContactListLook ContactListLook(const UiSettings& settings);

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void ApplyAvatarRule();
    void ApplyDescriptionRule();
};
