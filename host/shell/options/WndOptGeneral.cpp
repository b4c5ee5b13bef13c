/*
 * Lays out and binds the general page: a table of check boxes, each with its settings key and
 * default, and two edits for the profile password. OptionsLoad and OptionsSave walk the table
 * through LoadCheck and SaveCheck. While a password is stored the edits show a placeholder, and
 * SavePassword writes only after the user edited one of them and both match, storing a hash or
 * clearing the setting for an empty entry.
 */
#include "WndOptGeneral.h"

#include "OptionBindings.h"
#include "OptionsEnvironment.h"
#include "ProfilePassword.h"
#include "SettingsStore.h"

#include "Button.h"
#include "Resources.h"

#include <QLineEdit>

namespace {

// What the password edits hold while a password is set; it never leaves the page.
const QString kPlaceholder(8, u'\u2022');

struct CheckSetting
{
    UINT id;
    const char* key;
    // Used when the store has no value; Main/NoDIC is checked by default.
    int32_t defaultValue;
    const char* text;
};

const CheckSetting kChecks[] = {
    {CWndOptGeneral::IDC_NO_DIC, "Main/NoDIC", 1, "Wyłącz sprawdzanie pisowni (wymaga restartu)"},
    {CWndOptGeneral::IDC_START_MINIMIZED, "Main/StartMinimized", 0, "Uruchom w postaci zminimalizowanej"},
    {CWndOptGeneral::IDC_DISABLE_ARCHIVE, "Main/DisableArch", 0, "Nie zapisuj wiadomości i rozmów do archiwum"},
    {CWndOptGeneral::IDC_SMS_DISABLE, "SMS/Disable", 0, "Wyłącz funkcje SMS (wymaga restartu)"},
    {CWndOptGeneral::IDC_UPDATE_DISABLE, "Update/Disable", 0, "Wyłącz aktualizacje automatyczne"},
    {CWndOptGeneral::IDC_UPDATE_ASK, "Update/AskBeforeDownload", 0, "Zapytaj przed pobraniem aktualizacji"},
};

std::vector<TemplateControl> Controls()
{
    std::vector<TemplateControl> controls{{0, ControlClass::GroupBox, QStringLiteral("Ogólne"), QRect(8, 4, 424, 170)}};
    // Six rows from 24 in steps of 24 end at 144, inside the "Ogólne" frame that reaches 174.
    int top = 24;
    for (const CheckSetting& check : kChecks) {
        controls.push_back({check.id, ControlClass::Button, QString::fromUtf8(check.text), QRect(20, top, 400, 20),
                            WS_TABSTOP | BS_AUTOCHECKBOX});
        top += 24;
    }
    controls.insert(
        controls.end(),
        {
            {0, ControlClass::GroupBox, QStringLiteral("Hasło do profilu"), QRect(8, 184, 424, 84)},
            {0, ControlClass::Label, QStringLiteral("Hasło:"), QRect(20, 206, 90, 20)},
            {CWndOptGeneral::IDC_PASSWORD, ControlClass::LineEdit, {}, QRect(120, 204, 200, 22), ES_PASSWORD},
            {0, ControlClass::Label, QStringLiteral("Potwierdź:"), QRect(20, 236, 90, 20)},
            {CWndOptGeneral::IDC_CONFIRM, ControlClass::LineEdit, {}, QRect(120, 234, 200, 22), ES_PASSWORD},
        });
    return controls;
}

DialogTemplate Template()
{
    return {.size = QSize(440, 280),
            .style = WS_CHILD,
            .fontFace = QStringLiteral("Verdana"),
            .fontPoints = 8,
            .controls = Controls()};
}

QLineEdit* Edit(CWnd& page, UINT id)
{
    return qobject_cast<QLineEdit*>(page.GetDlgItem(id));
}

} // namespace

CWndOptGeneral::CWndOptGeneral(CWnd* parent) : CHostOptionsPage(IDD, parent, QStringLiteral("Image/IconMain32"))
{
    RegisterDialogTemplateOnce(ThisModule(), IDD, Template);
    m_strTitle = QStringLiteral("Ustawienia główne");
    m_strDescription = QStringLiteral("Inne dziwne rzeczy.");
}

void CWndOptGeneral::OptionsLoad()
{
    for (const CheckSetting& check : kChecks)
        LoadCheck(QString::fromLatin1(check.key), check.defaultValue, check.id, this);
    QString stored;
    if (g_pSettingsStore != nullptr)
        g_pSettingsStore->GetString(QString::fromLatin1(ProfilePassword::kSettingKey), QString(), stored);
    for (const UINT id : {IDC_PASSWORD, IDC_CONFIRM})
        if (QLineEdit* edit = Edit(*this, id))
            edit->setText(stored.isEmpty() ? QString() : kPlaceholder);
}

void CWndOptGeneral::OptionsSave()
{
    for (const CheckSetting& check : kChecks)
        SaveCheck(QString::fromLatin1(check.key), check.id, this);
    SavePassword();
}

void CWndOptGeneral::SavePassword()
{
    QLineEdit* password = Edit(*this, IDC_PASSWORD);
    QLineEdit* confirm = Edit(*this, IDC_CONFIRM);
    if (password == nullptr || confirm == nullptr || g_pSettingsStore == nullptr)
        return;
    // Untouched edits keep the stored password, placeholder included.
    if (!password->isModified() && !confirm->isModified())
        return;
    // Editing only one edit leaves the placeholder in the other, so the texts differ and nothing
    // changes.
    if (password->text() != confirm->text()) {
        GetOptionsEnvironment().messageBox(
            this,
            QStringLiteral("Hasło do profilu nie zostało zmienione z powodu niezgodnosci hasła i hego potwierdzenia."),
            QStringLiteral("Błąd"), OptionsEnvironment::Icon::Error);
        return;
    }
    const QString text = password->text();
    // An empty entry in both edits removes the password by storing an empty value; otherwise the
    // hash, not the text, is stored.
    g_pSettingsStore->SetString(QString::fromLatin1(ProfilePassword::kSettingKey),
                                text.isEmpty() ? QString() : ProfilePassword::Hash(text));
    // Cleared so a later save with no further edits does not store the value again.
    password->setModified(false);
    confirm->setModified(false);
}
