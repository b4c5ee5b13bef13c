/*
 * Tests of the avatar options page on OptionsFixture. Each test builds the page after hooking
 * "ZAQ/OnAvatarChanged" into a recording list, loads it, then drives it by button clicks or
 * TakePicture and checks the stored file, the current profile, the message boxes shown and the
 * recorded events. Pictures are PNG files written into a temporary folder per test.
 */
#include "FileModes.h"
#include "OptionsFixture.h"
#include "PageTestSupport.h"
#include "WndOptAvatar.h"
#include "mortar/Md5.h"
#include "mortar/Sha1.h"
#include "zaq/zaqOptions.h"
#include "zaq/zaqServiceNames.h"

#include <QFile>

#include <gtest/gtest.h>

#include <optional>

namespace {

// A copy of what "ZAQ/OnAvatarChanged" carried.
struct AvatarChange
{
    // Each string is empty when the event passed a null pointer, so a missing file or digest can
    // be told from an empty one.
    uint32_t kind;
    std::optional<QString> file;
    std::optional<QString> sha1;
    std::optional<QString> md5;
};
// The hook callback gets no test object, so this points at the running test's list; SetUp sets it
// and TearDown clears it.
std::vector<AvatarChange>* g_changes = nullptr;

std::optional<QString> Copy(const char16_t* text)
{
    return text != nullptr ? std::optional(QString::fromUtf16(text)) : std::nullopt;
}

// wParam carries a pointer to the change; its fields are copied so the test can check them after
// the event returns.
int32_t RecordChange(zaqWParam wParam, zaqLParam, void*)
{
    const auto* change = reinterpret_cast<const zaqAvatarChange*>(wParam);
    g_changes->push_back({change->kind, Copy(change->file), Copy(change->sha1), Copy(change->md5)});
    return 0;
}

class AvatarPageTest : public OptionsFixture
{
protected:
    void SetUp() override
    {
        OptionsFixture::SetUp();
        g_changes = &changes;
        g_pEventManager->HookEvent(ZAQ_EVENT_AVATAR_CHANGED, RecordChange);
        // The page is made after the hook is in place, so every event it fires is recorded.
        page = MakePage<CWndOptAvatar>();
        page->OptionsLoad();
    }
    void TearDown() override
    {
        // The page is released first, while g_changes still points at this test's list.
        page.reset();
        g_changes = nullptr;
        OptionsFixture::TearDown();
    }

    // A picture file of the given size in a folder of its own; the name keeps its case.
    QString Picture(int width, int height, const QString& name = QStringLiteral("Obrazek.PNG"))
    {
        // A solid one-colour picture is enough for the size and shape checks.
        QImage picture(width, height, QImage::Format_ARGB32);
        picture.fill(Qt::darkCyan);
        const QString path = pictures.filePath(name);
        EXPECT_TRUE(picture.save(path, "PNG"));
        return path;
    }
    // The page stores the avatar as "_avatar.png" in the profile folder.
    QString AvatarPath() const { return profiles->GetProfileDir() + QStringLiteral("_avatar.png"); }

    QTemporaryDir pictures;
    std::vector<AvatarChange> changes;
    std::unique_ptr<CWndOptAvatar> page;
};

} // namespace

TEST_F(AvatarPageTest, ALargePictureIsStoredAt110AndAnnouncedWithTheFilesDigests)
{
    // chosenFile is what the browse button's file dialog answers in the fixture.
    chosenFile = Picture(200, 200);
    Click(*page, CWndOptAvatar::IDC_BROWSE);
    EXPECT_TRUE(boxes.isEmpty());
    page->OptionsSave();
    const QImage stored(AvatarPath());
    EXPECT_EQ(stored.size(), QSize(110, 110));
    EXPECT_EQ(profiles->GetCurrentProfile().avatar.size(), QSize(110, 110));
    QFile file(AvatarPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].kind, uint32_t(zaqAvatarSaved));
    EXPECT_EQ(changes[0].file, QStringLiteral("_avatar.png"));
    // Digests are of the stored 110 by 110 file, not of the 200 by 200 source.
    EXPECT_EQ(changes[0].sha1, lutSHA1(bytes.constData(), static_cast<size_t>(bytes.size())));
    EXPECT_EQ(changes[0].md5, lutMD5(bytes.constData(), static_cast<size_t>(bytes.size())));

    // A second save with no new picture fires again with the same digests.
    page->OptionsSave();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].sha1, changes[0].sha1) << "the same picture saved twice has the same digests";
}

TEST_F(AvatarPageTest, TheStoredPictureIsTheOwnersOnly)
{
    const UsualUmask usual;
    ASSERT_TRUE(page->TakePicture(Picture(64, 64)));
    page->OptionsSave();
    // With UsualUmask in scope the stored file must still be readable and writable by its owner
    // only.
    EXPECT_EQ(ModeOf(AvatarPath()), 0600u);
}

TEST_F(AvatarPageTest, ASmallSquarePictureKeepsItsSize)
{
    EXPECT_TRUE(page->TakePicture(Picture(64, 64)));
    page->OptionsSave();
    EXPECT_EQ(QImage(AvatarPath()).size(), QSize(64, 64));
}

TEST_F(AvatarPageTest, ANonSquarePictureIsRefusedAndThePreviousStays)
{
    ASSERT_TRUE(page->TakePicture(Picture(64, 64)));
    // A difference of one pixel, 100 by 99, is enough for a refusal, with the shown error box and
    // the 64 by 64 picture kept.
    EXPECT_FALSE(page->TakePicture(Picture(100, 99, QStringLiteral("krzywy.png"))));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Błąd|Avatar MUSI byc symetryczny!")});
    EXPECT_EQ(page->Picture().GetWidth(), 64);
}

TEST_F(AvatarPageTest, AFileThatIsNoPictureIsRefusedAndThePreviousStays)
{
    ASSERT_TRUE(page->TakePicture(Picture(64, 64)));
    // A text file with a PNG name must be refused by its content, not its name.
    const QString path = pictures.filePath(QStringLiteral("notatka.png"));
    QFile text(path);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("to nie jest obrazek");
    text.close();
    EXPECT_FALSE(page->TakePicture(path));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Błąd|")));
    EXPECT_TRUE(page->Picture().IsValid()) << "OK must not delete the avatar";
    page->OptionsSave();
    // The earlier picture is still what gets saved, as a saved event.
    EXPECT_EQ(changes.at(0).kind, uint32_t(zaqAvatarSaved));
}

TEST_F(AvatarPageTest, RemovingFiresKindOneEvenWithoutAFileAndGivesTheDefault)
{
    ASSERT_FALSE(QFile::exists(AvatarPath()));
    // Removal fires even when no avatar file exists, with no file and no digests.
    Click(*page, CWndOptAvatar::IDC_REMOVE);
    page->OptionsSave();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].kind, uint32_t(zaqAvatarRemoved));
    EXPECT_FALSE(changes[0].file.has_value());
    EXPECT_FALSE(changes[0].sha1.has_value());
    EXPECT_FALSE(changes[0].md5.has_value());
    // The profile's avatar path becomes the text "NULL" while a default picture is still set.
    EXPECT_EQ(profiles->GetCurrentProfile().avatarPath, QStringLiteral("NULL"));
    EXPECT_FALSE(profiles->GetCurrentProfile().avatar.isNull());

    ASSERT_TRUE(page->TakePicture(Picture(32, 32)));
    page->OptionsSave();
    ASSERT_TRUE(QFile::exists(AvatarPath()));
    // After a picture was stored, removing and saving deletes the file.
    page->OnRemove();
    page->OptionsSave();
    EXPECT_FALSE(QFile::exists(AvatarPath()));
}
