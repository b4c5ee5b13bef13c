// The profile questions as plain input dialogs of the toolkit, until the profile windows exist.
#include "ProfileDialogs.h"

#include "ProfilePassword.h"

#include "ProfileManager.h"
#include "SettingsStore.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace {

// The password loop runs while wrong <= 3 and counts up from 0, so the user gets four tries before
// AskProfilePassword answers false.
constexpr int kMaxWrongPasswords = 3;
// The minimum width, in pixels, that Ask gives every dialog.
constexpr int kDialogWidth = 360;

// An input dialog with the program's Polish buttons; false when the user cancelled.
bool Ask(QInputDialog& dialog, const QString& title, const QString& label)
{
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setOkButtonText(QStringLiteral("&OK"));
    dialog.setCancelButtonText(QStringLiteral("&Anuluj"));
    dialog.setMinimumWidth(kDialogWidth);
    return dialog.exec() == QDialog::Accepted;
}

// The local flag wins over the global one; a profile with neither counts as a user profile.
QString LocationLine(int flags)
{
    if ((flags & CProfileInfo::kLocal) != 0)
        return QStringLiteral("Profil lokalny");
    if ((flags & CProfileInfo::kGlobal) != 0)
        return QStringLiteral("Profil globalny");
    return QStringLiteral("Profil użytkownika");
}

// The folder is shown only when it differs from the name; for example, name "Dom", folder "dom2"
// and the local flag give "Dom (dom2) - Profil lokalny".
QString ItemText(const CProfileInfo& profile)
{
    QString text = profile.name;
    if (profile.name != profile.folderName)
        text += QStringLiteral(" (") + profile.folderName + u')';
    return text + QStringLiteral(" - ") + LocationLine(profile.flags);
}

// This is always the last entry of the choice list, so any pick whose index is at or past the
// profile count is read as this entry.
const QString& AddItemText()
{
    static const QString s_text = QStringLiteral("Dodaj profil...");
    return s_text;
}

// False when the user cancelled; a profile that cannot be made is reported and counts as done.
bool AddProfile(CProfileManager& profiles)
{
    QInputDialog dialog;
    if (!Ask(dialog, QStringLiteral("Dodaj profil..."), QStringLiteral("Nazwa profilu")))
        return false;
    CProfileInfo request;
    request.name = dialog.textValue();
    request.flags = CProfileInfo::kCreateInUserRoot;
    // A zero answer from CreateProfile is reported, but AddProfile still answers true, so the
    // caller goes on to show the list again.
    if (profiles.CreateProfile(request) == 0)
        QMessageBox::warning(nullptr, QStringLiteral("Błąd"), QStringLiteral("Błąd przy dodawaniu profilu!"));
    // The profiles are reloaded whether or not creation worked, so the caller's next GetProfiles
    // shows the current state.
    profiles.LoadProfiles();
    return true;
}

} // namespace

// Answers the GetProfiles index of the chosen profile, or -1 when any dialog is cancelled; an
// empty list or the add entry leads to AddProfile and another pass.
int ChooseProfileInteractively(CProfileManager& profiles)
{
    for (;;) {
        // The list is fetched again on each pass because AddProfile reloads the profiles.
        const std::vector<CProfileInfo>& list = profiles.GetProfiles();
        if (list.empty()) {
            if (!AddProfile(profiles))
                return -1;
            continue;
        }
        QStringList items;
        for (const CProfileInfo& profile : list)
            items << ItemText(profile);
        items << AddItemText();
        QInputDialog dialog;
        dialog.setComboBoxItems(items);
        dialog.setComboBoxEditable(false);
        if (!Ask(dialog, QStringLiteral("Zarządzanie profilami"), QStringLiteral("Profil")))
            return -1;
        // The pick is mapped back by its text. With two profiles the items are [p0, p1, add];
        // choosing the add entry gives index 2, which equals list.size() and falls through to
        // AddProfile.
        const qsizetype index = items.indexOf(dialog.textValue());
        if (index >= 0 && index < static_cast<qsizetype>(list.size()))
            return static_cast<int>(index);
        if (!AddProfile(profiles))
            return -1;
    }
}

// True once the password verifies; false on cancel or after the fourth wrong entry. Each retry's
// label carries the status line of the last failure.
bool AskProfilePassword(const CProfileManager& profiles, CSettingsStore& settings)
{
    QString status;
    for (int wrong = 0; wrong <= kMaxWrongPasswords;) {
        QInputDialog dialog;
        dialog.setTextEchoMode(QLineEdit::Password);
        const QString label = QStringLiteral("Profil: ") + profiles.GetProfileName() +
                              QStringLiteral("\nWprowadź hasło do profilu\n") + status;
        if (!Ask(dialog, QStringLiteral("Zabezpieczony profil"), label))
            return false;
        if (ProfilePassword::Verify(settings, dialog.textValue()))
            return true;
        ++wrong;
        // For example, after the second wrong entry the next prompt ends with "(próba: 2)".
        status = QStringLiteral("Podane hasło jest BŁĘDNE (próba: %1).").arg(wrong);
    }
    return false;
}
