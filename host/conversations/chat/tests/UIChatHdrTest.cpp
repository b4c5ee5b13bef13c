/*
 * Tests the chat header in two ways: ContentFor, a static function that turns a contact-list item
 * plus the protocol and image managers into the texts and images to show; and the painted widget
 * and its fonts. The fixture registers three accounts of one network class, gives one of them
 * account info, and flags only the third. It writes solid 16-pixel images to a temporary folder,
 * loads them into an image manager, and builds a status icon set that maps two status values onto
 * them. Both managers are installed as globals for painting and cleared in TearDown before they
 * are freed.
 */
#include "ChatHdrSource.h"
#include "GraphManager.h"
#include "ProtocolManager.h"
#include "RegistryFixture.h"
#include "TreeNode.h"
#include "UIChatHdr.h"

#include "Color.h"
#include "ImagePixels.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Distinct fill colours, so a sampled pixel shows which image was painted there. The width and
// height match the window that Paint builds.
constexpr COLORREF kAvatarColor = RGB(0x20, 0x40, 0xC0);
constexpr COLORREF kLockColor = RGB(0xC0, 0x10, 0x10);
constexpr COLORREF kHeaderStatusColor = RGB(0x10, 0xA0, 0x10);
constexpr int kWidth = 400;
constexpr int kHeight = 74;

// Returns a width-by-height image of one opaque colour; the avatar test uses a 2:1 one to check
// that scaling keeps the ratio.
QImage Solid(int width, int height, COLORREF color)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(GetRValue(color), GetGValue(color), GetBValue(color)));
    return image;
}

// Header source that returns whatever item the test assigns, or null.
class FixedSource : public IChatHdrSource
{
public:
    CTreeNode* GetHeaderItem() const override { return item; }
    CTreeNode* item = nullptr;
};

// Three TLEN accounts (net ids 1 to 3; the second with a user id, the third encrypting) and an image store holding
// the encryption mark and the TLEN status set.
class ChatHeader : public RegistryFixture
{
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        ASSERT_TRUE(folder.isValid());
        protocols = std::make_unique<CProtocolManager>();
        // Only i == 2 gets flag 0x2; the test cases tie that account, net id 3, to the encryption
        // mark.
        for (int i = 0; i < 3; ++i) {
            zaqProtocol protocol{};
            protocol.size = sizeof(zaqProtocol);
            protocol.netClass = u"TLEN";
            protocol.name = u"Tlen";
            protocol.flags = i == 2 ? 0x2 : 0;
            protocols->AddProtocol(&protocol);
        }
        // Account info ending in 2 is what makes net id 2 show its user id instead of the network
        // text in the account-text case.
        zaqAccountInfo info{sizeof(zaqAccountInfo), u"ja@tlen.pl", u"s1", u"TLEN", 2};
        protocols->SetInfo(&info);

        images = std::make_unique<CGraphManager>(folder.path() + u'/', folder.path() + u'/',
                                                 [](const QString&, const QString&) {});
        AddImage(QStringLiteral("IC/Encryption"), kLockColor);
        // The available image is black and the unavailable one green, so the paint test can tell
        // which one the header chose.
        AddImage(QStringLiteral("TLEN/Icon/available"), RGB(0, 0, 0));
        AddImage(QStringLiteral("TLEN/Icon/unavailable"), kHeaderStatusColor);
        // AddIconSet returns the manager's own set, which is then filled by name and given its
        // status map.
        CIconSet* set = images->AddIconSet(QStringLiteral("TLEN/Icon"), 1, nullptr);
        images->AddImageToIconSet(set->name, QStringLiteral("TLEN/Icon/available"));
        images->AddImageToIconSet(set->name, QStringLiteral("TLEN/Icon/unavailable"));
        // Status 1 maps to the available entry (index 0) and status 7 to the unavailable one
        // (index 1). The status test shows that 0 also ends on the unavailable entry.
        set->statusMap = {{1, 0}, {7, 1}};
        g_pProtocolManager = protocols.get();
        g_pGraphManager = images.get();

        item.displayName = QStringLiteral("Ala");
        // A two-line description; ContentFor is expected to join the lines with a single space.
        item.description = QStringLiteral("linia 1\nlinia 2");
        item.contact.contactId = QStringLiteral("ala@tlen.pl");
        item.contact.netClass = QStringLiteral("TLEN");
        // Net id 3 is the flagged account, so by default the item shows the encryption mark.
        item.contact.netId = 3;
    }
    void TearDown() override
    {
        g_pProtocolManager = nullptr;
        g_pGraphManager = nullptr;
        images.reset();
        protocols.reset();
        RegistryFixture::TearDown();
    }

    void AddImage(const QString& id, COLORREF color)
    {
        // Slashes in the id become underscores in the file name, so IC/Encryption is saved as
        // IC_Encryption.png.
        const QString file = QString(id).replace(u'/', u'_') + QStringLiteral(".png");
        ASSERT_TRUE(Solid(16, 16, color).save(folder.filePath(file)));
        ASSERT_GE(images->LoadImageFile(folder.path() + u'/', QString(), file, id), 0);
    }

    // Builds a fresh parent and header on each call, so one paint leaves no state for the next.
    // The source is local too, so the header must not use it after this function returns.
    QImage Paint(CTreeNode* shown)
    {
        CWnd parent;
        parent.Create(QString(), QString(), WS_POPUP, CRect(0, 0, kWidth, kHeight), nullptr, 0);
        CUIChatHdr header;
        header.Create(CRect(0, 0, kWidth, kHeight), &parent, 1090);
        header.CreateFonts(QStringLiteral("Verdana"), 1);
        FixedSource source;
        source.item = shown;
        header.SetSource(&source);
        parent.ShowWindow(SW_SHOW);
        return header.grab().toImage();
    }

    QTemporaryDir folder;
    std::unique_ptr<CProtocolManager> protocols;
    std::unique_ptr<CGraphManager> images;
    CTreeNode item;
};

TEST_F(ChatHeader, AnUnknownContactShowsOnlyItsPlaceholderName)
{
    const CUIChatHdr::Content content = CUIChatHdr::ContentFor(nullptr, protocols.get(), images.get());
    EXPECT_EQ(content.name, QStringLiteral("Nieznany kontakt"));
    EXPECT_TRUE(content.description.isEmpty());
    EXPECT_TRUE(content.accountText.isEmpty());
    EXPECT_EQ(content.avatar, nullptr);
    EXPECT_EQ(content.statusIcon, nullptr);
    EXPECT_EQ(content.encryption, nullptr);
}

TEST_F(ChatHeader, TheAccountTextIsItsUserIdElseTheNetworkAndTheEncryptionMarkFollowsItsCapability)
{
    struct Case
    {
        int32_t netId;
        const char* accountText;
        bool encrypted;
    };
    // Net id 1 has no account info, so its text is the network class and id; net id 2 shows its
    // user id; net id 3, the flagged account, also gets the encryption mark.
    const Case cases[] = {{1, "Net: TLEN :: 1", false}, {2, "ja@tlen.pl", false}, {3, "Net: TLEN :: 3", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.netId);
        item.contact.netId = c.netId;
        const CUIChatHdr::Content content = CUIChatHdr::ContentFor(&item, protocols.get(), images.get());
        EXPECT_EQ(content.name, QStringLiteral("Ala"));
        EXPECT_EQ(content.description, QStringLiteral("linia 1 linia 2"));
        EXPECT_EQ(content.accountText, QString::fromUtf8(c.accountText));
        EXPECT_EQ(content.encryption != nullptr, c.encrypted);
    }
    // Net id 4 has no account at all, so the account text is empty.
    item.contact.netId = 4;
    EXPECT_TRUE(CUIChatHdr::ContentFor(&item, protocols.get(), images.get()).accountText.isEmpty());
}

TEST_F(ChatHeader, TheStatusIconIsTheAccountsOwnStatusWithZeroReadAsUnavailable)
{
    // Find returns the manager's own entry, so setting its status changes what ContentFor reads.
    CProtocolEntry* account = protocols->Find(QStringLiteral("TLEN"), 3);
    ASSERT_NE(account, nullptr);
    // Both 0 and 7 must give the unavailable icon, 7 through the status map; status 1 then gives
    // the available one.
    for (const int32_t status : {0, 7}) {
        account->status = status;
        const CGraphEntry* icon = CUIChatHdr::ContentFor(&item, protocols.get(), images.get()).statusIcon;
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->name, QStringLiteral("TLEN/Icon/unavailable"));
    }
    account->status = 1;
    EXPECT_EQ(CUIChatHdr::ContentFor(&item, protocols.get(), images.get()).statusIcon->name,
              QStringLiteral("TLEN/Icon/available"));
}

TEST_F(ChatHeader, PaintsTheAvatarScaledToSixtyFourPixelsAndTheAccountIconsAtTheRight)
{
    item.avatar = CxImage(Solid(32, 16, kAvatarColor));
    const QImage image = Paint(&item);
    // The 64-pixel avatar is centred vertically: (74 - 64) / 2 = 5.
    const int avatarTop = (kHeight - 64) / 2;
    // A 32 by 16 avatar scaled to 64 high keeps its 2:1 ratio and starts at x = 9, so it ends at
    // 137: x = 73 is inside it and x = 139 is past it.
    EXPECT_EQ(PixelAt(image, 9 + 64, avatarTop + 32), kAvatarColor); // 128 pixels wide at 64 high
    EXPECT_NE(PixelAt(image, 9 + 130, avatarTop + 32), kAvatarColor);
    // Account icons sit in a column at x = 400 - 26 = 374, the status icon at y = 10 and the lock
    // at y = 30, each sampled 8 pixels in.
    EXPECT_EQ(PixelAt(image, kWidth - 26 + 8, 10 + 8), kHeaderStatusColor);
    EXPECT_EQ(PixelAt(image, kWidth - 26 + 8, 30 + 8), kLockColor);

    // (29, 60) lies inside the avatar, which spans y = 5 to 69.
    EXPECT_EQ(PixelAt(image, 29, 60), kAvatarColor);

    // No item: the panel shows through where the avatar was, and no account icons.
    const QImage unknown = Paint(nullptr);
    // kAvatarColor's blue channel is 0xC0, so a blue of at least 0xE0 proves no avatar was painted
    // there.
    EXPECT_GE(GetBValue(PixelAt(unknown, 29, 60)), 0xE0);
    EXPECT_NE(PixelAt(unknown, kWidth - 26 + 8, 30 + 8), kLockColor);
    EXPECT_NE(PixelAt(unknown, kWidth - 26 + 8, 10 + 8), kHeaderStatusColor);
}

TEST_F(ChatHeader, FontsAreSixteenAndNinePointsAtTheScreenResolution)
{
    // No window is created; CreateFonts alone sets up both fonts.
    CUIChatHdr header;
    header.CreateFonts(QStringLiteral("Verdana"), 2);
    LOGFONTW name;
    LOGFONTW small;
    header.NameFont().GetLogFont(&name);
    header.SmallFont().GetLogFont(&small);
    // lfHeight is minus the point size times the vertical DPI over 72. At 96 DPI the name font is
    // -16 * 96 / 72 = -21 after integer division.
    EXPECT_EQ(name.lfHeight, -16 * header.logicalDpiY() / 72);
    EXPECT_EQ(name.lfWeight, FW_BOLD);
    EXPECT_EQ(name.lfQuality, CLEARTYPE_QUALITY);
    EXPECT_EQ(small.lfHeight, -9 * header.logicalDpiY() / 72);
    EXPECT_EQ(small.lfWeight, FW_DONTCARE);
}

} // namespace
