/*
 * Tests the window built from a dialog template. With a navigation list, it enlarges the template,
 * puts the list at the left and keeps a page rectangle to its right above a bottom strip, and it
 * resizes any page a subclass plants there. TestWindow registers a 500 by 400 template under one
 * id, sets the navigation and minimum-size switches, and exposes protected members so tests can
 * set a page, texts and icon and read the layout.
 */
#include "UIWin7Window.h"

#include "XImage.h"

#include "Color.h"
#include "TestModule.h"

#include <gtest/gtest.h>

namespace {

constexpr UINT kWindowTemplate = 7001;

void RegisterTemplate()
{
    DialogTemplate window;
    window.size = QSize(500, 400);
    window.caption = QStringLiteral("Okno");
    RegisterDialogTemplate(TestModule(), kWindowTemplate, window);
}

class TestWindow : public CUIWin7Window
{
public:
    explicit TestWindow(bool noNavigation = false, bool noMinSize = false) : CUIWin7Window(kWindowTemplate, nullptr)
    {
        // Registered in the constructor so that the later Create(kWindowTemplate) finds the
        // template.
        RegisterTemplate();
        m_bNoNavigation = noNavigation;
        m_bNoMinSize = noMinSize;
    }
    using CUIWin7Window::m_bSizing;
    using CUIWin7Window::m_pIcon;
    using CUIWin7Window::m_pPage;
    using CUIWin7Window::m_rcPage;
    using CUIWin7Window::m_strDescription;
    using CUIWin7Window::m_strTitle;
    using CUIWin7Window::m_wndNavigation;
};

COLORREF At(const QImage& image, int x, int y)
{
    return ColorRefFromArgb(image.pixel(x, y));
}

// True when each of red, green and blue differs by at most tolerance.
bool Near(COLORREF a, COLORREF b, int tolerance)
{
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

} // namespace

TEST(UIWin7Window, LaysOutTheListThePageAreaAndThePage)
{
    TestWindow window;
    ASSERT_TRUE(window.Create(kWindowTemplate));
    // The 500 by 400 template grows to 670 by 490 when the navigation list is present.
    EXPECT_EQ(window.size(), QSize(670, 490));
    ASSERT_NE(window.m_wndNavigation.GetSafeHwnd(), nullptr);
    EXPECT_EQ(window.m_wndNavigation.geometry(), QRect(0, 0, 190, 490));
    // The page area starts 20 pixels right of the 190-pixel list and 60 from the top; its width
    // runs to the right edge, 670 - 210 = 460, and its height is 490 - 60 - 50 = 380, leaving the
    // bottom strip.
    EXPECT_EQ(window.m_rcPage.left, 210);
    EXPECT_EQ(window.m_rcPage.top, 60);
    EXPECT_EQ(window.m_rcPage.width, 460);
    EXPECT_EQ(window.m_rcPage.height, 380);

    CWnd page;
    page.Create(QString(), QString(), WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &window, 100);
    window.m_pPage = &page;
    window.MoveWindow(0, 0, 700, 500);
    EXPECT_EQ(page.geometry(), QRect(210, 60, 480, 390)) << "10 pixels short of the right edge, down to the strip";
    EXPECT_EQ(window.m_wndNavigation.geometry(), QRect(0, 0, 190, 500));
    // After the move to 700 by 500: 700 - 210 = 490 wide and 500 - 60 - 50 = 390 high.
    EXPECT_EQ(window.m_rcPage.width, 490);
    EXPECT_EQ(window.m_rcPage.height, 390);
    // The move leaves the window marked as sizing until WM_EXITSIZEMOVE arrives.
    EXPECT_TRUE(window.m_bSizing);
    window.SendMessage(WM_EXITSIZEMOVE);
    EXPECT_FALSE(window.m_bSizing);
}

TEST(UIWin7Window, HasAMinimumSizeUnlessTheSubclassSwitchesItOff)
{
    TestWindow window;
    window.Create(kWindowTemplate);
    EXPECT_EQ(window.minimumSize(), QSize(660, 480));
    TestWindow free(false, true);
    free.Create(kWindowTemplate);
    EXPECT_EQ(free.minimumSize(), QSize(0, 0));
}

TEST(UIWin7Window, WithoutNavigationKeepsItsTemplateSizeAndLeavesThePageAlone)
{
    TestWindow window(true);
    ASSERT_TRUE(window.Create(kWindowTemplate));
    EXPECT_EQ(window.size(), QSize(500, 400));
    EXPECT_EQ(window.m_wndNavigation.GetSafeHwnd(), nullptr);
    CWnd page;
    page.Create(QString(), QString(), WS_CHILD | WS_VISIBLE, CRect(1, 2, 11, 12), &window, 100);
    window.m_pPage = &page;
    window.MoveWindow(0, 0, 700, 500);
    // Without navigation the page keeps the rectangle it was created with, and the page area stays
    // empty.
    EXPECT_EQ(page.geometry(), QRect(1, 2, 10, 10));
    EXPECT_EQ(window.m_rcPage.width, 0);
}

TEST(UIWin7Window, PaintsHeaderStripAndLineAndCutsTheDescriptionBeforeTheIcon)
{
    TestWindow window;
    ASSERT_TRUE(window.Create(kWindowTemplate));
    window.m_strTitle = QStringLiteral("Ogólne");
    window.m_strDescription = QString(200, QLatin1Char('W'));
    QImage red(32, 32, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0));
    window.m_pIcon = new CxImage(red);
    window.ShowWindow(SW_SHOW);
    const QImage picture = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const int w = picture.width();
    const int h = picture.height();
    EXPECT_EQ(At(picture, 400, h - 25), 0xEEEEEEu) << "the bottom strip";
    EXPECT_EQ(At(picture, 400, h - 50), 0xDDDDDDu) << "the line over the strip";
    EXPECT_EQ(At(picture, 400, h - 51), 0xFFFFFFu);
    EXPECT_EQ(At(picture, w - 24, 30), RGB(255, 0, 0)) << "the icon";

    int titlePixels = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 210; x < 400; ++x)
            if (Near(At(picture, x, y), 0x7C5E2D, 40))
                ++titlePixels;
    EXPECT_GT(titlePixels, 20);

    int descriptionPixels = 0;
    int pastIcon = 0;
    // Any pixel in the description's rows that is neither white background nor red icon counts as
    // text; one at or right of w - 42 would mean the 200-character description ran into the icon.
    for (int y = 36; y < 52; ++y)
        for (int x = 210; x < w; ++x)
            if (At(picture, x, y) != 0xFFFFFFu && At(picture, x, y) != RGB(255, 0, 0)) {
                ++descriptionPixels;
                if (x >= w - 42)
                    ++pastIcon;
            }
    EXPECT_GT(descriptionPixels, 50);
    EXPECT_EQ(pastIcon, 0) << "the description ends 2 pixels before the icon's 40";
}

TEST(UIWin7Window, SwallowsEraseMessagesAndReleasesItsIconOnDestruction)
{
    TestWindow window;
    window.Create(kWindowTemplate);
    MSG erase;
    erase.message = WM_ERASEBKGND;
    // Erase-background messages are reported as handled; other messages pass on.
    EXPECT_TRUE(window.PreTranslateMessage(&erase));
    MSG other;
    other.message = WM_MOUSEMOVE;
    EXPECT_FALSE(window.PreTranslateMessage(&other));

    window.m_pIcon = new CxImage(QImage(4, 4, QImage::Format_ARGB32));
    // The window owns m_pIcon: destroying it releases the icon, clears the pointer and takes down
    // the navigation list.
    window.DestroyWindow();
    EXPECT_EQ(window.m_pIcon, nullptr);
    EXPECT_EQ(window.m_wndNavigation.GetSafeHwnd(), nullptr);
}
