/*
 * Drives the host's general, interface, network and contact-list option pages through their load
 * and save calls against the fixture's settings store. Each test builds a page with MakePage,
 * fills its controls with OptionsLoad, changes them with the support helpers, calls OptionsSave,
 * and reads keys back with Int and Text. It checks what lands in the store, what the recorded
 * environment saw, and which controls the enable rules grey out. Password edits are changed with
 * Type so the page counts them as edited by the user. The last tests check the contact-list flag
 * word bit by bit and the bare load/save bindings, including ids that have no control.
 */
#include "OptionBindings.h"
#include "OptionsFixture.h"
#include "PageTestSupport.h"
#include "ProfilePassword.h"
#include "WndOptCTL.h"
#include "WndOptGeneral.h"
#include "WndOptInterface.h"
#include "WndOptNetwork.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

using OptionPagesTest = OptionsFixture;

// Caption and text of the box the general page shows when the password and its confirmation
// differ, joined by '|' as the fixture's messageBox records them.
const QString kMismatch =
    QStringLiteral("Błąd|Hasło do profilu nie zostało zmienione z powodu niezgodnosci hasła i hego potwierdzenia.");

} // namespace

TEST_F(OptionPagesTest, GeneralPageSavesItsBoxesAndKeepsThePasswordOnMismatch)
{
    // The store starts with the hash of an old password. A mismatch must leave that hash exactly
    // as it was, while the other boxes on the page still save.
    const QString hash = ProfilePassword::Hash(QStringLiteral("stare"));
    store->SetString(QStringLiteral("Main/Squirrel"), hash);
    auto page = MakePage<CWndOptGeneral>();
    page->OptionsLoad();
    EXPECT_EQ(CheckOf(*page, CWndOptGeneral::IDC_NO_DIC), 1) << "spelling is off unless stored otherwise";
    SetCheck(*page, CWndOptGeneral::IDC_UPDATE_DISABLE, true);
    Type(EditOf(*page, CWndOptGeneral::IDC_PASSWORD), QStringLiteral("jedno"));
    Type(EditOf(*page, CWndOptGeneral::IDC_CONFIRM), QStringLiteral("drugie"));
    page->OptionsSave();
    // Exactly one box is recorded, so the mismatch is reported once and nothing else on the page
    // raised a box.
    EXPECT_EQ(boxes, QStringList{kMismatch});
    EXPECT_EQ(Text("Main/Squirrel"), hash);
    // Update/Disable was set through SetCheck and Main/NoDIC kept its loaded default of checked.
    // Both reach the store even though the password change failed.
    EXPECT_EQ(Int("Update/Disable"), 1);
    EXPECT_EQ(Int("Main/NoDIC"), 1);
}

TEST_F(OptionPagesTest, GeneralPageNeverShowsTheStoredPasswordAndUntouchedEditsKeepIt)
{
    const QString hash = ProfilePassword::Hash(QStringLiteral("stare"));
    store->SetString(QStringLiteral("Main/Squirrel"), hash);
    auto page = MakePage<CWndOptGeneral>();
    page->OptionsLoad();
    // When a hash is stored, both edits show some masked text, but never the hash itself.
    for (const UINT id : {CWndOptGeneral::IDC_PASSWORD, CWndOptGeneral::IDC_CONFIRM}) {
        EXPECT_FALSE(EditOf(*page, id)->text().isEmpty()) << "a password is set";
        EXPECT_NE(EditOf(*page, id)->text(), hash);
        EXPECT_EQ(EditOf(*page, id)->echoMode(), QLineEdit::Password);
    }
    // Saving without typing keeps the stored hash, so the text the page filled in is not taken as
    // a new password.
    page->OptionsSave();
    EXPECT_EQ(Text("Main/Squirrel"), hash);
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(OptionPagesTest, GeneralPageStoresANewPasswordAsHashAndRemovesAnEmptiedOne)
{
    auto page = MakePage<CWndOptGeneral>();
    page->OptionsLoad();
    EXPECT_TRUE(EditOf(*page, CWndOptGeneral::IDC_PASSWORD)->text().isEmpty()) << "no password is set";
    // Type is used here, not setText, so both edits count as changed by the user.
    Type(EditOf(*page, CWndOptGeneral::IDC_PASSWORD), QStringLiteral("nowe hasło"));
    Type(EditOf(*page, CWndOptGeneral::IDC_CONFIRM), QStringLiteral("nowe hasło"));
    page->OptionsSave();
    const QString stored = Text("Main/Squirrel");
    // The store holds a hash that matches the typed password, not the plain text.
    EXPECT_TRUE(ProfilePassword::IsHash(stored));
    EXPECT_TRUE(ProfilePassword::Matches(stored, QStringLiteral("nowe hasło")));

    // Reloading refills the edits. Typing empty text into both then clears the password, so the
    // key reads back empty rather than holding the hash or the absent-key default.
    page->OptionsLoad();
    Type(EditOf(*page, CWndOptGeneral::IDC_PASSWORD), QString());
    Type(EditOf(*page, CWndOptGeneral::IDC_CONFIRM), QString());
    page->OptionsSave();
    EXPECT_EQ(Text("Main/Squirrel"), QString());
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(OptionPagesTest, InterfacePageSavesNumbersAndAppliesTheWindowSettingsAtOnce)
{
    // The page reaches the main window only through the environment's mainWindow callback, so this
    // shown widget receives the title and flags on save.
    QWidget mainWindow;
    mainWindow.show();
    GetOptionsEnvironment().mainWindow = [&mainWindow] { return &mainWindow; };
    auto page = MakePage<CWndOptInterface>();
    page->OptionsLoad();
    // These are the defaults with an empty store: the title template and 3 preload days.
    EXPECT_EQ(EditOf(*page, CWndOptInterface::IDC_TITLE)->text(), QStringLiteral("%name% @ Quarn"));
    EXPECT_EQ(EditOf(*page, CWndOptInterface::IDC_PRELOAD_DAYS)->text(), QStringLiteral("3"));
    EditOf(*page, CWndOptInterface::IDC_TITLE)->setText(QStringLiteral("%name% / %name%"));
    // Non-numeric text in a number edit is saved as 0.
    EditOf(*page, CWndOptInterface::IDC_PRELOAD_COUNT)->setText(QStringLiteral("abc"));
    EditOf(*page, CWndOptInterface::IDC_PRELOAD_DAYS)->setText(QStringLiteral("5"));
    SetCheck(*page, CWndOptInterface::IDC_NO_TASKBAR, true);
    SetCheck(*page, CWndOptInterface::IDC_ALWAYS_ON_TOP, true);
    page->OptionsSave();
    EXPECT_EQ(Int("Chat/PreloadCount"), 0);
    EXPECT_EQ(Int("Chat/PreloadDays"), 5);
    EXPECT_EQ(Text("IF/MainWindowTitle"), QStringLiteral("%name% / %name%"));
    // %name% is replaced by the fixture's profile name in every place it occurs, so "%name% /
    // %name%" becomes "Jan / Jan".
    EXPECT_EQ(mainWindow.windowTitle(), QStringLiteral("Jan / Jan"));
    // No-taskbar maps to Qt::Tool and always-on-top maps to WindowStaysOnTopHint. The window must
    // still be visible afterwards, because changing window flags in Qt hides a widget until it is
    // shown again.
    EXPECT_TRUE(mainWindow.windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(mainWindow.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(mainWindow.isVisible());

    // Unchecking both boxes and saving again removes both flags, so save applies the current state
    // rather than only adding flags.
    SetCheck(*page, CWndOptInterface::IDC_NO_TASKBAR, false);
    SetCheck(*page, CWndOptInterface::IDC_ALWAYS_ON_TOP, false);
    page->OptionsSave();
    EXPECT_FALSE(mainWindow.windowFlags().testFlag(Qt::Tool));
    EXPECT_FALSE(mainWindow.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(OptionPagesTest, InterfacePageEnableRulesKeepTheGreyedValues)
{
    // NoBaloon is stored as set, so the test can see whether greying its box out loses the value
    // on save.
    store->SetInt(QStringLiteral("IF/CH/NoPopup"), 1);
    store->SetInt(QStringLiteral("IF/CH/NoBaloon"), 1);
    auto page = MakePage<CWndOptInterface>();
    page->OptionsLoad();
    // The balloon box starts enabled. The tray-notice click greys it out, no-taskbar greys out
    // hide-when-minimised, and disabling tray notices greys out the avatar box.
    EXPECT_TRUE(EnabledOf(*page, CWndOptInterface::IDC_NO_BALLOON));
    Click(*page, CWndOptInterface::IDC_TRAY_NOTICE);
    EXPECT_FALSE(EnabledOf(*page, CWndOptInterface::IDC_NO_BALLOON));
    Click(*page, CWndOptInterface::IDC_NO_TASKBAR);
    EXPECT_FALSE(EnabledOf(*page, CWndOptInterface::IDC_HIDE_MINIMIZED));
    Click(*page, CWndOptInterface::IDC_TN_DISABLE);
    EXPECT_FALSE(EnabledOf(*page, CWndOptInterface::IDC_TN_AVATAR));
    page->OptionsSave();
    // The greyed balloon box still saves its 1. NoPopup, stored as 1, reads back 0, so the
    // tray-notice click toggled the value saved under that key.
    EXPECT_EQ(Int("IF/CH/NoBaloon"), 1);
    EXPECT_EQ(Int("IF/CH/NoPopup"), 0);
}

TEST_F(OptionPagesTest, NetworkPageWithAnUnknownStartStatusSelectsNoneAndSavesMinusOne)
{
    // 9 is outside the status list, so the combo selects nothing (CB_ERR) and save writes -1.
    store->SetInt(QStringLiteral("ZAQ/Init/Type"), 9);
    auto page = MakePage<CWndOptNetwork>();
    page->OptionsLoad();
    EXPECT_EQ(ComboOf(*page, CWndOptNetwork::IDC_INIT_TYPE)->GetCurSel(), CB_ERR);
    // Proxy values from an empty store: selection 3, this host and port 8080, with the host edit
    // greyed while the proxy is off.
    EXPECT_EQ(ComboOf(*page, CWndOptNetwork::IDC_PROXY_TYPE)->GetCurSel(), 3);
    EXPECT_EQ(EditOf(*page, CWndOptNetwork::IDC_PROXY_HOST)->text(), QStringLiteral("proxy.zaq.invalid"));
    EXPECT_EQ(EditOf(*page, CWndOptNetwork::IDC_PROXY_PORT)->text(), QStringLiteral("8080"));
    EXPECT_FALSE(EnabledOf(*page, CWndOptNetwork::IDC_PROXY_HOST)) << "the proxy is off";
    page->OptionsSave();
    EXPECT_EQ(Int("ZAQ/Init/Type"), -1);
    EXPECT_EQ(Text("NL/Proxy/Host"), QStringLiteral("proxy.zaq.invalid"));
    // The init box's loaded default reaches the store as 1, although the test never touched it.
    EXPECT_EQ(Int("ZAQ/Init/Init"), 1);

    // A stored 4 shows as row 3.
    store->SetInt(QStringLiteral("ZAQ/Init/Type"), 4);
    page->OptionsLoad();
    EXPECT_EQ(ComboOf(*page, CWndOptNetwork::IDC_INIT_TYPE)->GetCurSel(), 3);
}

TEST_F(OptionPagesTest, NetworkPageProxyRulesFollowTheTwoBoxes)
{
    auto page = MakePage<CWndOptNetwork>();
    page->OptionsLoad();
    // Enabling the proxy opens the host edit, but the user and password edits wait for the auth
    // box. Clicking the init box, which loads checked, greys out its description.
    Click(*page, CWndOptNetwork::IDC_PROXY_ENABLE);
    EXPECT_TRUE(EnabledOf(*page, CWndOptNetwork::IDC_PROXY_HOST));
    EXPECT_FALSE(EnabledOf(*page, CWndOptNetwork::IDC_PROXY_USER));
    Click(*page, CWndOptNetwork::IDC_PROXY_AUTH);
    EXPECT_TRUE(EnabledOf(*page, CWndOptNetwork::IDC_PROXY_PASS));
    Click(*page, CWndOptNetwork::IDC_INIT);
    EXPECT_FALSE(EnabledOf(*page, CWndOptNetwork::IDC_INIT_DESC));
}

TEST_F(OptionPagesTest, NetworkPageNeverShowsTheProxyPasswordAndUntouchedKeepsIt)
{
    store->SetString(QStringLiteral("NL/Proxy/Pass"), QStringLiteral("tajne"));
    auto page = MakePage<CWndOptNetwork>();
    page->OptionsLoad();
    // The edit shows filler text, never the stored secret. Saving untouched keeps the secret, and
    // typing replaces it. The new value is stored as typed, unlike the hashed profile password.
    QLineEdit* password = EditOf(*page, CWndOptNetwork::IDC_PROXY_PASS);
    EXPECT_FALSE(password->text().isEmpty());
    EXPECT_NE(password->text(), QStringLiteral("tajne"));
    page->OptionsSave();
    EXPECT_EQ(Text("NL/Proxy/Pass"), QStringLiteral("tajne"));
    Type(password, QStringLiteral("inne"));
    page->OptionsSave();
    EXPECT_EQ(Text("NL/Proxy/Pass"), QStringLiteral("inne"));
}

TEST_F(OptionPagesTest, NetworkPageClearsTheCertificatesOnlyOnYes)
{
    auto page = MakePage<CWndOptNetwork>();
    // With answerYes false the question is still asked, but the cache is not cleared and no box
    // follows. With true, the cache is cleared once and a confirmation box appears.
    answerYes = false;
    Click(*page, CWndOptNetwork::IDC_CLEAR_CERTS);
    EXPECT_EQ(certCacheClears, 0);
    EXPECT_TRUE(boxes.isEmpty());
    answerYes = true;
    Click(*page, CWndOptNetwork::IDC_CLEAR_CERTS);
    EXPECT_EQ(certCacheClears, 1);
    // Two identical questions are recorded, one per click, whatever the answer was.
    EXPECT_EQ(questions, QStringList(2, QStringLiteral("Potwierdź|Czy jesteś pewien, iż chcesz wyczyścić cache?")));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("OK|Cache TLS wyczyszczony.")});
}

TEST_F(OptionPagesTest, ContactListPageGivesTheFlagWordAndANonNegativeLimit)
{
    // Avatars 3 and frame 0, with defaults for the rest.
    store->SetInt(QStringLiteral("UI/Avatars"), 3);
    store->SetInt(QStringLiteral("UI/AvatarFrame"), 0);
    auto page = MakePage<CWndOptCTL>();
    page->OptionsLoad();
    EXPECT_EQ(ComboOf(*page, CWndOptCTL::IDC_FONT)->GetCurSel(), 0);
    EXPECT_EQ(ComboOf(*page, CWndOptCTL::IDC_FONT_SIZE)->GetCurSel(), 0);
    EXPECT_EQ(ComboOf(*page, CWndOptCTL::IDC_AVATARS)->GetCurSel(), 3);
    // A limit of -3 is clamped to 0 in both the store and g_UiSettings.
    EditOf(*page, CWndOptCTL::IDC_DESC_LIMIT)->setText(QStringLiteral("-3"));
    page->OptionsSave();
    EXPECT_EQ(Int("UI/DescLimit"), 0);
    EXPECT_EQ(g_UiSettings.descLimit, 0);
    // Avatars 3 gives 0x801, and the default description setting adds 0x4, so the word is 0x805.
    // The frame is 0, so 0x80 stays clear.
    EXPECT_EQ(CWndOptCTL::ContactListLook(g_UiSettings).flags, 0x805u);

    EditOf(*page, CWndOptCTL::IDC_DESC_LIMIT)->setText(QStringLiteral("2"));
    // The limit 2 adds 0x400, giving 0xC05. Size row 2 maps to a font size of 10, and the face
    // stays at the default Verdana.
    ComboOf(*page, CWndOptCTL::IDC_FONT_SIZE)->SetCurSel(2);
    page->OptionsSave();
    const OptionsEnvironment::ContactListLook look = CWndOptCTL::ContactListLook(g_UiSettings);
    EXPECT_EQ(look.flags, 0xC05u);
    EXPECT_EQ(look.descriptionLimit, 2);
    EXPECT_EQ(look.fontSize, 10);
    EXPECT_EQ(look.fontFace, QStringLiteral("Verdana"));
}

TEST_F(OptionPagesTest, ContactListPageEnableRulesAndAnUnknownFont)
{
    // A face missing from the combo leaves it unselected and saves as an empty string. With
    // avatars off, the align and frame boxes grey out, yet align's stored 1 still saves.
    store->SetString(QStringLiteral("UI/Font"), QStringLiteral("Comic Sans"));
    store->SetInt(QStringLiteral("UI/Avatars"), 0);
    store->SetInt(QStringLiteral("UI/AvatarAlign"), 1);
    auto page = MakePage<CWndOptCTL>();
    page->OptionsLoad();
    EXPECT_EQ(ComboOf(*page, CWndOptCTL::IDC_FONT)->GetCurSel(), CB_ERR);
    EXPECT_FALSE(EnabledOf(*page, CWndOptCTL::IDC_AVATAR_ALIGN));
    EXPECT_FALSE(EnabledOf(*page, CWndOptCTL::IDC_AVATAR_FRAME));
    // The description box loads checked by default, so this click unchecks it and greys out
    // shift-description.
    Click(*page, CWndOptCTL::IDC_DESC_ENABLE);
    EXPECT_FALSE(EnabledOf(*page, CWndOptCTL::IDC_SHIFT_DESC));
    page->OptionsSave();
    EXPECT_EQ(Text("UI/Font"), QString());
    EXPECT_EQ(Int("UI/AvatarAlign"), 1) << "a greyed box is saved all the same";
}

TEST(ContactListLook, EachSettingSetsItsBit)
{
    struct Case
    {
        // Holds the UiSettings member to set, the value written into it, and the flag word
        // expected when that member alone is set.
        int32_t UiSettings::*field;
        int32_t value;
        uint32_t expected;
    };
    // Avatars 1, 2 and 3 give 0x1, 0x3 and 0x801. Each other field sets one bit, and a limit of 4
    // sets 0x400.
    const Case cases[] = {
        {&UiSettings::avatars, 1, 0x1},     {&UiSettings::avatars, 2, 0x3},    {&UiSettings::avatars, 3, 0x801},
        {&UiSettings::avatarAlign, 1, 0x8}, {&UiSettings::descEnable, 1, 0x4}, {&UiSettings::avatarFrame, 1, 0x80},
        {&UiSettings::shiftDesc, 1, 0x100}, {&UiSettings::irta, 1, 0x200},     {&UiSettings::descLimit, 4, 0x400}};
    for (const Case& entry : cases) {
        UiSettings settings;
        // These three are zeroed because their defaults would otherwise add bits. The remaining
        // fields add nothing at their defaults, as each single expected value shows.
        settings.avatars = 0;
        settings.descEnable = 0;
        settings.avatarFrame = 0;
        settings.*entry.field = entry.value;
        EXPECT_EQ(CWndOptCTL::ContactListLook(settings).flags, entry.expected) << entry.expected;
    }
}

TEST_F(OptionPagesTest, BindingsMoveValuesBetweenControlsAndStoreAndSkipMissingControls)
{
    auto page = MakePage<CWndOptGeneral>();
    // The key is absent, so the given default of 1 checks the box.
    LoadCheck(QStringLiteral("Test/Check"), 1, CWndOptGeneral::IDC_SMS_DISABLE, page.get());
    EXPECT_EQ(CheckOf(*page, CWndOptGeneral::IDC_SMS_DISABLE), 1) << "the default when the key is absent";
    SetCheck(*page, CWndOptGeneral::IDC_SMS_DISABLE, false);
    // SaveCheck returns the value it writes, which is 0 for an unchecked box.
    EXPECT_EQ(SaveCheck(QStringLiteral("Test/Check"), CWndOptGeneral::IDC_SMS_DISABLE, page.get()), 0);
    EXPECT_EQ(Int("Test/Check"), 0);

    store->SetString(QStringLiteral("Test/Text"), QStringLiteral("zapisany"));
    // LoadText copies the stored text into the edit as it is, and SaveText writes the edit's text
    // back unchanged.
    LoadText(QStringLiteral("Test/Text"), QString(), CWndOptGeneral::IDC_PASSWORD, page.get());
    EXPECT_EQ(EditOf(*page, CWndOptGeneral::IDC_PASSWORD)->text(), QStringLiteral("zapisany"));
    EditOf(*page, CWndOptGeneral::IDC_PASSWORD)->setText(QStringLiteral("inny"));
    SaveText(QStringLiteral("Test/Text"), CWndOptGeneral::IDC_PASSWORD, page.get());
    EXPECT_EQ(Text("Test/Text"), QStringLiteral("inny"));

    // For an id with no control, SaveCheck returns 0 and writes nothing, and the loads do nothing.
    // Both reads therefore fall back to the helpers' absent-key defaults.
    constexpr UINT kMissing = 4242;
    EXPECT_EQ(SaveCheck(QStringLiteral("Test/Missing"), kMissing, page.get()), 0);
    SaveText(QStringLiteral("Test/Missing"), kMissing, page.get());
    LoadCheck(QStringLiteral("Test/Check"), 1, kMissing, page.get());
    LoadText(QStringLiteral("Test/Text"), QString(), kMissing, page.get());
    EXPECT_EQ(Text("Test/Missing"), QStringLiteral("<none>"));
    EXPECT_EQ(Int("Test/Missing"), -12345);
}
