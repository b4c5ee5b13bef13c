/*
 * Exercises an owner-drawn button base class through a Qt-backed port of the window API. Each
 * fixture test builds a FaceButton inside a ControlParent, drives it with Qt test input or raw
 * window messages, then checks flags, notifications counted by the parent, painted pixels and
 * bitmap slots. FaceButton paints its face in one flat colour so that pixel checks can tell the
 * face from border colours, and it re-exposes protected members so tests can read state directly.
 * LinkCatcher redirects URL schemes for the length of a test so that links the button opens are
 * recorded. Make must run before any input, because it creates the button window and shows the
 * parent.
 */
#include "ControlParent.h"
#include "UIButtonBase.h"

#include "Dialog.h"
#include "System.h"
#include "TestModule.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Control id given to Create; the parent's notification counts are looked up by it, and the focus
// test's second button takes the next id.
constexpr UINT kButtonId = 1201;
// Flat face colour: a pixel equal to it means nothing but the face was painted there.
constexpr COLORREF kFace = RGB(0x20, 0x40, 0xA0);

// A button that paints its face in one colour, as the host's buttons paint theirs, and opens its protected parts.
class FaceButton : public CUIButtonBase
{
public:
    using CUIButtonBase::CreateDarkerIcon;
    using CUIButtonBase::CreateGrayscaleIcon;
    using CUIButtonBase::DarkenColor;
    using CUIButtonBase::m_bCheckBox;
    using CUIButtonBase::m_bDefault;
    using CUIButtonBase::m_bHover;
    using CUIButtonBase::m_bMenuOpen;
    using CUIButtonBase::m_bPressed;
    using CUIButtonBase::m_csBitmaps;
    using CUIButtonBase::m_hMenuOwner;
    using CUIButtonBase::m_hPopupMenu;
    using CUIButtonBase::m_szLink;
    using CUIButtonBase::m_tip;

    // Fills the whole rectangle, so any pixel that differs from kFace after painting was drawn by
    // the base class, such as a border.
    DWORD OnDrawBackground(CDC* dc, CRect* rect) override
    {
        dc->FillSolidRect(rect, kFace);
        return 0;
    }
};

// Receives the links the button opens instead of the desktop.
class LinkCatcher : public QObject
{
    Q_OBJECT
public:
    // Routes each listed scheme to the open slot by name, so QDesktopServices::openUrl records the
    // link instead of launching a handler. file and ftp are registered too, so refused links would
    // still show up here if the button opened them.
    LinkCatcher()
    {
        for (const char* scheme : {"http", "https", "mailto", "file", "ftp"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    // Unregisters the same schemes so later tests get the default handlers again; this list must
    // match the constructor's.
    ~LinkCatcher() override
    {
        for (const char* scheme : {"http", "https", "mailto", "file", "ftp"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    // Every URL handed to open, in arrival order.
    QList<QUrl> opened;

public Q_SLOTS:
    // The name must match the "open" string passed to setUrlHandler.
    void open(const QUrl& url) { opened << url; }
};

// parent is declared before button, so button is destroyed first, while the window it lives in
// still exists.
class ButtonBase : public testing::Test
{
protected:
    // Creates the button at 20,20 with size 100x30, OR-ing the button type into the style.
    // activate picks Show, after which the tests expect an active window, or a plain ShowWindow
    // that leaves none.
    void Make(DWORD type, bool activate = true)
    {
        ASSERT_TRUE(button.Create(QStringLiteral("Przycisk"), WS_CHILD | WS_VISIBLE | WS_TABSTOP | type,
                                  CRect(20, 20, 120, 50), &parent, kButtonId));
        if (activate)
            parent.Show();
        else
            parent.ShowWindow(SW_SHOW);
    }
    // Clicks at 10,10, well inside the 100x30 client area.
    void Click() { QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10)); }

    ControlParent parent;
    FaceButton button;
};

} // namespace

TEST_F(ButtonBase, ADefaultPushButtonAsksForEnterUntilItsStyleBecomesAPlainPushButton)
{
    Make(BS_DEFPUSHBUTTON);
    // Create is expected to rewrite the type to owner-drawn while still remembering that the
    // button is the default.
    EXPECT_EQ(button.GetStyle() & BS_TYPEMASK, BS_OWNERDRAW);
    EXPECT_TRUE(button.GetDefault());
    // Masking both codes and comparing with one checks that exactly that one is reported and the
    // other is absent.
    EXPECT_EQ(button.SendMessage(WM_GETDLGCODE) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON), DLGC_DEFPUSHBUTTON);

    button.SendMessage(BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    EXPECT_FALSE(button.GetDefault());
    EXPECT_EQ(button.SendMessage(WM_GETDLGCODE) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON), DLGC_UNDEFPUSHBUTTON);
    EXPECT_EQ(button.GetStyle() & BS_TYPEMASK, BS_OWNERDRAW) << "the type stays owner-drawn";

    // Only the push-button styles change the default flag; a check-box style leaves it as it was.
    button.SendMessage(BM_SETSTYLE, BS_AUTOCHECKBOX, TRUE);
    EXPECT_FALSE(button.GetDefault()) << "other types leave the default flag";
}

// SubclassDlgItem replaces the Qt widget that has the given id and is expected to carry over its
// geometry, text and id, and to read the default and check-box kind from the widget it replaces.
TEST_F(ButtonBase, SubclassingTakesTheKindOfTheTemplatesButton)
{
    auto* defaultButton = new QPushButton(QStringLiteral("OK"), &parent);
    defaultButton->setDefault(true);
    CWnd::SetDlgCtrlID(defaultButton, 1);
    auto* check = new QCheckBox(QStringLiteral("Opcja"), &parent);
    check->setGeometry(10, 60, 100, 20);
    CWnd::SetDlgCtrlID(check, 2);

    FaceButton ok;
    FaceButton option;
    ASSERT_TRUE(ok.SubclassDlgItem(1, &parent));
    ASSERT_TRUE(option.SubclassDlgItem(2, &parent));
    EXPECT_TRUE(ok.m_bDefault);
    EXPECT_FALSE(ok.m_bCheckBox);
    EXPECT_TRUE(option.m_bCheckBox);
    EXPECT_EQ(option.geometry(), QRect(10, 60, 100, 20));
    EXPECT_EQ(option.GetWindowText(), QStringLiteral("Opcja"));
    EXPECT_EQ(parent.GetDlgItem(2), &option);
    EXPECT_EQ(option.GetStyle() & BS_TYPEMASK, BS_OWNERDRAW);
}

TEST_F(ButtonBase, ACheckBoxTogglesOnEveryClickAndPaintsPressedWhileChecked)
{
    Make(BS_AUTOCHECKBOX);
    // Unchecked shows a flat face even at the corner.
    EXPECT_EQ(PixelAt(Shown(button), 0, 0), kFace);
    Click();
    EXPECT_EQ(button.GetCheck(), 1);
    EXPECT_EQ(parent.Count(kButtonId, BN_CLICKED), 1) << "the parent hears of the click too";
    const QImage checked = Shown(button);
    // Checked draws sunken, with shadow at the top-left and highlight at the bottom-right pixel
    // 99,29 of the 100x30 button.
    EXPECT_EQ(PixelAt(checked, 0, 0), GetSysColor(COLOR_BTNSHADOW)) << "sunken";
    EXPECT_EQ(PixelAt(checked, 99, 29), GetSysColor(COLOR_BTNHIGHLIGHT));
    Click();
    EXPECT_EQ(button.GetCheck(), 0);
    EXPECT_EQ(PixelAt(Shown(button), 0, 0), kFace);

    // BST_INDETERMINATE (2) reads back as 1, while an out-of-range 7 reads back as 0.
    button.SendMessage(BM_SETCHECK, BST_INDETERMINATE);
    EXPECT_EQ(button.SendMessage(BM_GETCHECK), 1) << "2 checks too";
    button.SendMessage(BM_SETCHECK, 7);
    EXPECT_EQ(button.GetCheck(), 0);
}

TEST_F(ButtonBase, SetCheckChangesOnlyACheckBox)
{
    // On a push button, SetCheck, BM_SETCHECK and a click all leave the check at 0.
    Make(BS_PUSHBUTTON);
    button.SetCheck(1);
    button.SendMessage(BM_SETCHECK, BST_CHECKED);
    EXPECT_EQ(button.GetCheck(), 0);
    Click();
    EXPECT_EQ(button.GetCheck(), 0);
}

TEST_F(ButtonBase, LightsUpWhileThePointerIsOverIt)
{
    Make(BS_PUSHBUTTON);
    QTest::mouseMove(&button, QPoint(30, 10));
    EXPECT_TRUE(button.m_bHover);
    const QImage hovered = Shown(button);
    // Hover draws raised, the opposite of the pressed check box: highlight at the top-left, shadow
    // at the bottom-right, face in the middle.
    EXPECT_EQ(PixelAt(hovered, 0, 0), GetSysColor(COLOR_BTNHIGHLIGHT)) << "raised";
    EXPECT_EQ(PixelAt(hovered, 99, 29), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(PixelAt(hovered, 50, 15), kFace);

    button.SendMessage(WM_MOUSELEAVE);
    EXPECT_FALSE(button.m_bHover);
    EXPECT_EQ(PixelAt(Shown(button), 0, 0), kFace);

    // Hover tracking goes on without a border: the flag is set, but the corner still shows the
    // face.
    button.DrawBorder(FALSE);
    QTest::mouseMove(&button, QPoint(31, 10));
    EXPECT_TRUE(button.m_bHover);
    EXPECT_EQ(PixelAt(Shown(button), 0, 0), kFace) << "no border drawn";
}

TEST_F(ButtonBase, HoverStartsOnlyWithoutTheButtonHeldAndEndsWhenThePointerLeavesOrTheWindowDeactivates)
{
    Make(BS_PUSHBUTTON);
    // A move with the left mouse button held does not start hovering.
    button.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(30, 10));
    EXPECT_FALSE(button.m_bHover);

    button.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(30, 10));
    EXPECT_TRUE(button.m_bHover);
    button.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(31, 10));
    EXPECT_TRUE(button.m_bHover) << "an existing hover stays while the button is held";
    // x = 300 lies outside the 100-pixel-wide button, so the move counts as leaving.
    button.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(300, 10));
    EXPECT_FALSE(button.m_bHover) << "the pointer left the button";

    // Hover is re-entered before each of deactivation and cancel-mode, so each of them is shown to
    // clear it on its own.
    button.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(30, 10));
    button.SendMessage(WM_ACTIVATE, WA_INACTIVE);
    EXPECT_FALSE(button.m_bHover);
    button.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(30, 10));
    button.SendMessage(WM_CANCELMODE);
    EXPECT_FALSE(button.m_bHover);
}

TEST_F(ButtonBase, WithoutAnActiveWindowOnlyAnAlwaysTrackingButtonLightsUp)
{
    Make(BS_PUSHBUTTON, false);
    // The check below only means something if no window is active.
    ASSERT_EQ(GetActiveWindow(), nullptr);
    button.SetAlwaysTrack(FALSE);
    button.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(30, 10));
    EXPECT_FALSE(button.m_bHover);
    button.SetAlwaysTrack(TRUE);
    button.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(30, 10));
    EXPECT_TRUE(button.m_bHover);
}

TEST_F(ButtonBase, ADoubleClickCountsAsTwoClicks)
{
    // Qt delivers press, release, double click, release; the button is expected to treat the
    // double click as a second press, giving two BN_CLICKED, no BN_DOUBLECLICKED, and a check box
    // toggled back to 0.
    Make(BS_AUTOCHECKBOX);
    // The events of a double click: press, release, double click, release.
    QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseDClick(&button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(parent.Count(kButtonId, BN_CLICKED), 2);
    EXPECT_EQ(parent.Count(kButtonId, BN_DOUBLECLICKED), 0);
    EXPECT_EQ(button.GetCheck(), 0) << "toggled twice";
}

TEST_F(ButtonBase, AClickOpensTheLinkOnlyOnAPlainButtonAndOnlyForWebAndMailAddresses)
{
    LinkCatcher links;
    Make(BS_PUSHBUTTON);
    button.SetURL(QStringLiteral("https://example.invalid/strona"));
    Click();
    ASSERT_EQ(links.opened.size(), 1);
    EXPECT_EQ(links.opened.front(), QUrl(QStringLiteral("https://example.invalid/strona")));

    // None of these four may open; the count of 2 after the mailto click shows all four were
    // refused.
    for (const char* refused : {"file:///etc/passwd", "ftp://example.invalid/", "calc.exe", "/bin/sh -c true"}) {
        button.SetURL(QString::fromLatin1(refused));
        Click();
    }
    button.SetURL(QStringLiteral("mailto:kto@example.invalid"));
    Click();
    ASSERT_EQ(links.opened.size(), 2);
    EXPECT_EQ(links.opened.back().scheme(), QStringLiteral("mailto"));

    // A popup menu takes precedence over the link, so the count stays at 2.
    button.m_hPopupMenu = CreatePopupMenu();
    button.SetURL(QStringLiteral("https://example.invalid/"));
    Click();
    EXPECT_EQ(links.opened.size(), 2) << "a button with a popup menu opens no link";
}

TEST_F(ButtonBase, ACheckBoxNeverOpensItsLink)
{
    LinkCatcher links;
    Make(BS_AUTOCHECKBOX);
    button.SetURL(QStringLiteral("https://example.invalid/"));
    Click();
    EXPECT_TRUE(links.opened.isEmpty());
}

TEST_F(ButtonBase, KeepsAtMost259CharactersOfALinkAndNullClearsIt)
{
    Make(BS_PUSHBUTTON);
    // 300 characters are expected to be cut to 259; a null string then empties the link.
    button.SetURL(QString(300, QLatin1Char('a')));
    EXPECT_EQ(button.m_szLink.size(), 259);
    button.SetURL(QString());
    EXPECT_TRUE(button.m_szLink.isEmpty());
}

TEST_F(ButtonBase, APopupMenuOpensBelowTheButtonPaintedPressedAndItsCommandIsPostedToTheOwner)
{
    Make(BS_PUSHBUTTON);
    ControlParent owner;
    // Private message id; the owner's handler records its wParam as the menu and its lParam as the
    // value.
    const UINT notice = WM_USER + 40;
    HMENU seen = nullptr;
    LPARAM seenValue = 0;
    owner.OnMessage(notice, [&](WPARAM wParam, LPARAM lParam) {
        seen = reinterpret_cast<HMENU>(wParam);
        seenValue = lParam;
        return LRESULT(0);
    });
    HMENU menu = CreateMenu();
    HMENU sub = CreatePopupMenu();
    AppendMenu(sub, MF_STRING, 701, QStringLiteral("Pierwsza"));
    AppendMenu(sub, MF_STRING, 702, QStringLiteral("Druga"));
    // The button's menu is a bar holding one popup; the notice is expected to name that popup, not
    // the bar.
    AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), QStringLiteral("Menu"));
    button.m_hPopupMenu = menu;
    button.m_hMenuOwner = &owner;
    // 77 is expected to come back unchanged as the notice's lParam.
    button.SetMenuCallback(&owner, notice, 77);

    QPoint shownAt;
    bool pressedMeanwhile = false;
    // Click stays blocked while the menu is open, so this zero-delay timer runs inside the menu's
    // loop once the popup is up. If no popup is active, the checks that follow fail on their own.
    QTimer::singleShot(0, [&] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (popup == nullptr)
            return;
        shownAt = popup->pos();
        Shown(button);
        pressedMeanwhile = button.m_bMenuOpen && button.m_bPressed;
        // Picks the second item (id 702) and confirms it with Return, which closes the menu and
        // lets Click return.
        popup->setActiveAction(popup->actions().at(1));
        QTest::keyClick(popup, Qt::Key_Return);
    });
    Click();
    EXPECT_EQ(seen, sub) << "the notice names the sub-menu before it opens";
    EXPECT_EQ(seenValue, 77);
    EXPECT_TRUE(pressedMeanwhile);
    // The popup opens at the button's bottom-left corner, in global coordinates.
    EXPECT_EQ(shownAt, button.mapToGlobal(QPoint(0, button.height())));
    EXPECT_FALSE(button.m_bMenuOpen);
    // Right after Click no command has arrived, because it is posted; processEvents delivers it.
    EXPECT_TRUE(owner.commands.empty()) << "the command is posted";
    QCoreApplication::processEvents();
    ASSERT_EQ(owner.commands.size(), 1u);
    EXPECT_EQ(owner.commands.front().first, 702u);
}

TEST_F(ButtonBase, AGreySecondBitmapSharesTheTransparentColourAndKeepsTransparentPixels)
{
    Make(BS_PUSHBUTTON);
    // A 4x2 image whose key-coloured pixels sit at 0,0, 3,0 and 1,1; the rest are ordinary
    // colours, including pure black and white.
    QImage picture(4, 2, QImage::Format_ARGB32);
    const QRgb key = qRgb(255, 0, 255);
    picture.setPixel(0, 0, key);
    picture.setPixel(1, 0, qRgb(200, 100, 50));
    picture.setPixel(2, 0, qRgb(0, 0, 0));
    picture.setPixel(3, 0, key);
    picture.setPixel(0, 1, qRgb(10, 20, 30));
    picture.setPixel(1, 1, key);
    picture.setPixel(2, 1, qRgb(255, 255, 255));
    picture.setPixel(3, 1, qRgb(90, 90, 90));
    auto* bitmap = new CBitmap;
    bitmap->CreateFromImage(picture);
    // 0 means success; kGrayBitmap asks for a grey copy in the second slot.
    ASSERT_EQ(button.SetBitmaps(bitmap, RGB(255, 0, 255), CUIButtonBase::kGrayBitmap), 0u);

    const auto& first = button.m_csBitmaps[0];
    const auto& grey = button.m_csBitmaps[1];
    ASSERT_NE(grey.hBitmap, nullptr);
    EXPECT_EQ(grey.crTransparent, RGB(255, 0, 255));
    EXPECT_EQ(grey.dwWidth, 4u);
    EXPECT_EQ(grey.dwHeight, 2u);
    const QImage greyPixels = grey.hBitmap->Image().convertToFormat(QImage::Format_ARGB32);
    // Luma of (200,100,50): 50*0.114 + 100*0.587 + 200*0.299 = 124.2, truncated to 124.
    const int expected = static_cast<int>(50 * 0.114 + 100 * 0.587 + 200 * 0.299);
    EXPECT_EQ(greyPixels.pixel(1, 0), qRgb(expected, expected, expected));
    EXPECT_EQ(greyPixels.pixel(2, 0), qRgb(0, 0, 0));
    EXPECT_EQ(greyPixels.pixel(2, 1), qRgb(255, 255, 255));
    // The copy kept the transparent colour, so its own mask finds those pixels (and blackens them).
    const QImage greyMask = grey.hMask->Image().convertToFormat(QImage::Format_ARGB32);
    // Mask pixels are white where the key colour was found and black elsewhere.
    EXPECT_EQ(greyMask.pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(greyMask.pixel(3, 0), 0xFFFFFFFFu);
    EXPECT_EQ(greyMask.pixel(1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(greyMask.pixel(1, 0), 0xFF000000u);
    EXPECT_EQ(greyPixels.pixel(0, 0), 0xFF000000u);

    const QImage mask = first.hMask->Image().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(mask.pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(mask.pixel(1, 0), 0xFF000000u);
    EXPECT_EQ(mask.pixel(1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(first.hBitmap->Image().convertToFormat(QImage::Format_ARGB32).pixel(0, 0), 0xFF000000u)
        << "making the mask blackens the transparent pixels of the source";
}

TEST_F(ButtonBase, ADarkerSecondBitmapAndAFailedSetLeaveTheExpectedSlots)
{
    Make(BS_PUSHBUTTON);
    QImage picture(2, 1, QImage::Format_ARGB32);
    picture.setPixel(0, 0, qRgb(200, 100, 40));
    picture.setPixel(1, 0, qRgb(0, 255, 0));
    auto* bitmap = new CBitmap;
    bitmap->CreateFromImage(picture);
    ASSERT_EQ(button.SetBitmaps(bitmap, RGB(0, 255, 0), CUIButtonBase::kDarkerBitmap), 0u);
    const QImage darker = button.m_csBitmaps[1].hBitmap->Image().convertToFormat(QImage::Format_ARGB32);
    // Each channel is scaled by 0.75, as DarkenColor does with factor 0.25: 200,100,40 becomes
    // 150,75,30.
    EXPECT_EQ(darker.pixel(0, 0), qRgb(150, 75, 30));
    const QImage darkerMask = button.m_csBitmaps[1].hMask->Image().convertToFormat(QImage::Format_ARGB32);
    // The key-coloured pixel was not darkened, so the copy's mask still finds it.
    EXPECT_EQ(darkerMask.pixel(1, 0), 0xFFFFFFFFu) << "the transparent pixel was copied unchanged";
    EXPECT_EQ(darkerMask.pixel(0, 0), 0xFF000000u);

    // An empty bitmap makes SetBitmaps return 1 and clears both slots; a null handle returns 0.
    EXPECT_EQ(button.SetBitmaps(new CBitmap, 0), 1u) << "an empty bitmap has no size";
    EXPECT_EQ(button.m_csBitmaps[0].hBitmap, nullptr);
    EXPECT_EQ(button.m_csBitmaps[1].hBitmap, nullptr);
    EXPECT_EQ(button.SetBitmaps(static_cast<HBITMAP>(nullptr), 0), 0u);
}

TEST(ButtonColours, DarkenOnlyByAFactorAboveZeroUpToOne)
{
    struct Case
    {
        COLORREF color;
        double factor;
        COLORREF expected;
    };
    // Each channel is scaled by (1 - factor) and truncated, e.g. at 0.5: 201 gives 100, 3 gives 1,
    // 255 gives 127. Factor 1 gives black; 0, negative factors and factors above 1 give the colour
    // back unchanged. In the last case the high byte is dropped and only red 255 is halved.
    const Case cases[] = {
        {RGB(200, 100, 40), 0.25, RGB(150, 75, 30)},
        {RGB(201, 3, 255), 0.5, RGB(100, 1, 127)},
        {RGB(200, 100, 40), 1.0, RGB(0, 0, 0)},
        {RGB(200, 100, 40), 0.0, RGB(200, 100, 40)},
        {RGB(200, 100, 40), -0.5, RGB(200, 100, 40)},
        {RGB(200, 100, 40), 1.5, RGB(200, 100, 40)},
        {0xFF0000FF, 0.5, RGB(127, 0, 0)},
    };
    for (const Case& test : cases)
        EXPECT_EQ(FaceButton::DarkenColor(test.color, test.factor), test.expected)
            << std::hex << test.color << " by " << test.factor;
}

TEST_F(ButtonBase, DarkerAndGreyIconsKeepBlackAndTheMask)
{
    Make(BS_PUSHBUTTON);
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    // An opaque 8x8 square at 4..11: the left half is (200,100,40), the right half black, and
    // everything around it transparent.
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x)
            picture.setPixel(x, y, x < 8 ? qRgb(200, 100, 40) : qRgb(0, 0, 0));
    HICON icon = CreateIconFromImage(picture);
    HICON darker = button.CreateDarkerIcon(icon);
    HICON grey = button.CreateGrayscaleIcon(icon);
    ASSERT_NE(darker, nullptr);
    ASSERT_NE(grey, nullptr);
    const QImage dark = darker->pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(dark.pixel(5, 5), qRgb(150, 75, 30));
    EXPECT_EQ(dark.pixel(9, 5), qRgb(0, 0, 0));
    EXPECT_EQ(qAlpha(dark.pixel(1, 1)), 0) << "transparent where the mask says so";
    const QImage greyPixels = grey->pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    // Luma of (200,100,40): 4.56 + 58.7 + 59.8 = 123.06, truncated to 123.
    const int expected = static_cast<int>(40 * 0.114 + 100 * 0.587 + 200 * 0.299);
    EXPECT_EQ(greyPixels.pixel(5, 5), qRgb(expected, expected, expected));
    // A null icon gives a null result.
    EXPECT_EQ(button.CreateDarkerIcon(nullptr), nullptr);
    DestroyIcon(icon);
    DestroyIcon(darker);
    DestroyIcon(grey);
}

TEST_F(ButtonBase, ATransparentButtonPaintsOverACopyOfItsParentsBackground)
{
    Make(BS_PUSHBUTTON);
    button.DrawTransparent(TRUE);
    const QImage shown = Shown(button);
    // The centre pixel is expected to show this colour rather than kFace.
    EXPECT_EQ(PixelAt(shown, 50, 15), RGB(0xC0, 0x40, 0x40));

    QImage other(320, 240, QImage::Format_ARGB32_Premultiplied);
    other.fill(QColor(0x10, 0x90, 0x30));
    CDC dc;
    dc.CreateImageDC(&other);
    // A DC over a 320x240 image is accepted with 0, and the button then shows that image's colour;
    // a null DC returns 5.
    EXPECT_EQ(button.SetBk(&dc), 0u);
    EXPECT_EQ(PixelAt(Shown(button), 50, 15), RGB(0x10, 0x90, 0x30));
    EXPECT_EQ(button.SetBk(nullptr), 5u);
}

TEST_F(ButtonBase, SetBkRefusesAnOpaqueButton)
{
    Make(BS_PUSHBUTTON);
    QImage other(10, 10, QImage::Format_ARGB32_Premultiplied);
    CDC dc;
    dc.CreateImageDC(&other);
    // An opaque button refuses a background DC with the same 5.
    EXPECT_EQ(button.SetBk(&dc), 5u);
}

TEST_F(ButtonBase, ToolTipIsCreatedDeactivatedAndCarriesOneTool)
{
    Make(BS_PUSHBUTTON);
    button.SetTooltipText(QString());
    EXPECT_FALSE(button.m_tip.IsCreated()) << "a null text does nothing";
    // Passing FALSE creates the tip deactivated; it holds one tool and is 400 wide at most.
    button.SetTooltipText(QStringLiteral("Wyślij wiadomość"), FALSE);
    ASSERT_TRUE(button.m_tip.IsCreated());
    EXPECT_EQ(button.m_tip.GetToolCount(), 1);
    EXPECT_EQ(button.m_tip.GetMaxTipWidth(), 400);
    EXPECT_FALSE(button.m_tip.IsActive());
    // Setting the text again replaces the text of tool 1 instead of adding a second tool, and the
    // default argument activates the tip.
    button.SetTooltipText(QStringLiteral("Inny opis"));
    EXPECT_EQ(button.m_tip.GetToolCount(), 1);
    EXPECT_EQ(button.m_tip.GetText(&button, 1), QStringLiteral("Inny opis"));
    EXPECT_TRUE(button.m_tip.IsActive());
    button.ActivateTooltip(FALSE);
    EXPECT_FALSE(button.m_tip.IsActive());

    // 4711 is registered as a string resource of the test module so that the numeric overload has
    // text to load.
    RegisterString(TestModule(), 4711, QStringLiteral("Z zasobów"));
    button.SetTooltipText(4711);
    EXPECT_EQ(button.m_tip.GetText(&button, 1), QStringLiteral("Z zasobów"));
}

TEST_F(ButtonBase, ShowsItsOwnCursorOverItself)
{
    Make(BS_PUSHBUTTON);
    EXPECT_EQ(button.SetBtnCursor(IDC_HAND), 0u);
    // A client-area WM_SETCURSOR over the button applies the cursor chosen with SetBtnCursor.
    button.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(static_cast<HWND>(&button)),
                       MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
    // An unknown id returns 1; 0 returns 0.
    EXPECT_EQ(button.SetBtnCursor(4242), 1u) << "no such cursor";
    EXPECT_EQ(button.SetBtnCursor(0), 0u);
}

TEST_F(ButtonBase, DisablingMovesTheFocusToTheNextTabStop)
{
    Make(BS_PUSHBUTTON);
    FaceButton next;
    ASSERT_TRUE(next.Create(QStringLiteral("Dalej"), WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(20, 60, 120, 90),
                            &parent, kButtonId + 1));
    button.SetFocus();
    button.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(30, 10));
    // Disabling the focused, hovered button is expected to move focus to the next tab stop and to
    // clear the hover.
    button.EnableWindow(FALSE);
    EXPECT_TRUE(next.hasFocus());
    EXPECT_FALSE(button.m_bHover);
}

TEST_F(ButtonBase, SizeToContentTakesTheFirstBitmapsSize)
{
    Make(BS_PUSHBUTTON);
    auto* bitmap = new CBitmap;
    bitmap->CreateBitmap(40, 24, 1, 32, nullptr);
    ASSERT_EQ(button.SetBitmaps(bitmap, RGB(255, 0, 255)), 0u);
    // The button is resized to the bitmap's 40x24 and keeps its 20,20 position.
    button.SizeToContent();
    EXPECT_EQ(button.geometry(), QRect(20, 20, 40, 24));
}

#include "ButtonBaseTest.moc"
