/*
 * Checks how CUIHtmlDrawer sizes, draws and animates images from program resources, an image list
 * and a handle registry, reads string resources, and tracks and activates hyperlinks. HtmlImages
 * writes PNG files into a temporary folder in SetUp and registers them and two strings with the
 * program module; TearDown unregisters them, so each test starts from the same resources. Sizes
 * come from MeasureMarkup, and Draw then paints into a rectangle of exactly that size on a white
 * image. HtmlLinks installs CFakeMetrics sharing a log, so a test can ask whether the latest
 * measuring of a word was underlined.
 */
#include "FakeMetrics.h"

#include "UIHtmlDrawer.h"
#include "Resources.h"
#include "Wnd.h"
#include "sys/Module.h"
#include "ImagePixels.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr QRgb kRedPixel = 0xFFFF0000;
constexpr QRgb kGreenPixel = 0xFF00FF00;
constexpr QRgb kBluePixel = 0xFF0000FF;
constexpr QRgb kYellowPixel = 0xFFFFFF00;
constexpr QRgb kMagentaPixel = 0xFFFF00FF;
constexpr QRgb kWhitePixel = 0xFFFFFFFF;

// The program's resources for these tests: bitmaps 7 (40 x 20, a red square on magenta) and 8 (a strip of four
// 16 x 16 frames: red, green, blue, yellow), icon 9 (16 x 16 green) and strings 5 and 6.
class HtmlImages : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // The subfolders are made first because saving into a folder that does not exist fails.
        QDir(folder.path()).mkpath(QStringLiteral("bitmap"));
        QDir(folder.path()).mkpath(QStringLiteral("icon"));
        QImage square = Filled(40, 20, kMagentaPixel);
        QPainter(&square).fillRect(QRect(10, 5, 10, 10), QColor(kRedPixel));
        ASSERT_TRUE(square.save(folder.filePath(QStringLiteral("bitmap/7")), "PNG"));
        QImage strip = Filled(64, 16, kRedPixel);
        QPainter painter(&strip);
        painter.fillRect(QRect(16, 0, 16, 16), QColor(kGreenPixel));
        painter.fillRect(QRect(32, 0, 16, 16), QColor(kBluePixel));
        painter.fillRect(QRect(48, 0, 16, 16), QColor(kYellowPixel));
        painter.end();
        ASSERT_TRUE(strip.save(folder.filePath(QStringLiteral("bitmap/8")), "PNG"));
        ASSERT_TRUE(
            Filled(16, 16, kGreenPixel, QImage::Format_ARGB32).save(folder.filePath(QStringLiteral("icon/9")), "PNG"));
        RegisterResource(GetProgramModule(), RT_BITMAP, 7, folder.filePath(QStringLiteral("bitmap/7")));
        RegisterResource(GetProgramModule(), RT_BITMAP, 8, folder.filePath(QStringLiteral("bitmap/8")));
        RegisterResource(GetProgramModule(), RT_ICON, 9, folder.filePath(QStringLiteral("icon/9")));
        RegisterString(GetProgramModule(), 5, QStringLiteral("first\nsecond"));
        RegisterString(GetProgramModule(), 6, QStringLiteral("abc"));
    }

    // Clearing the module's resources after each test lets the next fixture instance register ids
    // 7, 8, 9, 5 and 6 afresh.
    void TearDown() override { UnregisterModuleResources(GetProgramModule()); }

    // Measures the text, then draws it into a rectangle of the measured size. The image, 80 × 60
    // by default, is larger than most layouts here, so pixels outside the measured box stay white.
    QImage Draw(const QString& text, const QSize& imageSize = QSize(80, 60))
    {
        const QSize size = drawer.MeasureMarkup(text);
        QImage image(imageSize, QImage::Format_ARGB32);
        image.fill(kWhitePixel);
        QPainter painter(&image);
        drawer.DrawMarkup(painter, QRect(QPoint(0, 0), size));
        return image;
    }

    QTemporaryDir folder;
    CUIHtmlDrawer drawer;
};

// Union of all pixels exactly equal to color. With no match it is an empty QRect, which differs
// from every expected box.
QRect BoundsOf(const QImage& image, QRgb color)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == color)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

} // namespace

TEST_F(HtmlImages, ImagesTakeTheirSizeInPixelsOrPercent)
{
    struct Case
    {
        const char* text;
        QSize size;
    };
    // Each size is the content plus one pixel each way: bitmap 40 × 20 → 41 × 21. A percentage or
    // pixel width scales the width only (50% → 20, giving 21 × 21), style=s adds 4 both ways, and
    // an unknown id measures 1 × 1. The 16 × 16 icon measures 32 × 32, and 50% of that is 16. The
    // strip shows one 16 × 16 frame, and 200% doubles its width.
    const Case cases[] = {
        {"<bmp idres=7>", {41, 21}},
        {"<bmp idres=7 width=50%>", {21, 21}},
        {"<bmp idres=7 width=32>", {33, 21}},
        {"<bmp idres=7 style=s>", {45, 25}},
        {"<bmp idres=70>", {1, 1}},
        {"<icon idres=9>", {33, 33}},
        {"<icon idres=9 width=50% height=16>", {17, 17}},
        {"<ilst idres=8 cx=16>", {17, 17}},
        {"<ilst idres=8 cx=16 width=200%>", {33, 17}},
        {"<ilst idres=8>", {17, 17}},
    };
    for (const Case& entry : cases)
        EXPECT_EQ(drawer.MeasureMarkup(QLatin1String(entry.text)), entry.size) << entry.text;
}

TEST_F(HtmlImages, XImageIsScaledIntoItsMaximumBox)
{
    // The wide 440 × 220 is scaled by 1/2 to fit 220 × 220 keeping its ratio: 220 × 110, measured
    // 221 × 111 and drawn exactly there. The tall 100 × 400 in 200 × 200 also takes 1/2, giving 50
    // × 200. Without maxw or maxh the natural size is kept.
    const QImage wide = Filled(440, 220, kBluePixel);
    const QImage tall = Filled(100, 400, kBluePixel);
    // The registry hands back a number for the image's address, and the markup refers to the image
    // by that number.
    const auto handle = [this](const QImage& image) { return QString::number(drawer.GetImageRegistry().Add(&image)); };
    const QString wideText = QStringLiteral("<ximage handle=%1 maxh=220 maxw=220>").arg(handle(wide));
    EXPECT_EQ(drawer.MeasureMarkup(wideText), QSize(221, 111));
    EXPECT_EQ(BoundsOf(Draw(wideText, QSize(300, 200)), kBluePixel), QRect(0, 0, 220, 110));
    EXPECT_EQ(drawer.MeasureMarkup(QStringLiteral("<ximage handle=%1 maxh=200 maxw=200>").arg(handle(tall))),
              QSize(51, 201));
    EXPECT_EQ(drawer.MeasureMarkup(QStringLiteral("<ximage handle=%1>").arg(handle(tall))), QSize(101, 401));
}

TEST_F(HtmlImages, MaskColourLeavesTheBackground)
{
    // mask=#ff00ff makes bitmap 7's magenta background transparent, leaving only its red square at
    // (10, 5) on white.
    QImage image = Draw(QStringLiteral("<bmp idres=7 mask=#ff00ff>"));
    EXPECT_EQ(BoundsOf(image, kRedPixel), QRect(10, 5, 10, 10));
    EXPECT_EQ(image.pixel(2, 2), kWhitePixel);
    image = Draw(QStringLiteral("<bmp idres=7>"));
    EXPECT_EQ(image.pixel(2, 2), kMagentaPixel) << "without \"mask\" the mask colour is drawn";
}

TEST_F(HtmlImages, AnimatedStripMovesOneFrameEverySpeedTicks)
{
    // With speed=5, StepAnimation returns 1 only on every fifth call, when the strip moves on to
    // its next 16-pixel frame of four.
    const QString text = QStringLiteral("<ilst idres=8 cx=16 speed=5>");
    EXPECT_EQ(Draw(text).pixel(8, 8), kRedPixel);
    ASSERT_EQ(drawer.GetAnimations().size(), 1u);
    EXPECT_EQ(drawer.GetAnimations()[0].frames, 4);
    for (int tick = 1; tick < 5; ++tick)
        EXPECT_EQ(drawer.StepAnimation(), 0) << tick;
    EXPECT_EQ(drawer.StepAnimation(), 1);
    QImage image(80, 60, QImage::Format_ARGB32);
    image.fill(kWhitePixel);
    {
        QPainter painter(&image);
        // Drawing again at the measured 17 × 17 shows frame 1, the green one.
        drawer.DrawMarkup(painter, QRect(0, 0, 17, 17));
    }
    EXPECT_EQ(image.pixel(8, 8), kGreenPixel);
    // Frame 1 plus 15 more steps is three more frames: 1 + 3 = 4, which wraps to 0.
    for (int tick = 0; tick < 15; ++tick)
        drawer.StepAnimation();
    EXPECT_EQ(drawer.GetAnimations()[0].frame, 0) << "back to the first frame after the last";

    // index=4 names a fifth frame of a four-frame strip.
    const QImage beyond = Draw(QStringLiteral("<ilst idres=8 cx=16 index=4>"));
    EXPECT_EQ(beyond.pixel(8, 8), kWhitePixel) << "a frame past the last draws nothing";
}

TEST_F(HtmlImages, ImageListImagesAreIconsWithTheMaskTransparent)
{
    QImage list = Filled(32, 16, kMagentaPixel);
    QPainter(&list).fillRect(QRect(20, 4, 8, 8), QColor(kBluePixel));
    // Two 16 × 16 images with magenta as mask. The blue square at (20, 4) of the list is at (4, 4)
    // of image 1, and magenta pixels leave the canvas white. Index 2 is past the count and
    // measures 1 × 1.
    drawer.SetImageList(list, 16, 16, 2, RGB(255, 0, 255));
    const QImage image = Draw(QStringLiteral("<ilst index=1>"));
    EXPECT_EQ(BoundsOf(image, kBluePixel), QRect(4, 4, 8, 8));
    EXPECT_EQ(image.pixel(1, 1), kWhitePixel);
    EXPECT_EQ(drawer.MeasureMarkup(QStringLiteral("<ilst index=2>")), QSize(1, 1));
}

TEST_F(HtmlImages, StringResourcesAreLinesOfTheProgramsStrings)
{
    // Lines are split at the newline and counted from 0. A line past the last, id 0 and an
    // unregistered id all give an empty string.
    EXPECT_EQ(CUIHtmlDrawer::GetResourceStringLine(5, 0), QStringLiteral("first"));
    EXPECT_EQ(CUIHtmlDrawer::GetResourceStringLine(5, 1), QStringLiteral("second"));
    EXPECT_EQ(CUIHtmlDrawer::GetResourceStringLine(5, 2), QString());
    EXPECT_EQ(CUIHtmlDrawer::GetResourceStringLine(0, 0), QString());
    EXPECT_EQ(CUIHtmlDrawer::GetResourceStringLine(99, 0), QString());
    drawer.SetMetrics(std::make_unique<CFakeMetrics>());
    // The fake metrics with the 13-pixel body font make a character 6 wide: "abc" is 18 + 1 = 19
    // by 13 + 1 = 14. Without idres the tag measures as nothing.
    EXPECT_EQ(drawer.MeasureMarkup(QStringLiteral("<string idres=6>")), QSize(19, 14));
    EXPECT_EQ(drawer.MeasureMarkup(QStringLiteral("<string>")), QSize(1, 1));
}

namespace {

class HtmlLinks : public testing::Test
{
protected:
    // The metrics write into this fixture's log, so each measured word can be looked up with the
    // font it was measured in.
    HtmlLinks() { drawer.SetMetrics(std::make_unique<CFakeMetrics>(log)); }

    void Draw(const QString& text)
    {
        const QSize size = drawer.MeasureMarkup(text);
        DrawAgain(size);
    }

    // Draws again at the given size without measuring, so the fonts logged show the underlining a
    // hot link set by TrackHotLink gets.
    void DrawAgain(const QSize& size)
    {
        QImage image(size, QImage::Format_ARGB32);
        QPainter painter(&image);
        drawer.DrawMarkup(painter, QRect(QPoint(0, 0), size));
    }

    // Searching from the newest entry gives the most recent drawing's flag; a word never measured
    // fails the test and returns false.
    bool LastUnderline(const QString& text) const
    {
        for (auto it = log->rbegin(); it != log->rend(); ++it) {
            if (it->first == text)
                return it->second.underline;
        }
        ADD_FAILURE() << "never measured: " << text.toStdString();
        return false;
    }

    std::shared_ptr<CFakeMetrics::Log> log = std::make_shared<CFakeMetrics::Log>();
    CUIHtmlDrawer drawer;
};

} // namespace

TEST_F(HtmlLinks, LinkSplitOverTwoLinesIsOneHotLink)
{
    std::vector<int> repaints;
    CWnd owner;
    // Records the hot link number each repaint request carries in wParam.
    owner.OnMessage(WM_TIP_REPAINT, [&repaints](WPARAM wParam, LPARAM) {
        repaints.push_back(static_cast<int>(static_cast<intptr_t>(wParam)));
        return 1;
    });
    drawer.SetCallbackRepaint(&owner);
    // Max width 40 holds six 6-pixel characters, so "click here" (60) wraps after "click". That
    // makes two areas of link 0, (0, 0) to (30, 13) and a second from y 13.
    drawer.SetMaxWidth(40);
    const QString text = QStringLiteral("<a href=http://example.com/>click here</a>");
    Draw(text);
    ASSERT_EQ(drawer.GetLinks().size(), 2u);
    const HTML_LINK first = drawer.GetLinks()[0];
    const HTML_LINK second = drawer.GetLinks()[1];
    EXPECT_EQ(first.number, 0);
    EXPECT_EQ(second.number, 0);
    EXPECT_EQ(second.kind, HTML_STYLE::LinkTarget);
    EXPECT_EQ(second.text, QStringLiteral("http://example.com/"));
    EXPECT_EQ(QRect(first.left, first.top, first.right - first.left, first.bottom - first.top), QRect(0, 0, 30, 13));
    EXPECT_EQ(second.top, 13);
    EXPECT_FALSE(LastUnderline(QStringLiteral("here")));

    // Entering link 0 returns 1 and sends one repaint with 0. Moving onto its other area returns 1
    // but sends no further repaint.
    EXPECT_EQ(drawer.TrackHotLink(QPoint(second.right, second.bottom)), 1) << "edges belong to the area";
    EXPECT_EQ(drawer.GetHotLink(), 0);
    EXPECT_EQ(repaints, std::vector<int>{0});
    EXPECT_EQ(drawer.TrackHotLink(QPoint(first.left + 1, first.top + 1)), 1);
    EXPECT_EQ(repaints.size(), 1u) << "the same hyperlink asks for no repaint";
    // 41 × 27 is two 13-pixel lines plus one. With link 0 hot, both its words are now measured
    // underlined, where "here" was not before.
    DrawAgain(QSize(41, 27));
    EXPECT_TRUE(LastUnderline(QStringLiteral("click")));
    EXPECT_TRUE(LastUnderline(QStringLiteral("here")));
    EXPECT_EQ(drawer.GetLinks().size(), 2u) << "areas are those of the last drawing";

    // (39, 26) lies right of "here" (24 wide) on the second line and outside every area. Tracking
    // returns 0, clears the hot link and sends kNoHotLink.
    EXPECT_EQ(drawer.TrackHotLink(QPoint(39, 26)), 0);
    EXPECT_EQ(drawer.GetHotLink(), CUIHtmlDrawer::kNoHotLink);
    EXPECT_EQ(repaints, (std::vector<int>{0, CUIHtmlDrawer::kNoHotLink}));
}

TEST_F(HtmlLinks, MessageLinksCallTheOwnerAndEmptyLinksDoNothing)
{
    constexpr UINT kLinkMessage = WM_USER + 55;
    std::vector<std::pair<QString, LPARAM>> calls;
    CWnd owner;
    // wParam points at the link's UTF-16 text; lParam is the value given to SetCallbackHyperlink.
    owner.OnMessage(kLinkMessage, [&calls](WPARAM wParam, LPARAM lParam) {
        calls.emplace_back(QString::fromUtf16(reinterpret_cast<const char16_t*>(wParam)), lParam);
        return 0;
    });
    drawer.SetCallbackHyperlink(&owner, kLinkMessage, 42);
    // "x" at (0, 0) is the msg link. "<a>y</a>" has neither msg nor href and is the second area.
    Draw(QStringLiteral("<a msg=hello>x</a> <a>y</a>"));
    ASSERT_EQ(drawer.GetLinks().size(), 2u);
    drawer.ActivateLink(QPoint(2, 2));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, QStringLiteral("hello"));
    EXPECT_EQ(calls[0].second, 42);

    const HTML_LINK empty = drawer.GetLinks()[1];
    // The empty link still becomes hot with number 1, though tracking returns 0. Activating it, or
    // a point outside every area, sends nothing.
    EXPECT_EQ(drawer.TrackHotLink(QPoint(empty.left + 1, empty.top + 1)), 0) << "no hand over an empty link";
    EXPECT_EQ(drawer.GetHotLink(), 1);
    drawer.ActivateLink(QPoint(empty.left + 1, empty.top + 1));
    drawer.ActivateLink(QPoint(200, 200));
    EXPECT_EQ(calls.size(), 1u);
    drawer.SetCallbackHyperlink(nullptr, kLinkMessage, 42);
    drawer.ActivateLink(QPoint(2, 2));
    EXPECT_EQ(calls.size(), 1u) << "a cleared hyperlink window gets nothing";
}

TEST_F(HtmlLinks, ImagesInsideLinksAreLinkAreas)
{
    const QImage image = Filled(20, 10, kBluePixel);
    const auto handle = drawer.GetImageRegistry().Add(&image);
    // "ab" is 12 pixels wide, so the 20 × 10 image starts at x 12 and gets its own link area, the
    // second after the text's.
    Draw(QStringLiteral("<a msg=m>ab<ximage handle=%1></a>").arg(handle));
    ASSERT_EQ(drawer.GetLinks().size(), 2u);
    const HTML_LINK area = drawer.GetLinks()[1];
    EXPECT_EQ(QRect(area.left, area.top, area.right - area.left, area.bottom - area.top), QRect(12, 0, 20, 10));
}
