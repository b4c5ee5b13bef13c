/*
 * Checks how CProfileManager finds its profile roots, lists and names profiles, creates and
 * selects them, sets file modes and answers the get-name service. The roots come from the program
 * folder it is given, the XDG data location and the path value in the program folder's zaq.ini.
 * The Profiles fixture adds a TemporaryHome to RegistryFixture, and the tests read the PRFL lines
 * of that fixture's log. Construction alone makes the roots, writes the log phases and tightens
 * modes. SelectProfile takes an index into the list that LoadProfiles builds, so each test loads
 * before it selects.
 */
#include "ProfileManager.h"

#include "FileModes.h"
#include "RegistryFixture.h"
#include "TemporaryHome.h"
#include "zaq/zaqServiceNames.h"
#include "zaq/zaqSettings.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A failing ASSERT here ends only this helper and not the calling test. The helper makes the
// parent folders first, so a path can name folders that do not exist yet.
void WriteFile(const QString& path, const QByteArray& content)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

class Profiles : public RegistryFixture
{
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        // The program folder must exist before a manager is built, because the manager makes its
        // program root inside it.
        ASSERT_TRUE(QDir().mkpath(programDir));
    }

    // Every call builds a new manager, so root creation, log lines and mode changes happen again
    // on each call.
    std::unique_ptr<CProfileManager> MakeManager() { return std::make_unique<CProfileManager>(programDir); }

    // Names keeps the manager's list order, so a comparison checks both which names are there and
    // their order.
    QStringList Names(const CProfileManager& manager) const
    {
        QStringList names;
        for (const CProfileInfo& profile : manager.GetProfiles())
            names << profile.name;
        return names;
    }

    TemporaryHome home;
    // Every root is compared as a string ending in '/', so the trailing slashes here are part of
    // what is expected.
    const QString programDir = home.Path() + QStringLiteral("/program/");
    const QString userRoot = home.DataHome() + QStringLiteral("/zaq/profiles/");
};

} // namespace

TEST_F(Profiles, RootsComeFromTheProgramFolderTheXdgDataFolderAndZaqIni)
{
    // The file has a comment line, an [Other] section with its own path, and a quoted " Path "
    // with a doubled slash inside. The expected extra root, home + "/shared/profiles/", shows that
    // only [ZAQ] is read, that spaces and quotes are stripped, that "//" becomes one slash and
    // that "profiles/" is appended. The next test writes [zaq] and path, so section and key match
    // in either case.
    WriteFile(programDir + QStringLiteral("zaq.ini"),
              QByteArrayLiteral("; shared profiles\n[Other]\npath=/wrong\n[ZAQ]\n Path = \"") + home.Path().toUtf8() +
                  QByteArrayLiteral("//shared\"\n"));
    const auto manager = MakeManager();

    EXPECT_EQ(manager->GetProgramDir(), programDir);
    EXPECT_EQ(manager->GetProgramRoot(), programDir + QStringLiteral("profiles/"));
    EXPECT_EQ(manager->GetDataRoot(), home.DataHome() + QStringLiteral("/zaq/"));
    EXPECT_EQ(manager->GetUserRoot(), userRoot);
    EXPECT_EQ(manager->GetExtraRoot(), home.Path() + QStringLiteral("/shared/profiles/"));
    EXPECT_TRUE(QFileInfo(manager->GetProgramRoot()).isDir());
    EXPECT_TRUE(QFileInfo(userRoot).isDir());
    // The program and user roots are made at construction, but the extra root only has to be
    // named.
    EXPECT_FALSE(QFileInfo::exists(manager->GetExtraRoot())) << "the extra root is not created";

    // There is one line for each phase, in phase order, and each gives the root after a "\r\n\t "
    // prefix.
    EXPECT_EQ(log.LinesWithTag(QStringLiteral("PRFL")),
              QStringList({QStringLiteral("Initialize, phase 1:\r\n\t ") + manager->GetProgramRoot(),
                           QStringLiteral("Initialize, phase 2:\r\n\t ") + userRoot,
                           QStringLiteral("Initialize, phase 3:\r\n\t ") + manager->GetExtraRoot()}));
}

TEST_F(Profiles, WithoutDataFolderOrIniValueThoseRootsStayEmpty)
{
    // With neither XDG_DATA_HOME nor HOME set there is no data root. Phase 2 then logs Error and
    // phase 3 logs that it was skipped, so the ini value "ab" yields no extra root.
    WriteFile(programDir + QStringLiteral("zaq.ini"), QByteArrayLiteral("[zaq]\npath=ab\n"));
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("HOME");
    const auto manager = MakeManager();
    EXPECT_EQ(manager->GetDataRoot(), QString());
    EXPECT_EQ(manager->GetUserRoot(), QString());
    EXPECT_EQ(manager->GetExtraRoot(), QString());
    const QStringList lines = log.LinesWithTag(QStringLiteral("PRFL"));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[1], QStringLiteral("Initialize, phase 2:\r\n\t Error"));
    EXPECT_EQ(lines[2], QStringLiteral("Initialize, phase 3:\r\n\t Skipped, no data"));

    // The default data folder lies under HOME.
    qputenv("HOME", home.Path().toUtf8());
    // XDG_DATA_HOME is still unset here, so the data root falls back to HOME +
    // "/.local/share/zaq/".
    EXPECT_EQ(MakeManager()->GetDataRoot(), home.Path() + QStringLiteral("/.local/share/zaq/"));
}

TEST_F(Profiles, ScanningListsEveryFolderOfEachRootInRootOrder)
{
    WriteFile(programDir + QStringLiteral("zaq.ini"),
              QByteArrayLiteral("[zaq]\npath=") + home.Path().toUtf8() + QByteArrayLiteral("/shared\n"));
    const auto manager = MakeManager();
    // The folders are made as beta and then Alpha, yet Alpha must come first in the list.
    for (const char* folder : {"beta", "Alpha"})
        ASSERT_TRUE(QDir().mkpath(manager->GetProgramRoot() + QLatin1String(folder)));
    // A plain file in a root is not a profile and must not be listed.
    WriteFile(manager->GetProgramRoot() + QStringLiteral("notAProfile.txt"), "x");
    // The name comes from the .name file with its "\r\n" removed, while the folder keeps its own
    // name.
    WriteFile(userRoot + QStringLiteral("Jan_Kowalski/.name"), "Jan Kowalski\r\n");
    ASSERT_TRUE(QDir().mkpath(manager->GetExtraRoot() + QStringLiteral("office")));

    manager->LoadProfiles();
    EXPECT_EQ(Names(*manager), QStringList({QStringLiteral("Alpha"), QStringLiteral("beta"),
                                            QStringLiteral("Jan Kowalski"), QStringLiteral("office")}));
    const std::vector<CProfileInfo>& profiles = manager->GetProfiles();
    // The program root's profiles carry kGlobal, the user root's kLocal and the extra root's
    // kUser.
    EXPECT_EQ(profiles[0].flags, CProfileInfo::kGlobal);
    EXPECT_EQ(profiles[2].flags, CProfileInfo::kLocal);
    EXPECT_EQ(profiles[3].flags, CProfileInfo::kUser);
    EXPECT_EQ(profiles[2].folder, userRoot + QStringLiteral("Jan_Kowalski/"));
    EXPECT_EQ(profiles[2].folderName, QStringLiteral("Jan_Kowalski"));
    EXPECT_TRUE(log.LinesWithTag(QStringLiteral("PRFL")).contains(QStringLiteral("\tFound: Jan Kowalski")));

    // A second load replaces the list: four folders still give four entries, not eight.
    manager->LoadProfiles();
    EXPECT_EQ(manager->GetProfiles().size(), 4u) << "loading again rebuilds the list";
}

TEST_F(Profiles, NameFileGivesAtMost32BytesWithoutLineBreaks)
{
    const QString root = home.Path() + QStringLiteral("/root/");
    // Each case pairs a folder with its .name content and the name expected back.
    const struct
    {
        const char* folder;
        QByteArray content; // null: no ".name" file
        QString name;
    } cases[] = {
        {"missing", QByteArray(), QStringLiteral("missing")},
        {"empty", QByteArray(""), QString()},
        {"long", QByteArray("0123456789abcdefghijklmnopqrstuvwxyz"),
         QStringLiteral("0123456789abcdefghijklmnopqrstuv")},
        {"lines", QByteArray("Jan\r\nNowak\n"), QStringLiteral("JanNowak")},
        {"nul", QByteArray("Jan\0Nowak", 9), QStringLiteral("Jan")},
        // "ż" takes bytes 32 and 33: the half that fits is left out.
        {"split", QByteArray(31, 'a') + QByteArray("\xC5\xBC"), QString(31, QLatin1Char('a'))},
        {"polish", QByteArray("Zażółć"), QStringLiteral("Zażółć")},
    };
    // ReadProfileName is static and takes the root and the folder name as separate arguments.
    for (const auto& c : cases) {
        ASSERT_TRUE(QDir().mkpath(root + QLatin1String(c.folder)));
        // A null content writes no file, so the folder name "missing" is returned. An empty file
        // is a different case: it gives an empty name.
        if (!c.content.isNull())
            WriteFile(root + QLatin1String(c.folder) + QStringLiteral("/.name"), c.content);
        EXPECT_EQ(CProfileManager::ReadProfileName(root, QLatin1String(c.folder)), c.name) << c.folder;
    }
}

// Every character that is not an ASCII letter or digit becomes exactly one '_'. "ąę!" has three
// characters and gives "___". "@[`{/:" holds the characters just outside the ranges A–Z, a–z and
// 0–9, which checks the range edges. "../x" gives "___x", so the result keeps no dot or slash.
TEST(MakeFolderName, KeepsOnlyAsciiLettersAndDigits)
{
    const struct
    {
        QString name;
        QString folder;
    } cases[] = {
        {QStringLiteral("Jan Nowak 2"), QStringLiteral("Jan_Nowak_2")},
        {QStringLiteral("ąę!"), QStringLiteral("___")},
        {QStringLiteral("azAZ09"), QStringLiteral("azAZ09")},
        {QStringLiteral("@[`{/:"), QStringLiteral("______")},
        {QStringLiteral("../x"), QStringLiteral("___x")},
        {QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeFolderName(c.name), c.folder) << c.name.toStdString();
}

TEST_F(Profiles, CreatingAProfileMakesItsFolderAndNameFile)
{
    const auto manager = MakeManager();
    CProfileInfo request;
    request.name = QStringLiteral("Jan Nowak 2");
    request.flags = CProfileInfo::kCreateInUserRoot;
    // CreateProfile answers 1 when it made the profile. The name file holds the name with no line
    // break.
    EXPECT_EQ(manager->CreateProfile(request), 1);
    QFile nameFile(userRoot + QStringLiteral("Jan_Nowak_2/.name"));
    ASSERT_TRUE(nameFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(nameFile.readAll(), QByteArray("Jan Nowak 2"));
    // Creating the same name again answers 0 and does not make a numbered copy.
    EXPECT_EQ(manager->CreateProfile(request), 0) << "the folder exists already";

    request.name = QStringLiteral("Zażółć");
    // With both root flags the profile is made only in the program root, as "Za____": the four
    // non-ASCII letters each become '_'. The list below has two entries, not three, and the
    // program root is scanned first.
    request.flags = CProfileInfo::kCreateInProgramRoot | CProfileInfo::kCreateInUserRoot;
    EXPECT_EQ(manager->CreateProfile(request), 1);
    EXPECT_TRUE(QFileInfo(manager->GetProgramRoot() + QStringLiteral("Za____/.name")).isFile());

    manager->LoadProfiles();
    EXPECT_EQ(Names(*manager), QStringList({QStringLiteral("Zażółć"), QStringLiteral("Jan Nowak 2")}));
}

TEST_F(Profiles, ProfilesThatCannotBeCreatedAnswerZero)
{
    const auto manager = MakeManager();
    CProfileInfo request;
    request.flags = CProfileInfo::kCreateInUserRoot;
    // An empty name would make a folder path equal to the user root, so nothing is created.
    EXPECT_EQ(manager->CreateProfile(request), 0) << "an empty name names the root itself";
    request.name = QStringLiteral("Elsewhere");
    // With no create flag the extra root is the target, and this manager has none. The check below
    // also shows that nothing is made relative to the working folder.
    request.flags = 0;
    EXPECT_EQ(manager->CreateProfile(request), 0) << "no extra root";
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("Elsewhere")));
}

TEST_F(Profiles, EncryptionAndCompressionAreAcceptedAndLoggedAsUnavailable)
{
    const auto manager = MakeManager();
    CProfileInfo request;
    request.name = QStringLiteral("Secret");
    // Both flags are taken and the profile is still made. Each one only adds a level 0 PRFL line,
    // which this test counts as a warning: first encryption, then compression.
    request.flags = CProfileInfo::kCreateInUserRoot | CProfileInfo::kEncrypted | CProfileInfo::kCompressed;
    EXPECT_EQ(manager->CreateProfile(request), 1);
    std::vector<LogLine> warnings;
    for (const LogLine& line : log.lines)
        if (line.tag == QStringLiteral("PRFL") && line.level == 0)
            warnings.push_back(line);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_TRUE(warnings[0].text.contains(QStringLiteral("encryption")));
    EXPECT_TRUE(warnings[1].text.contains(QStringLiteral("compression")));
}

TEST_F(Profiles, SelectingMakesSubfoldersOnceAndFindsTheAvatar)
{
    const auto manager = MakeManager();
    ASSERT_TRUE(QDir().mkpath(userRoot + QStringLiteral("plain")));
    manager->LoadProfiles();

    // Index 0 is the only profile here. With no .name file, the profile name falls back to the
    // folder name.
    manager->SelectProfile(0);
    EXPECT_EQ(manager->GetProfileDir(), userRoot + QStringLiteral("plain/"));
    EXPECT_EQ(manager->GetProfileName(), QStringLiteral("plain"));
    for (const char* subfolder : {".db", ".archive", ".cache"})
        EXPECT_TRUE(QFileInfo(manager->GetProfileDir() + QLatin1String(subfolder)).isDir()) << subfolder;
    const QStringList lines = log.LinesWithTag(QStringLiteral("PRFL"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Selecting profile with LID: 0")));
    // Each subfolder is logged exactly once, and the count is checked again after a second select.
    for (const char* created : {"\tDB directory created", "\tArchive directory created", "\tCache directory created"})
        EXPECT_EQ(lines.count(QLatin1String(created)), 1) << created;

    // No avatar anywhere: the built-in picture.
    EXPECT_EQ(manager->GetCurrentProfile().avatarPath, QStringLiteral("NULL"));
    // The avatarPath is the literal text "NULL", but a built-in image is still loaded.
    EXPECT_FALSE(manager->GetCurrentProfile().avatar.isNull());
    EXPECT_TRUE(lines.contains(QStringLiteral("\tAvatar not detected, defaulting to theme avatar")));

    QImage picture(48, 48, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(QDir().mkpath(programDir + QStringLiteral("theme")));
    // A theme/defaultAvatar.png in the program folder is used when the profile has no avatar of
    // its own.
    ASSERT_TRUE(picture.save(programDir + QStringLiteral("theme/defaultAvatar.png")));
    manager->SelectProfile(0);
    EXPECT_EQ(manager->GetCurrentProfile().avatarPath, programDir + QStringLiteral("theme/defaultAvatar.png"));
    EXPECT_EQ(log.LinesWithTag(QStringLiteral("PRFL")).count(QStringLiteral("\tDB directory created")), 1)
        << "selecting again makes no folder";

    // An _avatar.png in the profile folder takes precedence over the theme picture, and the image
    // is read from that file.
    ASSERT_TRUE(picture.save(manager->GetProfileDir() + QStringLiteral("_avatar.png")));
    manager->SelectProfile(0);
    EXPECT_EQ(manager->GetCurrentProfile().avatarPath, manager->GetProfileDir() + QStringLiteral("_avatar.png"));
    EXPECT_EQ(manager->GetCurrentProfile().avatar.pixelColor(0, 0), QColor(Qt::red));
}

TEST_F(Profiles, TheDataRootAndProfilesAreTheOwnersOnlyAndOldOnesAreTightenedAtStart)
{
    // Under this umask the setup leaves folders at 0755 and files at 0644, as asserted before any
    // manager runs.
    const UsualUmask usual;
    const QString profile = userRoot + QStringLiteral("old/");
    const QString outside = home.Path() + QStringLiteral("/shared.txt");
    WriteFile(profile + QStringLiteral("zaq.config"), "settings");
    WriteFile(profile + QStringLiteral(".db/metac.xml"), "<metac/>");
    WriteFile(outside, "not the profile's");
    // The link inside the profile points at a file outside it. It checks that the mode change does
    // not go through links.
    ASSERT_TRUE(QFile::link(outside, profile + QStringLiteral("link.txt")));
    ASSERT_EQ(ModeOf(home.DataHome() + QStringLiteral("/zaq")), 0755u);
    ASSERT_EQ(ModeOf(profile + QStringLiteral("zaq.config")), 0644u);

    const auto manager = MakeManager();
    // Construction sets the data root and the user root to 0700 but leaves the data home above
    // them as it was.
    EXPECT_EQ(ModeOf(home.DataHome() + QStringLiteral("/zaq")), 0700u);
    EXPECT_EQ(ModeOf(userRoot), 0700u);
    EXPECT_EQ(ModeOf(home.DataHome()), 0755u) << "the data root's parents are not ours";

    // Profiles already on disk are tightened only once loaded and selected. The folder and its
    // subfolders become 0700 and every file, including nested ones, 0600.
    manager->LoadProfiles();
    manager->SelectProfile(0);
    for (const char* folder : {"", ".db", ".archive", ".cache"})
        EXPECT_EQ(ModeOf(profile + QLatin1String(folder)), 0700u) << folder;
    for (const char* file : {"zaq.config", ".db/metac.xml"})
        EXPECT_EQ(ModeOf(profile + QLatin1String(file)), 0600u) << file;
    EXPECT_EQ(ModeOf(outside), 0644u) << "a link is not followed";

    CProfileInfo request;
    request.name = QStringLiteral("Nowy");
    request.flags = CProfileInfo::kCreateInUserRoot;
    ASSERT_EQ(manager->CreateProfile(request), 1);
    EXPECT_EQ(ModeOf(userRoot + QStringLiteral("Nowy")), 0700u);
    EXPECT_EQ(ModeOf(userRoot + QStringLiteral("Nowy/.name")), 0600u);
}

TEST_F(Profiles, GetNameCopiesOnlyWhenTheWholeNameFits)
{
    auto manager = MakeManager();
    WriteFile(userRoot + QStringLiteral("p/.name"), "Jan");
    manager->LoadProfiles();
    manager->SelectProfile(0);

    // Slots 0–4 hold 'x' so any write shows up, and slot 5 ends the string for the comparisons.
    char16_t buffer[8] = {u'x', u'x', u'x', u'x', u'x', 0, 0, 0};
    // The record starts with its own size and has a capacity of 3 char16_t units.
    zaqPathRequest request{sizeof(request), buffer, 3, nullptr};
    const auto call = [](zaqPathRequest* record) {
        return g_pFunctionManager->CallService(ZAQ_SERVICE_PROFILE_GET_NAME, reinterpret_cast<zaqWParam>(record), 0);
    };
    // "Jan" needs 3 units plus a terminator, so 4. With capacity 3 the call answers 0 and leaves
    // the buffer untouched.
    EXPECT_EQ(call(&request), 0) << "no room for the terminator";
    EXPECT_EQ(std::u16string(buffer), u"xxxxx");
    request.capacity = 4;
    // With capacity 4 the call answers the length, 3, and writes the terminator in slot 3; slot 4
    // keeps its 'x'.
    EXPECT_EQ(call(&request), 3);
    EXPECT_EQ(std::u16string(buffer), u"Jan");
    EXPECT_EQ(buffer[4], u'x');
    request.buffer = nullptr;
    // A null buffer and a null record both answer 0.
    EXPECT_EQ(call(&request), 0);
    EXPECT_EQ(call(nullptr), 0);

    // Destroying the manager removes its service registration.
    manager.reset();
    EXPECT_EQ(g_pFunctionManager->ServiceExists(ZAQ_SERVICE_PROFILE_GET_NAME), 0);
}
