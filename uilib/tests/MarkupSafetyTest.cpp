// Tip texts carry contact names and descriptions written by other people, so the markup is outside input: these
// tests pin what a text can and cannot make the drawer do.
#include "FakeMetrics.h"

#include "UIDrawManager.h"
#include "UIHtmlDrawer.h"
#include "Resources.h"
#include "sys/Library.h"
#include "sys/Module.h"
#include "ImagePixels.h"

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

// The plugin lives in the folder named by ZAQ_PLUGIN_TEST_DIR, and the module test asserts that
// the file exists before it relies on it.
QString TestPluginPath()
{
    return QDir(qEnvironmentVariable("ZAQ_PLUGIN_TEST_DIR")).filePath(QStringLiteral("zaq_test_plugin.plug"));
}

// Tells whether the library is already mapped in this process without mapping it. RTLD_NOLOAD
// makes dlopen return a handle only for an object that is already loaded. That handle adds a
// reference, so the dlclose below gives it back and leaves the library as loaded as it was.
bool IsLoaded(const QString& path)
{
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    dlclose(handle);
    return true;
}

} // namespace

// Receives the addresses the desktop would open, so that no test ever starts a browser.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    // Registers this object for every scheme the link tests try, including those expected to be
    // refused, so a refused link that still reached QDesktopServices shows up in opened. The
    // handler is named by the string "Open", so Open must be a slot under Q_SLOTS, and the file
    // includes its moc output at the end.
    UrlRecorder()
    {
        for (const char* scheme : {"http", "https", "mailto", "file", "ftp", "javascript", "smb"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "Open");
    }
    // Unregisters the same schemes, so that after the test no handler points at the destroyed
    // recorder.
    ~UrlRecorder() override
    {
        for (const char* scheme : {"http", "https", "mailto", "file", "ftp", "javascript", "smb"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }

    // Every URL handed to the desktop, in order; the tests compare its size after each step.
    QList<QUrl> opened;

public Q_SLOTS:
    void Open(const QUrl& url) { opened << url; }
};

// Markup can name an image only by a handle the registry issued. The registered handle measures as
// the 10x10 image plus one in each direction, 11x11. The image's address, an unissued number, 0,
// and the next handle in hex all measure 1x1, the size these tests expect for markup that draws
// nothing.
TEST(MarkupSafety, ImageHandlesNameOnlyRegisteredImages)
{
    CUIHtmlDrawer drawer;
    const QImage image = Filled(10, 10, 0xFF0000FF);
    const CUIImageRegistry::Handle handle = drawer.GetImageRegistry().Add(&image);
    const QString registered = QString::number(handle);
    const QString address = QString::number(reinterpret_cast<quintptr>(&image));
    for (const char* tag : {"ximage", "bmp"}) {
        const auto measure = [&](const QString& number) {
            return drawer.MeasureMarkup(QStringLiteral("<%1 handle=%2>").arg(QLatin1String(tag), number));
        };
        EXPECT_EQ(measure(registered), QSize(11, 11)) << tag;
        EXPECT_EQ(measure(address), QSize(1, 1)) << tag << ": an address is not a handle";
        EXPECT_EQ(measure(QStringLiteral("123456789")), QSize(1, 1)) << tag;
        EXPECT_EQ(measure(QStringLiteral("0")), QSize(1, 1)) << tag;
        EXPECT_EQ(measure(QStringLiteral("0x%1").arg(handle + 1, 0, 16)), QSize(1, 1)) << tag;
    }
    // The icon tag also takes the handle written in hex with a 0x prefix.
    EXPECT_EQ(drawer.MeasureMarkup(QStringLiteral("<icon handle=0x%1>").arg(handle, 0, 16)), QSize(33, 33));

    // After Remove, the number that worked above resolves to nothing, for ximage and icon alike.
    drawer.GetImageRegistry().Remove(handle);
    EXPECT_EQ(drawer.MeasureMarkup(QStringLiteral("<ximage handle=%1>").arg(registered)), QSize(1, 1));
    EXPECT_EQ(drawer.MeasureMarkup(QStringLiteral("<icon handle=%1>").arg(registered)), QSize(1, 1));
}

// Resource numbers of 65536 and more once passed for the address of a resource name.
TEST(MarkupSafety, ResourceNumbersOfAnySizeNameResourcesOrNothing)
{
    const QString tableWithBackground =
        QStringLiteral("<table background=idres:100000><tr><td width=20 height=10>x</td></tr></table>");
    struct Case
    {
        QString text;
        QSize unregisteredSize;
    };
    // Each case is drawn while no resource is registered, and the size is what it measures then.
    // The white pixel in the bottom middle shows that nothing was drawn there. Negative numbers
    // and a text that opens with a NUL character are covered as well.
    const Case cases[] = {
        {QStringLiteral("<icon idres=94449>"), QSize(1, 1)},
        {QStringLiteral("<bmp idres=65536>"), QSize(1, 1)},
        {QStringLiteral("<ilst idres=70000>"), QSize(1, 1)},
        {QStringLiteral("<bmp idres=-1><icon idres=-65536>"), QSize(1, 1)},
        {QChar(u'\0') + QStringLiteral("<icon idres=94449>"), QSize(7, 14)},
        {tableWithBackground, QSize(25, 18)},
    };
    // Measures the text, then paints it over a white image of exactly that size, so single pixels
    // can be checked.
    const auto draw = [](CUIHtmlDrawer& drawer, const QString& text) {
        const QSize size = drawer.MeasureMarkup(text);
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        drawer.DrawMarkup(painter, QRect(QPoint(0, 0), size));
        painter.end();
        return image;
    };

    CUIHtmlDrawer drawer;
    drawer.SetMetrics(std::make_unique<CFakeMetrics>());
    for (const Case& entry : cases) {
        const QImage image = draw(drawer, entry.text);
        EXPECT_EQ(image.size(), entry.unregisteredSize) << entry.text.toStdString();
        EXPECT_EQ(image.pixel(image.width() / 2, image.height() - 1), 0xFFFFFFFF) << entry.text.toStdString();
    }

    // One green PNG is registered under three numbers, all at or above 65536, in the program
    // module's bitmap and icon tables. Drawing then shows its green, e.g. at pixel (3, 2) of the
    // 6x4 bitmap.
    QTemporaryDir folder;
    ASSERT_TRUE(Filled(6, 4, 0xFF00FF00).save(folder.filePath(QStringLiteral("green.png")), "PNG"));
    RegisterResource(GetProgramModule(), RT_BITMAP, 100000, folder.filePath(QStringLiteral("green.png")));
    RegisterResource(GetProgramModule(), RT_BITMAP, 65536, folder.filePath(QStringLiteral("green.png")));
    RegisterResource(GetProgramModule(), RT_ICON, 94449, folder.filePath(QStringLiteral("green.png")));
    EXPECT_EQ(draw(drawer, QStringLiteral("<bmp idres=65536>")).pixel(3, 2), 0xFF00FF00);
    EXPECT_EQ(draw(drawer, QStringLiteral("<icon idres=94449 width=8 height=8>")).pixel(3, 3), 0xFF00FF00);
    EXPECT_EQ(draw(drawer, tableWithBackground).pixel(12, 16), 0xFF00FF00);
    // 100000 modulo 65536 is 34464, so this checks that a large number is not cut down to 16 bits
    // and matched against a smaller one.
    EXPECT_EQ(drawer.MeasureMarkup(QStringLiteral("<bmp idres=34464>")), QSize(1, 1)) << "65536 + 34464 is not 100000";
    // Removes the registrations, so later tests again see no resources in the program module.
    UnregisterModuleResources(GetProgramModule());
}

// Markup that names a library with srcdll, by full path or by bare file name, must neither load it
// nor find anything in it while it is not loaded. Once the test itself loads the library and
// registers resources in it, the same texts resolve.
TEST(MarkupSafety, ModulesAreNeverLoadedForATextOnlyFoundWhenAlreadyLoaded)
{
    ASSERT_TRUE(QFileInfo::exists(TestPluginPath()));
    // The final load check means something only if nothing earlier in the process loaded the
    // plugin.
    ASSERT_FALSE(IsLoaded(TestPluginPath()));
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("bitmap")) &&
                QDir(folder.path()).mkpath(QStringLiteral("icon")));
    // Resource files are PNGs named by number under bitmap and icon, matching the ids used in the
    // texts.
    ASSERT_TRUE(Filled(12, 8, 0xFF00FF00).save(folder.filePath(QStringLiteral("bitmap/3")), "PNG"));
    ASSERT_TRUE(Filled(4, 4, 0xFF00FF00).save(folder.filePath(QStringLiteral("icon/3")), "PNG"));

    CUIHtmlDrawer drawer;
    drawer.SetMetrics(std::make_unique<CFakeMetrics>());
    const QString texts[] = {
        QStringLiteral("<bmp iddll=3 srcdll=%1>").arg(TestPluginPath()),
        QStringLiteral("<bmp iddll=3 srcdll=zaq_test_plugin.plug>"),
        QStringLiteral("<icon iddll=3 srcdll=zaq_test_plugin.plug width=8 height=8>"),
        QStringLiteral("<string iddll=4 srcdll=zaq_test_plugin.plug>"),
    };
    for (const QString& text : texts)
        EXPECT_EQ(drawer.MeasureMarkup(text), QSize(1, 1)) << text.toStdString();
    // SetCssStyles, given a resource number and a library name, also keeps the default styles
    // while the library is not loaded.
    drawer.SetCssStyles(4, QStringLiteral("zaq_test_plugin.plug"));
    EXPECT_EQ(drawer.GetCssStyles(), CUIHtmlStyleSheet::DefaultCssStyles());
    EXPECT_FALSE(IsLoaded(TestPluginPath())) << "a text made the drawer load a library";

    // Here the test does the loading, not a text; the drawer is then expected to find the already
    // loaded library by name.
    std::unique_ptr<CLibrary> library = CLibrary::Load(TestPluginPath());
    ASSERT_NE(library, nullptr);
    RegisterResource(library->Module(), RT_BITMAP, 3, folder.filePath(QStringLiteral("bitmap/3")));
    RegisterResource(library->Module(), RT_ICON, 3, folder.filePath(QStringLiteral("icon/3")));
    RegisterString(library->Module(), 4, QStringLiteral("abc"));
    // The 12x8 bitmap measures 13x9 and the icon sized 8 by 8 measures 9x9, one more in each
    // direction as with images above.
    EXPECT_EQ(drawer.MeasureMarkup(texts[0]), QSize(13, 9));
    EXPECT_EQ(drawer.MeasureMarkup(texts[1]), QSize(13, 9));
    EXPECT_EQ(drawer.MeasureMarkup(texts[2]), QSize(9, 9));
    EXPECT_EQ(drawer.MeasureMarkup(texts[3]), QSize(19, 14));
    UnregisterModuleResources(library->Module());
}

// OpenLinkTarget hands only http, https in any letter case, and mailto addresses with something
// after the scheme to the desktop. Everything else returns false and reaches no handler, including
// bare paths, command-like text and schemes alone.
TEST(MarkupSafety, LinksOpenOnlyWebAndMailAddresses)
{
    UrlRecorder recorder;
    struct Case
    {
        const char* target;
        bool opens;
    };
    const Case cases[] = {
        {"http://example.com/page?q=1", true},
        {"https://example.com/", true},
        {"HTTPS://EXAMPLE.COM/", true},
        {"mailto:someone@example.com", true},
        {"file:///etc/passwd", false},
        {"file:///usr/bin/xterm", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/", false},
        {"smb://server/share", false},
        {"/usr/bin/xterm", false},
        {"xterm -e sh", false},
        {"\"http://example.com\" & calc", false},
        {"http://", false},
        {"mailto:", false},
        {"", false},
    };
    // A running count of the cases expected to open, compared after each one, so a refused target
    // that opened anyway is caught at that very case.
    int expected = 0;
    for (const Case& entry : cases) {
        EXPECT_EQ(CUIHtmlDrawer::OpenLinkTarget(QLatin1String(entry.target)), entry.opens) << entry.target;
        expected += entry.opens ? 1 : 0;
        EXPECT_EQ(recorder.opened.size(), expected) << entry.target;
    }

    CUIHtmlDrawer drawer;
    drawer.SetMetrics(std::make_unique<CFakeMetrics>());
    const QString text = QStringLiteral("<a href='http://example.com/a'>web</a> <a href=file:///bin/sh>file</a>");
    const QSize size = drawer.MeasureMarkup(text);
    QImage image(size, QImage::Format_ARGB32);
    {
        QPainter painter(&image);
        drawer.DrawMarkup(painter, QRect(QPoint(0, 0), size));
    }
    // Drops the addresses recorded by the first part, so only the two clicks below are counted.
    recorder.opened.clear();
    ASSERT_EQ(drawer.GetLinks().size(), 2u);
    // Clicks one pixel inside each collected link area; only the http link reaches the recorder.
    drawer.ActivateLink(QPoint(drawer.GetLinks()[0].left + 1, 2));
    drawer.ActivateLink(QPoint(drawer.GetLinks()[1].left + 1, 2));
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(recorder.opened[0].host(), QStringLiteral("example.com"));
}

// Files named in markup are read only when they resolve to a place inside a theme folder. Relative
// paths whose .. stays inside, backslash separators and absolute paths into the theme pass. Paths
// climbing out, absolute paths elsewhere, symbolic links to a file or folder outside the theme,
// and a folder name do not. A link that stays inside the theme is followed.
TEST(MarkupSafety, FilesComeOnlyFromTheThemeFolders)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    QDir dir(base.path());
    ASSERT_TRUE(dir.mkpath(QStringLiteral("theme/sub")) && dir.mkpath(QStringLiteral("outside")));
    ASSERT_TRUE(Filled(6, 4, 0xFF00FF00).save(dir.filePath(QStringLiteral("theme/img.png")), "PNG"));
    ASSERT_TRUE(Filled(6, 4, 0xFFFF0000).save(dir.filePath(QStringLiteral("outside/secret.png")), "PNG"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("outside/secret.png")),
                            dir.filePath(QStringLiteral("theme/escape.png"))));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("outside")), dir.filePath(QStringLiteral("theme/away"))));
    ASSERT_TRUE(
        QFile::link(dir.filePath(QStringLiteral("theme/img.png")), dir.filePath(QStringLiteral("theme/inner.png"))));

    CUIHtmlDrawer drawer;
    const auto measure = [&drawer](const QString& file) {
        return drawer.MeasureMarkup(QStringLiteral("<bmp file='%1'>").arg(file));
    };
    // With no theme folders set, even a plain name is refused.
    EXPECT_EQ(measure(QStringLiteral("img.png")), QSize(1, 1)) << "no theme folders, no files";
    // The list also holds a folder that does not exist; lookups in the real theme folder still
    // succeed beside it.
    drawer.SetThemeFolders({dir.filePath(QStringLiteral("theme")), dir.filePath(QStringLiteral("missing"))});
    struct Case
    {
        QString file;
        bool read;
    };
    const Case cases[] = {
        {QStringLiteral("img.png"), true},
        {QStringLiteral("sub/../img.png"), true},
        {QStringLiteral("sub\\..\\img.png"), true},
        {dir.filePath(QStringLiteral("theme/img.png")), true},
        {QStringLiteral("inner.png"), true},
        {QStringLiteral("../outside/secret.png"), false},
        {QStringLiteral("sub/../../outside/secret.png"), false},
        {dir.filePath(QStringLiteral("outside/secret.png")), false},
        {dir.filePath(QStringLiteral("theme/../outside/secret.png")), false},
        {QStringLiteral("escape.png"), false},
        {QStringLiteral("away/secret.png"), false},
        {QStringLiteral("/etc/passwd"), false},
        {QStringLiteral("sub"), false},
    };
    for (const Case& entry : cases)
        EXPECT_EQ(measure(entry.file), entry.read ? QSize(7, 5) : QSize(1, 1)) << entry.file.toStdString();

    // Table backgrounds named with file: follow the same rule. The middle pixel turns green when
    // the image was read and keeps the white fill when it was refused.
    const auto background = [&drawer](const QString& file) {
        const QString text = QStringLiteral("<table background=file:%1><tr><td width=20 height=10></td></tr></table>");
        const QSize size = drawer.MeasureMarkup(text.arg(file));
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        drawer.DrawMarkup(painter, QRect(QPoint(0, 0), size));
        painter.end();
        return image.pixel(size.width() / 2, size.height() / 2);
    };
    EXPECT_EQ(background(QStringLiteral("img.png")), 0xFF00FF00);
    EXPECT_EQ(background(QStringLiteral("../outside/secret.png")), 0xFFFFFFFF);
    EXPECT_EQ(background(QStringLiteral("escape.png")), 0xFFFFFFFF);
}

// Every level of nesting takes its part of the stack, which some thousand levels used up.
TEST(MarkupSafety, TablesNestedPastTheLimitAreLaidOutAsText)
{
    // The text nests 12000 tables, but only kMaxTableDepth of them are laid out as tables, as the
    // layout count shows; the markup beyond that limit counts as text.
    CUIHtmlDrawer drawer;
    drawer.SetMetrics(std::make_unique<CFakeMetrics>());
    const int depth = 12000;
    const QString text = QStringLiteral("<table><tr><td>").repeated(depth) + QStringLiteral("x") +
                         QStringLiteral("</td></tr></table>").repeated(depth);
    const int levels = CUIHtmlDrawer::kMaxTableDepth;
    const QSize size = drawer.MeasureMarkup(text);
    // The expected size is the innermost cell with its x, 10 by 17, plus 4 in each direction for
    // every further table level, plus 1. With a limit of 3 levels that would be 10 + 8 + 1 = 19 by
    // 17 + 8 + 1 = 26.
    EXPECT_EQ(size, QSize(10 + 4 * (levels - 1) + 1, 17 + 4 * (levels - 1) + 1)) << "the innermost table holds the x";
    EXPECT_EQ(drawer.GetTableLayouts().size(), static_cast<size_t>(levels));
    QImage image(size, QImage::Format_ARGB32);
    QPainter painter(&image);
    // Drawing the same text must also finish without exhausting the stack.
    drawer.DrawMarkup(painter, QRect(QPoint(0, 0), size));
}

// PaintBackground runs for each effect over red, on areas one pixel high or wide and on very long
// ones; a changed corner pixel shows that the effect painted there.
TEST(MarkupSafety, ShadesOfAnySizeDrawWithoutDividingByZero)
{
    CUIDrawManager manager;
    const auto white = RGB(255, 255, 255);
    const auto grey = RGB(128, 128, 128);
    for (const QSize& size : {QSize(20, 1), QSize(1, 1), QSize(5, 3), QSize(3, 20), QSize(40000, 2), QSize(2, 40000)}) {
        // The loop steps through the effect values, so it relies on the effects from EffectNoise
        // to EffectMetal being numbered one after another.
        for (int effect = CUIDrawManager::EffectNoise; effect <= CUIDrawManager::EffectMetal; ++effect) {
            QImage image(size, QImage::Format_ARGB32);
            image.fill(Qt::red);
            QPainter painter(&image);
            manager.PaintBackground(painter, effect, QRect(QPoint(0, 0), size), white, grey, 0, 10, 0);
            painter.end();
            EXPECT_NE(image.pixel(0, 0), qRgb(255, 0, 0)) << effect << " at " << size.width() << "x" << size.height();
        }
    }
    // One row high, the hard bump is bright at its left edge and dark in the middle.
    QImage row(20, 1, QImage::Format_ARGB32);
    QPainter painter(&row);
    manager.PaintBackground(painter, CUIDrawManager::EffectHardBump, row.rect(), white, grey, 0, 0, 0);
    painter.end();
    EXPECT_GT(qGray(row.pixel(0, 0)), 200);
    EXPECT_LT(qGray(row.pixel(10, 0)), 60);
}

// Malformed, unclosed and huge-valued markup must measure and draw within five seconds for all
// texts together. No table layout may hold more than 1000 column widths, even when colspan asks
// for two billion.
TEST(MarkupSafety, HostileTablesNeitherHangNorExhaustMemory)
{
    CUIHtmlDrawer drawer;
    drawer.SetMetrics(std::make_unique<CFakeMetrics>());
    const QImage image = Filled(4, 4, 0xFF0000FF);
    // The texts below refer to handle=1, so the registry must issue 1 as its first handle.
    ASSERT_EQ(drawer.GetImageRegistry().Add(&image), 1u);
    QElapsedTimer timer;
    timer.start();
    const QString texts[] = {
        QStringLiteral("<table"),
        QStringLiteral("<table>"),
        QStringLiteral("x<table><tr><td>a"),
        QStringLiteral("<table><tr><td colspan=2000000000 rowspan=2000000000>x</td></tr><tr><td>y</td></tr></table>"),
        QStringLiteral("<table><tr><td colspan=0 rowspan=-4>x</td><td>y</td></tr></table>"),
        QStringLiteral("<table><table><table></table>"),
        QStringLiteral("</table></tr></td><tr><td>"),
        QStringLiteral("<br=2000000000>x<t=2000000000>y"),
        QStringLiteral("<hr width=2147483647% size=2147483647><hr width=2147483647%><font size=99999999999px>x"),
        QStringLiteral("<table cellspacing=2147483647 cellpadding=2147483647 border=2147483647><tr><td width=999999 "
                       "height=999999 bgeffect=noise>x</td><td width=999999>y</td></tr></table>"),
        QStringLiteral("<icon width=999999 height=999999 handle=1><bmp handle=1 width=2147483647% height=99999>"),
        QStringLiteral("<font size=999999px>xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx</font><br=99999>y"),
    };
    for (const QString& text : texts) {
        const QSize size = drawer.MeasureMarkup(text);
        if (size.isEmpty())
            continue;
        // The image is capped at 400 by 400 while the drawing rectangle keeps the measured size,
        // so a huge measurement does not allocate a huge image.
        QImage target(std::min(size.width(), 400), std::min(size.height(), 400), QImage::Format_ARGB32);
        QPainter painter(&target);
        drawer.DrawMarkup(painter, QRect(QPoint(0, 0), size));
        for (const HTML_TABLE_LAYOUT& layout : drawer.GetTableLayouts())
            EXPECT_LE(layout.columnWidths.size(), 1000u) << text.toStdString();
    }
    EXPECT_LT(timer.elapsed(), 5000);
}

#include "MarkupSafetyTest.moc"
