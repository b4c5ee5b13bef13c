/*
 * Lays out the contact-list and font page and moves its values between the controls, the settings
 * store and the in-memory g_UiSettings. One table of check boxes, each tied to a settings key and
 * a UiSettings member through a pointer to member, drives the layout, the loading with UiSettings'
 * defaults and the saving. The drop-down lists are filled with fixed texts when the page's
 * controls are created, and the anti-alias and avatar lists are stored by index, so the order of
 * those arrays is part of the stored values. ContactListLook turns saved values into the contact
 * list's flag word.
 */
#include "WndOptCTL.h"

#include "OptionBindings.h"
#include "SettingsStore.h"
#include "UiSettings.h"

#include "Button.h"
#include "ComboBox.h"
#include "Resources.h"

namespace {

const char* const kAntiAlias[] = {"Domyślny", "Anti-Alias", "Clear-Type"};
const char* const kFonts[] = {"Verdana", "Tahoma", "Calibri", "Arial", "Segoe UI"};
const char* const kSizes[] = {"8", "9", "10"};
// Indices 0 to 3 are what UI/Avatars holds and what ContactListLook reads: 0 off, 1 all contacts,
// 2 online only, 3 selected only.
const char* const kAvatarModes[] = {"Wyłączone", "Przy wszystkich kontaktach", "Tylko przy kontaktach online",
                                    "Tylko przy zaznaczonych kontaktach"};

struct CheckValue
{
    UINT id;
    const char* key;
    // Pointer to the UiSettings member the box saves into and whose default it loads with.
    int32_t UiSettings::*value;
    const char* text;
};

const CheckValue kChecks[] = {
    {CWndOptCTL::IDC_AVATAR_ALIGN, "UI/AvatarAlign", &UiSettings::avatarAlign, "Wyrównywanie do góry"},
    {CWndOptCTL::IDC_AVATAR_FRAME, "UI/AvatarFrame", &UiSettings::avatarFrame, "Awatary rysowane z ramką"},
    {CWndOptCTL::IDC_DESC_ENABLE, "UI/DescEnable", &UiSettings::descEnable, "Opis pod nazwą kontaktu"},
    {CWndOptCTL::IDC_SHIFT_DESC, "UI/ShiftDesc", &UiSettings::shiftDesc, "Opis wyrównany do pierwszej ikonki"},
    {CWndOptCTL::IDC_IRTA, "UI/IRTA", &UiSettings::irta, "Ikonki _POST_TEXT (np. k.info) wyrównywane do prawej"},
};

// A drop-down list with its label to the left, `top` pixels from the page's top.
void AddList(std::vector<TemplateControl>& controls, UINT id, const QString& label, int top)
{
    controls.push_back({0, ControlClass::Label, label, QRect(20, top + 2, 110, 20)});
    controls.push_back({id, ControlClass::ComboBox, {}, QRect(130, top, 280, 22), WS_TABSTOP | CBS_DROPDOWNLIST});
}

std::vector<TemplateControl> Controls()
{
    std::vector<TemplateControl> controls;
    controls.push_back({0, ControlClass::GroupBox, QStringLiteral("Czcionka"), QRect(8, 4, 424, 110)});
    AddList(controls, CWndOptCTL::IDC_ANTI_ALIAS, QStringLiteral("Anti-Alias:"), 22);
    AddList(controls, CWndOptCTL::IDC_FONT, QStringLiteral("Czcionka:"), 50);
    AddList(controls, CWndOptCTL::IDC_FONT_SIZE, QStringLiteral("Rozmiar:"), 78);
    controls.push_back({0, ControlClass::GroupBox, QStringLiteral("Lista kontaktów"), QRect(8, 120, 424, 230)});
    AddList(controls, CWndOptCTL::IDC_AVATARS, QStringLiteral("Avatary:"), 138);
    // Check rows start at 166 and step 24, landing at 166, 190, 214, 238 and 262; top ends at 286,
    // where the line-limit row goes.
    int top = 166;
    for (const CheckValue& check : kChecks) {
        // The three boxes that ApplyAvatarRule and ApplyDescriptionRule enable or disable are
        // indented beneath the control they depend on.
        const int indent = check.id == CWndOptCTL::IDC_SHIFT_DESC || check.id == CWndOptCTL::IDC_AVATAR_ALIGN ||
                                   check.id == CWndOptCTL::IDC_AVATAR_FRAME
                               ? 40
                               : 20;
        controls.push_back({check.id, ControlClass::Button, QString::fromUtf8(check.text),
                            QRect(indent, top, 420 - indent, 20), WS_TABSTOP | BS_AUTOCHECKBOX});
        top += 24;
    }
    controls.push_back(
        {0, ControlClass::Label, QStringLiteral("Limituj ilość linii w opisie do:"), QRect(20, top + 2, 200, 20)});
    controls.push_back({CWndOptCTL::IDC_DESC_LIMIT, ControlClass::LineEdit, {}, QRect(220, top, 40, 22)});
    controls.push_back({0, ControlClass::Label, QStringLiteral("linii (0 = wyłączone)"), QRect(266, top + 2, 150, 20)});
    return controls;
}

CComboBox* Combo(const CWnd& page, UINT id)
{
    return dynamic_cast<CComboBox*>(page.GetDlgItem(id));
}

void FillList(CWnd& page, UINT id, std::span<const char* const> texts)
{
    // Runs from createControls, so each list is filled once per created page, in array order.
    for (const char* text : texts)
        Combo(page, id)->AddString(QString::fromUtf8(text));
}

void FillLists(CWnd& page)
{
    FillList(page, CWndOptCTL::IDC_ANTI_ALIAS, kAntiAlias);
    FillList(page, CWndOptCTL::IDC_FONT, kFonts);
    FillList(page, CWndOptCTL::IDC_FONT_SIZE, kSizes);
    FillList(page, CWndOptCTL::IDC_AVATARS, kAvatarModes);
}

DialogTemplate Template()
{
    return {.size = QSize(440, 360),
            .style = WS_CHILD,
            .fontFace = QStringLiteral("Verdana"),
            .fontPoints = 8,
            .createControls = FillLists,
            .controls = Controls()};
}

// The first entry that begins with the text; none when no entry does.
void SelectStartingWith(CComboBox* combo, const QString& text)
{
    if (combo == nullptr)
        return;
    // Cleared first so a value with no matching entry leaves nothing selected.
    combo->SetCurSel(-1);
    for (int index = 0; index < combo->GetCount(); ++index) {
        QString entry;
        combo->GetLBText(index, entry);
        // A prefix match: stored size 1 would select "10", and a stored font "Segoe" selects
        // "Segoe UI".
        if (entry.startsWith(text)) {
            combo->SetCurSel(index);
            return;
        }
    }
}

QString SelectedText(const CComboBox* combo)
{
    QString text;
    if (combo != nullptr && combo->GetCurSel() >= 0)
        combo->GetLBText(combo->GetCurSel(), text);
    return text;
}

int32_t DecimalOf(const QString& text)
{
    bool isNumber = false;
    // " 12 " gives 12; "abc", an empty text or a value beyond int32 gives 0.
    const int32_t value = text.trimmed().toInt(&isNumber, 10);
    return isNumber ? value : 0;
}

} // namespace

CWndOptCTL::CWndOptCTL(CWnd* parent) : CHostOptionsPage(IDD, parent, QStringLiteral("Image/IconMain32"))
{
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
    m_strTitle = QStringLiteral("Lista kontaktów");
    m_strDescription = QStringLiteral("Opcje listy kontaktów oraz części UI");
}

void CWndOptCTL::OptionsLoad()
{
    QString font = QStringLiteral("Verdana");
    int32_t size = 8;
    int32_t antiAlias = 1;
    int32_t avatars = 1;
    int32_t limit = 0;
    // Without a store the literals above stand: Verdana, size 8, the second anti-alias entry,
    // avatars at all contacts, no line limit.
    if (g_pSettingsStore != nullptr) {
        g_pSettingsStore->GetString(QStringLiteral("UI/Font"), font, font);
        g_pSettingsStore->GetInt(QStringLiteral("UI/FontSize"), 8, size);
        g_pSettingsStore->GetInt(QStringLiteral("UI/AntiAlias"), 1, antiAlias);
        g_pSettingsStore->GetInt(QStringLiteral("UI/Avatars"), 1, avatars);
        g_pSettingsStore->GetInt(QStringLiteral("UI/DescLimit"), 0, limit);
    }
    SelectStartingWith(Combo(*this, IDC_FONT), font);
    SelectStartingWith(Combo(*this, IDC_FONT_SIZE), QString::number(size));
    if (CComboBox* combo = Combo(*this, IDC_ANTI_ALIAS))
        combo->SetCurSel(antiAlias);
    if (CComboBox* combo = Combo(*this, IDC_AVATARS))
        combo->SetCurSel(avatars);
    // A default-constructed UiSettings supplies each box's default, so the table and UiSettings
    // share one source of defaults.
    const UiSettings defaults;
    for (const CheckValue& check : kChecks)
        LoadCheck(QString::fromLatin1(check.key), defaults.*check.value, check.id, this);
    SetControlText(this, IDC_DESC_LIMIT, QString::number(limit));
    // Run after loading so the dependent boxes' enabled state matches the loaded list and box.
    ApplyAvatarRule();
    ApplyDescriptionRule();
}

void CWndOptCTL::OptionsSave()
{
    // The in-memory values are written before the store check, so they change even when no store
    // exists.
    UiSettings& settings = g_UiSettings;
    settings.font = SelectedText(Combo(*this, IDC_FONT));
    // Nothing selected gives an empty font and size 0, since DecimalOf of an empty text is 0; an
    // unselected or missing list saves -1.
    settings.fontSize = DecimalOf(SelectedText(Combo(*this, IDC_FONT_SIZE)));
    const CComboBox* antiAlias = Combo(*this, IDC_ANTI_ALIAS);
    settings.antiAlias = antiAlias != nullptr ? antiAlias->GetCurSel() : -1;
    const CComboBox* avatars = Combo(*this, IDC_AVATARS);
    settings.avatars = avatars != nullptr ? avatars->GetCurSel() : -1;
    // Negative input is clamped: "-3" saves 0, the same as no limit.
    settings.descLimit = std::max(DecimalOf(ControlText(this, IDC_DESC_LIMIT)), 0);
    for (const CheckValue& check : kChecks)
        settings.*check.value = SaveCheck(QString::fromLatin1(check.key), check.id, this);
    if (g_pSettingsStore == nullptr)
        return;
    g_pSettingsStore->SetString(QStringLiteral("UI/Font"), settings.font);
    g_pSettingsStore->SetInt(QStringLiteral("UI/FontSize"), settings.fontSize);
    g_pSettingsStore->SetInt(QStringLiteral("UI/AntiAlias"), settings.antiAlias);
    g_pSettingsStore->SetInt(QStringLiteral("UI/Avatars"), settings.avatars);
    g_pSettingsStore->SetInt(QStringLiteral("UI/DescLimit"), settings.descLimit);
}

OptionsEnvironment::ContactListLook CWndOptCTL::ContactListLook(const UiSettings& settings)
{
    OptionsEnvironment::ContactListLook look;
    look.fontFace = settings.font;
    look.fontSize = settings.fontSize;
    look.quality = settings.antiAlias;
    look.descriptionLimit = settings.descLimit;
    // Each row pairs a condition with its bit. Avatars 2 sets kAvatars and kAvatarsOnline; with
    // descriptions on and a limit of 3 the word is 0x1 | 0x2 | 0x4 | 0x400 = 0x407. A saved -1
    // counts as avatars on.
    const struct
    {
        bool set;
        uint32_t bit;
    } bits[] = {{settings.avatars != 0, kAvatars},
                {settings.avatars == 2, kAvatarsOnline},
                {settings.avatars == 3, kAvatarsSelected},
                {settings.avatarAlign != 0, kAvatarTop},
                {settings.descEnable != 0, kDescriptions},
                {settings.avatarFrame != 0, kAvatarFrame},
                {settings.shiftDesc != 0, kDescriptionIndent},
                {settings.irta != 0, kIconsRight},
                {settings.descLimit != 0, kDescriptionLimit}};
    for (const auto& bit : bits)
        if (bit.set)
            look.flags |= bit.bit;
    return look;
}

void CWndOptCTL::ApplyAvatarRule()
{
    const CComboBox* avatars = Combo(*this, IDC_AVATARS);
    // Index 0 is the off entry; a missing list also disables, while no selection (-1) enables.
    const bool enable = avatars != nullptr && avatars->GetCurSel() != 0;
    EnableDlgItem(*this, IDC_AVATAR_ALIGN, enable);
    EnableDlgItem(*this, IDC_AVATAR_FRAME, enable);
}

void CWndOptCTL::ApplyDescriptionRule()
{
    EnableDlgItem(*this, IDC_SHIFT_DESC, IsDlgButtonChecked(*this, IDC_DESC_ENABLE) != 0);
}

BOOL CWndOptCTL::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // CBN_SELCHANGE arrives when a new avatar mode is picked, so the dependent boxes follow at
    // once.
    if (LOWORD(wParam) == IDC_AVATARS && HIWORD(wParam) == CBN_SELCHANGE) {
        ApplyAvatarRule();
        return TRUE;
    }
    // An auto check box has already toggled when BN_CLICKED arrives, so the rule reads the new
    // state.
    if (LOWORD(wParam) == IDC_DESC_ENABLE && HIWORD(wParam) == BN_CLICKED) {
        ApplyDescriptionRule();
        return TRUE;
    }
    return CHostOptionsPage::OnCommand(wParam, lParam);
}
