// Tip markup, which carries contact names and descriptions written by other people: any text must measure, draw and
// animate without harm, with real fonts on the offscreen platform at 96 dpi as the tests use them. A registered
// image, an image list and a theme folder with one picture give the image tags something to find.
#include "UIHtmlDrawer.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// Drawing happens into an image no larger than this; the drawer clips what lies outside.
constexpr int kMaxImageSide = 512;
constexpr int kMaxWrapWidth = 1000;
constexpr int kAnimationSteps = 3;

struct Fixture
{
    Fixture() : picture(QImage(6, 4, QImage::Format_ARGB32)), strip(QImage(32, 8, QImage::Format_RGB32))
    {
        picture.fill(0xFF00FF00);
        strip.fill(0xFFFF00FF);
        picture.save(QDir(theme.path()).filePath(QStringLiteral("a.png")), "PNG");
    }

    QImage picture;
    QImage strip;
    QTemporaryDir theme;
};

Fixture* g_fixture = nullptr;

void Draw(CUIHtmlDrawer& drawer, const QSize& size)
{
    QImage image(std::min(size.width(), kMaxImageSide), std::min(size.height(), kMaxImageSide), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    drawer.DrawMarkup(painter, QRect(QPoint(0, 0), size));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_FONT_DPI", "96");
    // The application stays to the end of the process, as in the program: the fonts Qt caches for it stay reachable.
    static const auto* application = new QApplication(*argc, *argv);
    Q_UNUSED(application);
    static Fixture fixture;
    g_fixture = &fixture;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const bool escapes = input.ConsumeBool();
    const int maxWidth = input.ConsumeBool() ? input.ConsumeIntegralInRange(1, kMaxWrapWidth) : 0;
    const std::string text = input.ConsumeRemainingBytesAsString();

    CUIHtmlDrawer drawer;
    drawer.EnableEscapeSequences(escapes);
    drawer.SetMaxWidth(maxWidth);
    drawer.GetImageRegistry().Add(&g_fixture->picture);
    drawer.SetImageList(g_fixture->strip, 8, 8, 4, RGB(255, 0, 255));
    drawer.SetThemeFolders({g_fixture->theme.path()});

    const QSize measured = drawer.MeasureMarkup(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    if (measured.isEmpty())
        return 0;
    Draw(drawer, measured);
    for (int step = 0; step < kAnimationSteps; ++step) {
        if (drawer.StepAnimation() != 0)
            Draw(drawer, measured);
    }
    return 0;
}
