/*
 * Exercises the status control's theme and the control itself. CStatusCtrlTheme::Apply is fed
 * parsed XML roots and checked field by field. Load is checked for which of two folders it reads
 * and what it logs when neither folder has the file. The widget fixture installs a protocol
 * manager globally, creates the control inside a shown parent, drives it with synthetic mouse and
 * key events and reads pixels from an offscreen paint. The last test calls the free function that
 * shortens the collapsed description line.
 */
#include "BuildPaths.h"

#include "ProtocolManager.h"
#include "RegistryFixture.h"
#include "StatusCtrl.h"
#include "XmlParser.h"

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>

#include <memory>

namespace {

// Returns the first parsed root, or a default element when the text yields none, so the result can
// go straight to Apply.
CXmlElement ParseRoot(const char* text)
{
    CXmlParser parser;
    std::vector<CXmlElement> roots = parser.Parse(text);
    return roots.empty() ? CXmlElement() : roots.front();
}

TEST(StatusCtrlTheme, SingleColoursAreReadAsWindowColoursAndEmptyOrMissingOnesChangeNothing)
{
    CStatusCtrlTheme theme;
    // These fields are preset so the test can see which ones an empty or absent colour leaves
    // alone.
    theme.crBackEnd = 0x010203;
    theme.crAvaBorder = 0x0A0B0C;
    // Six-digit single colours are read as RGB and stored with their bytes reversed: "112233"
    // becomes 0x332211, and the later "0000FF" becomes 0xFF0000.
    theme.Apply(
        ParseRoot("<s><color type=\"crBackStart\" value=\"112233\"/><color type=\"crBackEnd\" value=\"\"/>"
                  "<color type=\"crTextBorder\" value=\"AABBCC\"/><color type=\"crTextBorder\" value=\"0000FF\"/>"
                  "</s>"));
    EXPECT_EQ(theme.crBackStart, 0x332211u);
    EXPECT_EQ(theme.crBackEnd, 0x010203u) << "an empty value changes nothing";
    EXPECT_EQ(theme.crTextBorder, 0xFF0000u) << "the later element wins";
    EXPECT_EQ(theme.crAvaBorder, 0x0A0B0Cu);

    const CStatusCtrlTheme before = theme;
    // Neither a colorset of an unread type nor an element with a name other than color touches the
    // single colours.
    theme.Apply(ParseRoot("<s><colorset type=\"elsewhere\"/><other type=\"crBackStart\" value=\"FFFFFF\"/></s>"));
    EXPECT_EQ(theme.crBackStart, before.crBackStart) << "a file without color elements changes nothing";
    EXPECT_EQ(theme.crBackEnd, before.crBackEnd);
}

TEST(StatusCtrlTheme, ColourSetsReadTheirThreeGroups)
{
    CStatusCtrlTheme theme;
    // Inside a group the eight-digit "80112233" is stored unchanged, while the six-digit "112233"
    // is reversed to 0x332211. The group's attributes fill rounding, pen and vertical.
    theme.Apply(ParseRoot("<s><colorset type=\"expander\">"
                          "<group type=\"hover\" rounding=\"7\" pen=\"2\"><color type=\"start\" value=\"80112233\"/>"
                          "<color type=\"text\" value=\"112233\"/></group>"
                          "<group type=\"selected\" vertical=\"0\"/></colorset></s>"));
    EXPECT_EQ(theme.expander.hover.start, 0x80112233u);
    EXPECT_EQ(theme.expander.hover.text, 0x332211u);
    EXPECT_EQ(theme.expander.hover.rounding, 7);
    EXPECT_EQ(theme.expander.hover.pen, 2.0);
    EXPECT_EQ(theme.expander.selected.vertical, 0);
    EXPECT_EQ(theme.expander.selected.rounding, 3) << "a group's missing rounding is the default";
}

class StatusCtrlThemeFile : public RegistryFixture
{
protected:
    // Creates the folder first. A failed ASSERT returns only from this helper, not from the
    // calling test.
    void Write(const QString& folder, const QByteArray& text)
    {
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile file(folder + QStringLiteral("statusSwitchTheme.xml"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Both folders sit under one fresh temporary directory, so every test starts with no theme
    // file anywhere.
    QTemporaryDir dir;
    const QString profileDir = dir.path() + QStringLiteral("/profile/");
    const QString programDir = dir.path() + QStringLiteral("/program/");
};

TEST_F(StatusCtrlThemeFile, WithoutAFileTheUserIsToldAndTheColoursStay)
{
    CStatusCtrlTheme theme;
    theme.crBackStart = 0x123456;
    // Load reports failure and keeps the preset colour. The last log line, with an empty tag and
    // level -2, carries the message shown to the user.
    EXPECT_FALSE(theme.Load(profileDir, programDir));
    EXPECT_EQ(theme.crBackStart, 0x123456u);
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines.back().tag, QString());
    EXPECT_EQ(log.lines.back().level, -2);
    EXPECT_EQ(log.lines.back().text,
              QStringLiteral("Masz problem, brakuje pliku 'statusSwitchTheme.xml', przeinstaluj aplikację."));
}

TEST_F(StatusCtrlThemeFile, TheProfilesOwnThemeComesBeforeTheProgramsAndTheShippedOneReads)
{
    // Only the program folder's theme/ subfolder has the file, so Load reads that one and logs
    // under the CSTS tag.
    Write(programDir + QStringLiteral("theme/"), "<s><color type=\"crBackStart\" value=\"0000FF\"/></s>");
    CStatusCtrlTheme theme;
    ASSERT_TRUE(theme.Load(profileDir, programDir));
    EXPECT_EQ(theme.crBackStart, 0xFF0000u);
    EXPECT_TRUE(
        log.LinesWithTag(QStringLiteral("CSTS")).contains(QStringLiteral("Detected switch profile, processing ...")));

    // Once the profile's userTheme/ subfolder has a file too, it takes precedence. "00FF00" reads
    // as 0x00FF00 whichever way the bytes go.
    Write(profileDir + QStringLiteral("userTheme/"), "<s><color type=\"crBackStart\" value=\"00FF00\"/></s>");
    ASSERT_TRUE(theme.Load(profileDir, programDir));
    EXPECT_EQ(theme.crBackStart, 0x00FF00u);

    CStatusCtrlTheme shipped;
    // With an empty profile folder, Load reads the theme folder whose path the build supplies.
    ASSERT_TRUE(shipped.Load(QString(), QString::fromUtf8(ZAQ_SHIPPED_THEME_DIR)));
    EXPECT_EQ(shipped.crBackStart, 0xFBF7F4u);
    EXPECT_EQ(shipped.main.normal.border, 0xFFC3D2E4u);
}

class StatusCtrlTest : public RegistryFixture
{
protected:
    static constexpr int kWidth = 240;

    // The manager is made global before the control is created. The toggle after Create leaves the
    // control collapsed, which the first test checks.
    void SetUp() override
    {
        RegistryFixture::SetUp();
        protocols = std::make_unique<CProtocolManager>();
        g_pProtocolManager = protocols.get();
        parent.resize(kWidth, 300);
        control.Create(CRect(0, 0, kWidth, CStatusCtrl::kExpandedHeight), &parent, 1017);
        control.SetFont(QStringLiteral("Verdana"), 8);
        control.ToggleExpanded();
        parent.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    }
    // The global is cleared before the manager is destroyed, so it never points at freed memory.
    void TearDown() override
    {
        g_pProtocolManager = nullptr;
        protocols.reset();
        RegistryFixture::TearDown();
    }

    // Paints straight into an ARGB32 image of the control's size, so pixel colours can be read
    // without grabbing the screen.
    QImage Picture()
    {
        QImage image(control.size(), QImage::Format_ARGB32);
        QPainter painter(&image);
        control.Paint(painter);
        return image;
    }
    // The bar's three looks in solid, distinct colours.
    void PaintBarInThreeColours()
    {
        StatusColorSet& bar = control.Theme().expander;
        // The first three values are opaque ARGB colours equal to Qt::red, green and blue, so one
        // sampled pixel tells which look was drawn.
        bar.normal = {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0, 0, 0, 1, 1.0};
        bar.hover = {0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0, 0, 0, 1, 1.0};
        bar.selected = {0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0, 0, 0, 1, 1.0};
    }
    // At width 240 this is (220, 16), on the bar. The point (20, 16) used elsewhere hits the
    // status button.
    QPoint BarPoint() const { return QPoint(kWidth - 20, 16); }

    CWnd parent;
    CStatusCtrl control;
    std::unique_ptr<CProtocolManager> protocols;
};

TEST_F(StatusCtrlTest, StartsCollapsedAndTheBarTogglesOnlyWhenReleasedWhereItWasPressed)
{
    EXPECT_TRUE(control.IsCollapsed());
    EXPECT_EQ(control.height(), CStatusCtrl::kCollapsedHeight);

    // The button is pressed on the bar but released at (120, 30), off it, so the control does not
    // toggle.
    QTest::mousePress(&control, Qt::LeftButton, {}, BarPoint());
    QTest::mouseRelease(&control, Qt::LeftButton, {}, QPoint(kWidth / 2, 30));
    EXPECT_TRUE(control.IsCollapsed()) << "released outside the bar";

    QTest::mouseClick(&control, Qt::LeftButton, {}, BarPoint());
    EXPECT_FALSE(control.IsCollapsed());
    EXPECT_EQ(control.height(), CStatusCtrl::kExpandedHeight);
    EXPECT_TRUE(control.DescriptionEdit()->isVisible());
    EXPECT_TRUE(control.DescriptionEdit()->hasFocus()) << "an expanded box gives the focus to its text";
}

TEST_F(StatusCtrlTest, CtrlASelectsTheWholeTextWhenTheKeyComesUp)
{
    QTest::mouseClick(&control, Qt::LeftButton, {}, BarPoint());
    QPlainTextEdit* edit = control.DescriptionEdit();
    QTest::keyClicks(edit, QStringLiteral("na obiedzie"));
    // While Ctrl is held, the A press neither types nor selects. Selecting all the text waits for
    // the release.
    QTest::keyPress(edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("na obiedzie"));
    EXPECT_FALSE(edit->textCursor().hasSelection()) << "swallowed while Ctrl is held";
    QTest::keyRelease(edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(edit->textCursor().selectedText(), QStringLiteral("na obiedzie"));
}

TEST_F(StatusCtrlTest, TheStatusButtonOpensTheMenuBelowItsTopLeftCorner)
{
    QPoint opened(-1, -1);
    control.SetMenuOpener([&opened](const QPoint& at) { opened = at; });
    // Clicking the status button gives the opener the global position of (4, 28), just below the
    // button's top-left corner, and leaves the box collapsed.
    QTest::mouseClick(&control, Qt::LeftButton, {}, QPoint(20, 16));
    EXPECT_EQ(opened, control.mapToGlobal(QPoint(4, 28)));
    EXPECT_TRUE(control.IsCollapsed());
}

TEST_F(StatusCtrlTest, TheBarIsDrawnAtRestHoveredAndPressed)
{
    PaintBarInThreeColours();
    EXPECT_EQ(Picture().pixelColor(BarPoint()), QColor(Qt::red));
    QTest::mouseMove(&control, BarPoint());
    EXPECT_EQ(Picture().pixelColor(BarPoint()), QColor(Qt::green));
    // Pressing turns the sample blue although the mouse still hovers. Moving to the status button
    // while pressed turns it back to red, and the release that follows only ends the drag.
    QTest::mousePress(&control, Qt::LeftButton, {}, BarPoint());
    EXPECT_EQ(Picture().pixelColor(BarPoint()), QColor(Qt::blue)) << "pressed wins over hovered";
    QTest::mouseMove(&control, QPoint(20, 16));
    EXPECT_EQ(Picture().pixelColor(BarPoint()), QColor(Qt::red)) << "leaving the bar ends both";
    QTest::mouseRelease(&control, Qt::LeftButton, {}, QPoint(20, 16));
}

TEST_F(StatusCtrlTest, ALongDescriptionEndsWithAnEllipsis)
{
    const QFontMetrics metrics{QFont(QStringLiteral("Verdana"))};
    // A short text fits in 200 pixels and only gets the " - " prefix.
    const QString shortLine = CollapsedDescriptionText(metrics, QStringLiteral("brb"), 200);
    EXPECT_EQ(shortLine, QStringLiteral(" - brb"));
    // Eighty x's followed by CRLF cannot fit in 120 pixels. The result is cut to that width, ends
    // with U+2026 and has no line break.
    const QString longLine = CollapsedDescriptionText(metrics, QString(80, u'x') + QStringLiteral("\r\nend"), 120);
    EXPECT_TRUE(longLine.endsWith(QChar(0x2026))) << longLine.toStdString();
    EXPECT_LE(metrics.horizontalAdvance(longLine), 120);
    EXPECT_FALSE(longLine.contains(u'\n'));
}

} // namespace
