/*
 * Drives the profile chooser, new-profile and password dialogs against real folders made in a
 * temporary home. Profiles can live in three roots: the program root under programDir, the user
 * root under the data home, and an extra root named by the ini's path. A test loads a
 * CProfileManager over these roots, then either creates a dialog without a modal loop or opens it
 * modally. In the modal case it first queues an answer with AnswerNextModal. Message boxes are
 * captured through SetMessageBoxProc as "title|text" strings. The password tests also keep a
 * CSettingsStore file inside the same home.
 */
#include "ProfileDialogs.h"
#include "ProfileManager.h"
#include "ProfilePassword.h"
#include "SettingsStore.h"
#include "TemporaryHome.h"
#include "WndProfileAdd.h"
#include "WndProfileManager.h"
#include "WndProfilePass.h"

#include "Banner.h"
#include "ListBox.h"
#include "UIListBoxEx.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The resource picture given to a profile that has no _avatar.png.
const QString kBuiltInPicture = QStringLiteral(":/zaq/PNG/101.png");

// A non-empty name is written as UTF-8 to the folder's ".name" file, and an empty name leaves only
// the folder. An ASSERT failing here returns only from this helper, so the calling test goes on.
void MakeProfile(const QString& root, const QString& folderName, const QString& name = QString())
{
    ASSERT_TRUE(QDir().mkpath(root + folderName));
    if (name.isEmpty())
        return;
    QFile file(root + folderName + QStringLiteral("/.name"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(name.toUtf8());
}

void WritePicture(const QString& path, QSize size, QColor color)
{
    QImage picture(size, QImage::Format_ARGB32);
    picture.fill(color);
    ASSERT_TRUE(picture.save(path, "PNG"));
}

// Runs `answer` on the modal dialog that `show` opens, once its loop runs.
template <class Dialog> void AnswerNextModal(std::function<void(Dialog&)> answer)
{
    // A zero-delay timer fires on the next pass of the event loop, which is the dialog's own modal
    // loop. So the answer must be queued before the call that opens the dialog and blocks. A
    // failing ASSERT leaves only the lambda.
    QTimer::singleShot(0, [answer] {
        auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        answer(*dialog);
    });
}

void Click(CWnd& dialog, UINT id)
{
    auto* button = qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id));
    ASSERT_NE(button, nullptr);
    // click() emits the button's signals at once, so the dialog has already acted on it when this
    // returns.
    button->click();
}

class ProfileDialogs : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(programDir)); }

    // The manager is returned on the heap so the derived fixture can keep one as a member.
    std::unique_ptr<CProfileManager> LoadedManager()
    {
        auto manager = std::make_unique<CProfileManager>(programDir);
        manager->LoadProfiles();
        return manager;
    }

    // home must come before the paths below, because members are built in declaration order and
    // the paths call home.Path().
    TemporaryHome home;
    const QString programDir = home.Path() + QStringLiteral("/program/");
    const QString programRoot = programDir + QStringLiteral("profiles/");
    const QString userRoot = home.DataHome() + QStringLiteral("/zaq/profiles/");
};

TEST_F(ProfileDialogs, FillProfileListGivesTwoLineTextsPicturesAndIndexes)
{
    // The ini written next names this folder, and its profiles subfolder becomes the third root,
    // whose profiles read "Profil użytkownika".
    const QString extraFolder = home.Path() + QStringLiteral("/extra");
    QFile ini(programDir + QStringLiteral("zaq.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[zaq]\npath=%1\n").arg(extraFolder).toUtf8());
    ini.close();
    MakeProfile(programRoot, QStringLiteral("Biuro"));
    MakeProfile(userRoot, QStringLiteral("Anna"), QStringLiteral("Anna"));
    MakeProfile(userRoot, QStringLiteral("Jan_Kowalski"), QStringLiteral("Jan Kowalski"));
    MakeProfile(userRoot, QStringLiteral("jan"), QStringLiteral("Jan"));
    MakeProfile(extraFolder + QStringLiteral("/profiles/"), QStringLiteral("Dom"));
    WritePicture(userRoot + QStringLiteral("Anna/_avatar.png"), QSize(100, 60), Qt::red);
    WritePicture(userRoot + QStringLiteral("jan/_avatar.png"), QSize(48, 48), Qt::blue);

    auto manager = LoadedManager();
    CWndProfileManager dialog(*manager);
    ASSERT_TRUE(dialog.Create(CWndProfileManager::IDD));
    CUIListBoxEx* list = dialog.GetProfileList();

    // A name that differs from its folder is shown as "name (folder)". A name equal to the folder,
    // or a missing .name file, shows only one of them. Program-root profiles come first, then the
    // user root, then the extra root.
    const QString expected[] = {
        QStringLiteral("Biuro\r\n Profil globalny"),
        QStringLiteral("Anna\r\n Profil lokalny"),
        QStringLiteral("Jan (jan)\r\n Profil lokalny"),
        QStringLiteral("Jan Kowalski (Jan_Kowalski)\r\n Profil lokalny"),
        QStringLiteral("Dom\r\n Profil użytkownika"),
    };
    ASSERT_EQ(list->GetCount(), 5);
    const CImageList& images = dialog.GetImageList();
    ASSERT_EQ(images.GetImageCount(), 5);
    EXPECT_EQ(images.GetImageSize(), CSize(48, 48));
    for (int i = 0; i < 5; ++i) {
        QString text;
        list->GetText(i, text);
        EXPECT_EQ(text, expected[i]) << i;
        EXPECT_EQ(list->GetItemData(i), static_cast<DWORD>(i));
        int image = -1;
        list->GetImage(i, &image);
        EXPECT_EQ(image, i);
        EXPECT_EQ(images.GetImage(i).size(), QSize(48, 48));
    }

    // Both sides are converted to one format, so only their pixels are compared.
    const QImage builtIn = QImage(kBuiltInPicture).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_FALSE(builtIn.isNull());
    EXPECT_EQ(images.GetImage(3).convertToFormat(QImage::Format_ARGB32_Premultiplied), builtIn) << "no _avatar.png";
    // A red pixel in the far corner of a 100 by 60 picture shows it was scaled to fill all of 48
    // by 48, not fitted inside with borders.
    EXPECT_EQ(images.GetImage(1).pixel(47, 47), QColor(Qt::red).rgba()) << "a 100x60 picture fills 48x48";
    EXPECT_EQ(images.GetImage(2).pixel(0, 0), QColor(Qt::blue).rgba());
}

TEST_F(ProfileDialogs, ChooserNeedsASelectionAndAnswersIt)
{
    MakeProfile(userRoot, QStringLiteral("Anna"));
    MakeProfile(userRoot, QStringLiteral("Bartek"));
    auto manager = LoadedManager();
    CWndProfileManager dialog(*manager);
    QStringList shown;
    dialog.SetMessageBoxProc([&](const QString& text, const QString& title) { shown << title + u'|' + text; });
    ASSERT_TRUE(dialog.Create(CWndProfileManager::IDD));
    dialog.ShowWindow(SW_SHOW);

    // OK with nothing selected must warn and keep the dialog open, with the chosen index still -1.
    Click(dialog, IDOK);
    EXPECT_EQ(shown, QStringList{QStringLiteral("Brak profilu|Nie wybrałeś profilu do załadowania.")});
    EXPECT_TRUE(dialog.isVisible()) << "the chooser stays open";
    EXPECT_EQ(dialog.GetChosenIndex(), -1);

    dialog.GetProfileList()->SetCurSel(1);
    // A double click is sent as the list's LBN_DBLCLK command. It must load the selected profile
    // exactly as OK does, with no further message box.
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CWndProfileManager::IDC_PROFILES, LBN_DBLCLK),
                       reinterpret_cast<LPARAM>(dialog.GetProfileList()));
    EXPECT_EQ(dialog.GetChosenIndex(), 1);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(shown.size(), 1);

    auto* remove = qobject_cast<QAbstractButton*>(dialog.GetDlgItem(CWndProfileManager::IDC_REMOVE));
    ASSERT_NE(remove, nullptr);
    EXPECT_FALSE(remove->isEnabled());
}

TEST_F(ProfileDialogs, ChooseProfileInteractivelyAnswersTheIndexOrMinusOne)
{
    MakeProfile(userRoot, QStringLiteral("Anna"));
    MakeProfile(userRoot, QStringLiteral("Bartek"));
    auto manager = LoadedManager();

    AnswerNextModal<CWndProfileManager>([](CWndProfileManager& dialog) {
        dialog.GetProfileList()->SetCurSel(1);
        Click(dialog, IDOK);
    });
    EXPECT_EQ(ChooseProfileInteractively(*manager), 1);

    AnswerNextModal<CWndProfileManager>([](CWndProfileManager& dialog) {
        // Cancel answers -1 even with a profile selected, because the index is only kept when OK
        // ends the dialog.
        dialog.GetProfileList()->SetCurSel(0);
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(ChooseProfileInteractively(*manager), -1);
}

TEST(ProfileAdd, RequestFlagsFollowTheAnswers)
{
    // Each case pairs the global box and the file system choice with the request flags they must
    // give. The global box picks program root or user root, and the option adds kEncrypted or
    // kCompressed.
    const struct
    {
        BOOL global;
        int fileSystem;
        int flags;
    } cases[] = {
        {FALSE, CWndProfileAdd::kNoOption, CProfileInfo::kCreateInUserRoot},
        {TRUE, CWndProfileAdd::kNoOption, CProfileInfo::kCreateInProgramRoot},
        {FALSE, CWndProfileAdd::kEncryption, CProfileInfo::kCreateInUserRoot | CProfileInfo::kEncrypted},
        {TRUE, CWndProfileAdd::kCompression, CProfileInfo::kCreateInProgramRoot | CProfileInfo::kCompressed},
    };
    for (const auto& c : cases) {
        // MakeRequest is called on a dialog that was never created, so it works from the member
        // fields alone.
        CWndProfileAdd dialog;
        dialog.m_strName = QStringLiteral("Nowy");
        dialog.m_bGlobal = c.global;
        dialog.m_nFileSystem = c.fileSystem;
        const CProfileInfo request = dialog.MakeRequest();
        EXPECT_EQ(request.name, QStringLiteral("Nowy"));
        EXPECT_EQ(request.flags, c.flags) << c.global << ' ' << c.fileSystem;
    }
}

// Types the answers into the new-profile dialog and presses OK.
void AnswerAddDialog(const QString& name, bool global, int fileSystem)
{
    AnswerNextModal<CWndProfileAdd>([=](CWndProfileAdd& dialog) {
        qobject_cast<QLineEdit*>(dialog.GetDlgItem(CWndProfileAdd::IDC_NAME))->setText(name);
        qobject_cast<QCheckBox*>(dialog.GetDlgItem(CWndProfileAdd::IDC_GLOBAL))->setChecked(global);
        auto* fileSystemList = qobject_cast<QComboBox*>(dialog.GetDlgItem(CWndProfileAdd::IDC_FILE_SYSTEM));
        // The file system list must hold three entries, and fileSystem is used directly as the
        // index of the entry to select.
        ASSERT_EQ(fileSystemList->count(), 3);
        EXPECT_EQ(fileSystemList->itemText(1), QStringLiteral("Szyfrowanie"));
        EXPECT_EQ(fileSystemList->itemText(2), QStringLiteral("Kompresja"));
        fileSystemList->setCurrentIndex(fileSystem);
        Click(dialog, IDOK);
    });
}

TEST_F(ProfileDialogs, AddingAProfileListsItOrReportsTheFailure)
{
    MakeProfile(userRoot, QStringLiteral("Anna"));
    auto manager = LoadedManager();
    CWndProfileManager dialog(*manager);
    QStringList shown;
    dialog.SetMessageBoxProc([&](const QString& text, const QString& title) { shown << title + u'|' + text; });
    ASSERT_TRUE(dialog.Create(CWndProfileManager::IDD));
    CUIListBoxEx* list = dialog.GetProfileList();

    // A global profile with a space in its name must get a folder with an underscore in the
    // program root. It then appears first in the list, the image list grows with it, and no item
    // is left selected.
    AnswerAddDialog(QStringLiteral("Biuro firmy"), true, CWndProfileAdd::kCompression);
    Click(dialog, CWndProfileManager::IDC_ADD);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(QFileInfo(programRoot + QStringLiteral("Biuro_firmy")).isDir());
    ASSERT_EQ(list->GetCount(), 2);
    QString text;
    list->GetText(0, text);
    EXPECT_EQ(text, QStringLiteral("Biuro firmy (Biuro_firmy)\r\n Profil globalny"));
    EXPECT_EQ(dialog.GetImageList().GetImageCount(), 2);
    EXPECT_EQ(list->GetCurSel(), -1);

    const struct
    {
        QString name;
        const char* why;
    } failures[] = {{QString(), "an empty name would be the root itself"}, {QStringLiteral("Anna"), "exists"}};
    for (const auto& failure : failures) {
        shown.clear();
        AnswerAddDialog(failure.name, false, CWndProfileAdd::kNoOption);
        Click(dialog, CWndProfileManager::IDC_ADD);
        EXPECT_EQ(shown, QStringList{QStringLiteral("Błąd|Błąd przy dodawaniu profilu!")}) << failure.why;
        EXPECT_EQ(list->GetCount(), 2) << failure.why;
    }

    // A cancelled add dialog must create nothing, even when a name was typed.
    AnswerNextModal<CWndProfileAdd>([](CWndProfileAdd& add) {
        qobject_cast<QLineEdit*>(add.GetDlgItem(CWndProfileAdd::IDC_NAME))->setText(QStringLiteral("Porzucony"));
        Click(add, IDCANCEL);
    });
    Click(dialog, CWndProfileManager::IDC_ADD);
    EXPECT_FALSE(QFileInfo::exists(userRoot + QStringLiteral("Porzucony")));
    EXPECT_EQ(list->GetCount(), 2);
}

class ProfilePassDialog : public ProfileDialogs
{
protected:
    // One named profile is selected at index 0, so the banner's first line reads "Profil: Anna".
    // The store file lives in the temporary home.
    void SetUp() override
    {
        ProfileDialogs::SetUp();
        MakeProfile(userRoot, QStringLiteral("Anna"), QStringLiteral("Anna"));
        manager = LoadedManager();
        manager->SelectProfile(0);
        store = std::make_unique<CSettingsStore>(home.Path() + QStringLiteral("/zaq.config"));
    }

    void SetStored(const QString& value)
    {
        // Save writes the store out straight away, so the value is there before any dialog reads
        // it.
        store->SetString(QString::fromLatin1(ProfilePassword::kSettingKey), value);
        store->Save();
    }
    QString Stored() const
    {
        QString value;
        store->GetString(QString::fromLatin1(ProfilePassword::kSettingKey), QString(), value);
        return value;
    }

    std::unique_ptr<CProfileManager> manager;
    std::unique_ptr<CSettingsStore> store;
};

void Type(CWndProfilePass& dialog, const QString& password)
{
    // The edit is set directly, without typing, and the cast result is used unchecked.
    qobject_cast<QLineEdit*>(dialog.GetDlgItem(CWndProfilePass::IDC_PASSWORD))->setText(password);
    Click(dialog, IDOK);
}

TEST_F(ProfilePassDialog, WrongPasswordsAreCountedOnTheBanner)
{
    SetStored(ProfilePassword::Hash(QStringLiteral("Tajne")));
    CWndProfilePass dialog(*manager, *store);
    ASSERT_TRUE(dialog.Create(CWndProfilePass::IDD));
    dialog.ShowWindow(SW_SHOW);
    auto* banner = dynamic_cast<CBanner*>(dialog.GetDlgItem(CWndProfilePass::IDC_BANNER));
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->GetText(0), QStringLiteral("Profil: Anna"));
    EXPECT_EQ(banner->GetText(1), QStringLiteral("Wprowadź hasło do profilu"));
    EXPECT_EQ(banner->GetText(2), QString());

    // A wrong case, an empty text and a trailing space each count as a miss. The dialog stays
    // visible after each one, while the banner's first line keeps the profile name.
    const QString wrong[] = {QStringLiteral("tajne"), QString(), QStringLiteral("Tajne ")};
    for (int attempt = 1; attempt <= 3; ++attempt) {
        Type(dialog, wrong[attempt - 1]);
        EXPECT_EQ(banner->GetText(2), QStringLiteral("Podane hasło jest BŁĘDNE (próba: %1).").arg(attempt));
        EXPECT_EQ(banner->GetText(0), QStringLiteral("Profil: Anna"));
        EXPECT_TRUE(dialog.isVisible()) << attempt;
    }
    // The fourth miss ends the dialog, and GetWrongAttempts still reports 4 afterwards.
    Type(dialog, QStringLiteral("TAJNE"));
    EXPECT_EQ(dialog.GetWrongAttempts(), 4);
    EXPECT_FALSE(dialog.isVisible()) << "the fourth wrong password ends the dialog";
}

TEST_F(ProfilePassDialog, AfterAWrongPasswordTheNextOneIsTypedIntoAnEmptyEdit)
{
    SetStored(ProfilePassword::Hash(QStringLiteral("Tajne")));
    CWndProfilePass dialog(*manager, *store);
    ASSERT_TRUE(dialog.Create(CWndProfilePass::IDD));
    dialog.ShowWindow(SW_SHOW);
    // The window must really be active, or the focus checks and the typed keys below would not
    // reach the edit.
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    auto* password = qobject_cast<QLineEdit*>(dialog.GetDlgItem(CWndProfilePass::IDC_PASSWORD));
    auto* ok = qobject_cast<QAbstractButton*>(dialog.GetDlgItem(IDOK));
    ASSERT_NE(password, nullptr);
    ASSERT_NE(ok, nullptr);
    ASSERT_EQ(QApplication::focusWidget(), password);

    // As the user does it: type, press OK with the mouse, type again where the focus is, press Enter.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("tajne"));
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(dialog.GetWrongAttempts(), 1);
    EXPECT_EQ(password->text(), QString());
    EXPECT_EQ(QApplication::focusWidget(), password);

    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Tajne"));
    // Return, sent to the focused edit, must work as OK. The right password then ends the dialog
    // without adding to the count.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(dialog.GetWrongAttempts(), 1);
    EXPECT_FALSE(dialog.isVisible()) << "the right password ends the dialog";
}

TEST_F(ProfilePassDialog, AskProfilePasswordAcceptsOnlyTheExactPassword)
{
    SetStored(ProfilePassword::Hash(QStringLiteral("Tajne")));
    // One miss followed by the right password, both in the same dialog, still gives true.
    AnswerNextModal<CWndProfilePass>([](CWndProfilePass& dialog) {
        Type(dialog, QStringLiteral("tajne"));
        Type(dialog, QStringLiteral("Tajne"));
    });
    EXPECT_TRUE(AskProfilePassword(*manager, *store));

    AnswerNextModal<CWndProfilePass>([](CWndProfilePass& dialog) {
        for (int i = 0; i < 4; ++i)
            Type(dialog, QStringLiteral("zle"));
    });
    EXPECT_FALSE(AskProfilePassword(*manager, *store));

    AnswerNextModal<CWndProfilePass>([](CWndProfilePass& dialog) { Click(dialog, IDCANCEL); });
    EXPECT_FALSE(AskProfilePassword(*manager, *store));
}

TEST_F(ProfilePassDialog, AnOldClearPasswordIsAcceptedAndStoredAsAHash)
{
    // A stored value that is not a hash is taken as the password in plain text.
    SetStored(QStringLiteral("stare"));
    AnswerNextModal<CWndProfilePass>([](CWndProfilePass& dialog) { Type(dialog, QStringLiteral("stare")); });
    EXPECT_TRUE(AskProfilePassword(*manager, *store));
    EXPECT_TRUE(ProfilePassword::IsHash(Stored()));
    EXPECT_FALSE(Stored().contains(QStringLiteral("stare")));
}

} // namespace
