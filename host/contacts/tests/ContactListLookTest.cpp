/*
 * Tests how the contact-list look is read and drawn: theme colours and limits read from XML, theme
 * file lookup and logging, trimming of descriptions to a number of lines, avatar widths, and the
 * painted layout. The theme tests build themes from inline XML through ParseTheme or from files in
 * temporary profile and program folders. The paint tests use ContactListFixture, adjust the theme
 * or display options, call Paint() and then read the item rectangles and pixels that the layout
 * left behind.
 */
#include "BuildPaths.h"

#include "ContactListDrawing.h"
#include "ContactListFixture.h"
#include "ContactListTheme.h"
#include "XmlParser.h"

#include "ProfileManager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

CXmlElement ParseTheme(const char* text)
{
    // An empty parse result gives a default element, so Apply sees an empty theme instead of
    // failing.
    CXmlParser parser;
    std::vector<CXmlElement> roots = parser.Parse(text);
    return roots.empty() ? CXmlElement() : roots.front();
}

// Text colours written "RRGGBB" are stored with red in the low byte ("FF0000" becomes 0x0000FF,
// "102030" becomes 0x302010). Gradient colours keep the written order with alpha 0, and an empty
// end colour means the set has no background.
TEST(ContactListThemeTest, TextColoursAreReadAsRgbAndGradientColoursKeepTheirAlpha)
{
    CContactListTheme theme;
    theme.Apply(ParseTheme(R"(<theme><color type="crBack" value="102030"/>
        <colorset type="contact"><group type="normal" rounding="5" vertical="0" pen="2.5">
          <c type="text" value="FF0000"/><c type="start" value="FF0000"/><c type="end" value=""/>
          <c type="description" value="00FF00"/></group></colorset></theme>)"));
    const ContactColorSet& normal = theme.Set(CContactListTheme::Contact, false);
    EXPECT_EQ(theme.background, 0x302010u);
    EXPECT_EQ(normal.text, 0x0000FFu);
    EXPECT_EQ(normal.descriptionText, 0x00FF00u);
    EXPECT_EQ(normal.start, 0x00FF0000u);
    EXPECT_EQ(normal.rounding, 5);
    EXPECT_EQ(normal.vertical, 0);
    EXPECT_DOUBLE_EQ(normal.pen, 2.5);
    EXPECT_FALSE(normal.HasBackground());
    const ContactColorSet untouched;
    EXPECT_EQ(theme.Set(CContactListTheme::Group, true).start,
              CContactListTheme().Set(CContactListTheme::Group, true).start);
    (void)untouched;
}

// Rounding is kept between 0 and 64 (99999 becomes 64, -4 becomes 0). A NaN pen falls back to 1.5,
// and 1e300 is capped at 16.
TEST(ContactListThemeTest, CornersAndBordersOfAThemeFileStayWithinLimits)
{
    CContactListTheme theme;
    theme.Apply(ParseTheme(R"(<t><colorset type="group"><group type="normal" rounding="99999" pen="nan"/>
        <group type="selected" rounding="-4" pen="1e300"/></colorset></t>)"));
    EXPECT_EQ(theme.Set(CContactListTheme::Group, false).rounding, 64);
    EXPECT_DOUBLE_EQ(theme.Set(CContactListTheme::Group, false).pen, 1.5);
    EXPECT_EQ(theme.Set(CContactListTheme::Group, true).rounding, 0);
    EXPECT_DOUBLE_EQ(theme.Set(CContactListTheme::Group, true).pen, 16.0);
}

// With neither folder holding a theme, Load answers false, logs exactly one line at level -2, and
// the background stays white.
TEST(ContactListThemeTest, WithoutAThemeFileOneErrorLineIsLoggedForTheUser)
{
    RecordingLogView log;
    QTemporaryDir empty;
    CContactListTheme theme;
    EXPECT_FALSE(theme.Load(empty.path() + u'/', empty.path() + u'/'));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].level, -2);
    EXPECT_EQ(log.lines[0].text,
              QStringLiteral("Masz problem, brakuje pliku 'contactListTheme.xml', przeinstaluj aplikację."));
    EXPECT_EQ(theme.background, 0xFFFFFFu);
}

// The profile's userTheme folder wins over the program's theme folder ("000001" read as 0x010000).
// Once the user file is removed, the shipped theme loads and logs one CCTL line.
TEST(ContactListThemeTest, TheProfilesThemeComesBeforeTheProgramsAndTheShippedThemeParses)
{
    QTemporaryDir profile;
    QTemporaryDir program;
    QDir(profile.path()).mkpath(QStringLiteral("userTheme"));
    QDir(program.path()).mkpath(QStringLiteral("theme"));
    QFile user(profile.path() + QStringLiteral("/userTheme/contactListTheme.xml"));
    ASSERT_TRUE(user.open(QIODevice::WriteOnly));
    user.write(R"(<t><color type="crBack" value="000001"/></t>)");
    user.close();
    QFile::copy(QString::fromUtf8(ZAQ_SHIPPED_THEME), program.path() + QStringLiteral("/theme/contactListTheme.xml"));
    CContactListTheme theme;
    EXPECT_TRUE(theme.Load(profile.path() + u'/', program.path() + u'/'));
    EXPECT_EQ(theme.background, 0x010000u);
    QFile::remove(user.fileName());
    RecordingLogView log;
    CContactListTheme shipped;
    EXPECT_TRUE(shipped.Load(profile.path() + u'/', program.path() + u'/'));
    EXPECT_EQ(log.LinesWithTag(QStringLiteral("CCTL")),
              QStringList{QStringLiteral("Detected theme profile, processing ...")});
    EXPECT_TRUE(shipped.Set(CContactListTheme::Group, false).HasBackground());
}

// Keeps the first N lines and appends "[...]" only when text follows; a trailing newline after the
// last kept line, as in "1\n2\n" with 2, is not a cut.
TEST(TrimToLinesTest, KeepsTheLimitOfLinesAndMarksTheCut)
{
    const struct
    {
        QString text;
        int lines;
        QString trimmed;
    } cases[] = {
        {QStringLiteral("1\r\n2\r\n3\r\n4\r\n5"), 2, QStringLiteral("1\r\n2[...]")},
        {QStringLiteral("1\n2\n3\n4\n5"), 2, QStringLiteral("1\n2[...]")},
        {QStringLiteral("one\ntwo\nthree"), 1, QStringLiteral("one[...]")},
        {QStringLiteral("1\r\n2"), 2, QStringLiteral("1\r\n2")},
        {QStringLiteral("1\n2\n"), 2, QStringLiteral("1\n2\n")},
        {QStringLiteral("1\n2\n3"), 3, QStringLiteral("1\n2\n3")},
        {QStringLiteral("single"), 1, QStringLiteral("single")},
    };
    for (const auto& sample : cases)
        EXPECT_EQ(TrimToLines(sample.text, sample.lines), sample.trimmed) << sample.text.toStdString();
}

// Wide pictures get 36 pixels, narrow ones 36 times width over height: 50x100 gives 18, while
// 10x100 (3.6) and 2x100 (0.72) are raised to 10.
TEST(AvatarWidthTest, WidePicturesTake36PixelsNarrowOnesTheirShareAtLeast10)
{
    EXPECT_EQ(AvatarWidth(100, 50), 36);
    EXPECT_EQ(AvatarWidth(10, 100), 10);
    EXPECT_EQ(AvatarWidth(50, 100), 18);
    EXPECT_EQ(AvatarWidth(2, 100), 10);
}

using ContactListPaintTest = ContactListFixture;

// List state 1 counts as available, and state 2 does not.
TEST_F(ContactListPaintTest, GroupCounterCountsAvailableChildren)
{
    CTreeNode* a = Add(QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("G"), 1);
    Add(QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("G"), 2);
    Add(QStringLiteral("c"), QStringLiteral("C"), QStringLiteral("G"), 2);
    EXPECT_EQ(CContactCtrl::CountAvailable(a->parent), 1);
}

// The wide picture takes 36 pixels and the narrow one 10. The description starts 20 pixels below
// the item's top, so the described item is at least 40 high, while a plain item is 20 high and has
// no avatar rectangle.
TEST_F(ContactListPaintTest, LayoutGivesAvatarsTheirWidthAndDescriptionsTheirLines)
{
    list.SetDisplayOptions(CContactCtrl::kShowAvatars | CContactCtrl::kShowDescriptions, 0);
    CTreeNode* wide = Add(QStringLiteral("w"), QStringLiteral("Wide"), QStringLiteral("G"), 1, 0, QStringLiteral("x"));
    CTreeNode* narrow = Add(QStringLiteral("n"), QStringLiteral("Narrow"), QStringLiteral("G"));
    CTreeNode* plain = Add(QStringLiteral("p"), QStringLiteral("Plain"), QStringLiteral("G"));
    QImage image(100, 50, QImage::Format_ARGB32);
    image.fill(Qt::red);
    wide->avatar = CxImage(image);
    // Left unfilled, since only the picture's size matters to the layout.
    narrow->avatar = CxImage(QImage(10, 100, QImage::Format_ARGB32));
    Paint();
    EXPECT_EQ(wide->avatarRect.width(), 36);
    EXPECT_EQ(narrow->avatarRect.width(), 10);
    EXPECT_GE(wide->itemRect.height(), 40);
    EXPECT_EQ(wide->descriptionRect.top(), wide->itemRect.top() + 20);
    EXPECT_EQ(plain->itemRect.height(), 20);
    EXPECT_FALSE(plain->avatarRect.isValid());
}

// The background 0x00FFFF is expected as yellow and the group gradient 0xFF0000FF as blue, so the
// two values use different byte orders. The icon pixel is expected in the colour of image index 0
// of the fixture's TEST/Icon set.
TEST_F(ContactListPaintTest, ItemsArePaintedInTheirThemeColoursWithIconsAndAvatar)
{
    list.Theme().background = 0x00FFFF;
    ContactColorSet& group = list.Theme().Set(CContactListTheme::Group, false);
    group.start = group.end = group.border = 0xFF0000FF;
    group.rounding = 0;
    CTreeNode* anna = Add(QStringLiteral("anna"), QStringLiteral("Anna"), QStringLiteral("Dom"));
    anna->SetIconState(QStringLiteral("TEST/Icon"), 0);
    QImage red(64, 64, QImage::Format_ARGB32);
    red.fill(Qt::red);
    anna->avatar = CxImage(red);
    const QImage image = Paint();
    const QRect groupRect = anna->parent->itemRect;
    // Two pixels above the bottom lies below every item, so only the background shows there.
    EXPECT_EQ(image.pixelColor(2, image.height() - 2), QColor(Qt::yellow));
    EXPECT_EQ(image.pixelColor(groupRect.center().x(), groupRect.top() + 2), QColor(Qt::blue));
    const QRect icon = anna->FindIcon(QStringLiteral("TEST/Icon"))->area;
    ASSERT_TRUE(icon.isValid());
    EXPECT_EQ(image.pixel(icon.center()), QColor::fromHsv(0, 200, 200).rgba());
    EXPECT_EQ(image.pixelColor(anna->avatarRect.center()), QColor(Qt::red));
}

// With 20-pixel rows, the thirty items of group D run past the 500-pixel height. The check needs
// drawing to skip the collapsed group's child, go on past it, and stop at the bottom of the list.
TEST_F(ContactListPaintTest, ItemsAreDrawnPastCollapsedGroupsDownToTheBottomOfTheList)
{
    const auto addShown = [&](const QString& id, const QString& group) {
        CTreeNode* item = Add(id, id, group);
        item->SetIconState(QStringLiteral("TEST/Icon"), 0);
        return item;
    };
    addShown(QStringLiteral("a1"), QStringLiteral("A"));
    CTreeNode* hidden = addShown(QStringLiteral("b1"), QStringLiteral("B"));
    hidden->parent->expanded = false;
    CTreeNode* afterCollapsed = addShown(QStringLiteral("c1"), QStringLiteral("C"));
    std::vector<CTreeNode*> tail;
    for (int i = 10; i < 40; ++i)
        tail.push_back(addShown(QStringLiteral("d%1").arg(i), QStringLiteral("D")));
    Paint();
    // An icon area is only valid for items that were actually painted.
    const auto drawn = [](CTreeNode* item) { return item->FindIcon(QStringLiteral("TEST/Icon"))->area.isValid(); };
    EXPECT_TRUE(drawn(afterCollapsed));
    EXPECT_FALSE(drawn(hidden));
    EXPECT_TRUE(drawn(tail.front()));
    EXPECT_LE(tail.front()->itemRect.top(), kHeight);
    EXPECT_FALSE(drawn(tail.back()));
    EXPECT_GT(tail.back()->itemRect.top(), kHeight);
}

TEST_F(ContactListPaintTest, AnEmptyListShowsItsNoticeAndTheSearchBoxShowsWhetherItFound)
{
    list.Theme().background = 0xFFFFFF;
    const QImage empty = Paint();
    bool inked = false;
    for (int x = 0; x < empty.width() && !inked; ++x)
        inked = empty.pixelColor(x, empty.height() / 2 + 8) != QColor(Qt::white);
    EXPECT_TRUE(inked);

    Add(QStringLiteral("anna"), QStringLiteral("Anna"), QStringLiteral("Dom"));
    // Typing 'q' searches for text no contact name contains, and the search box's corner is
    // expected in one fixed colour.
    list.OnChar('q');
    const QImage missed = Paint();
    EXPECT_EQ(missed.pixelColor(kWidth - 20, 8), QColor(0xB7, 0x3B, 0x2A));
}

} // namespace
