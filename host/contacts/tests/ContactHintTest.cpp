/*
 * Tests the HTML tool-tips the contact list builds for a group, a contact and a meta-contact,
 * comparing them with exact or partial expected strings. Lender() stands in for the tool-tip's
 * image numbering, so the expected `ximage handle=N` values follow from the order in which images
 * are first lent. HintHook answers the hint-data event: it checks the request's fields and appends
 * the text in g_hookLine, which the three-resource test then finds after a separator.
 */
#include "ContactListFixture.h"

#include "EventManager.h"
#include "HostProcTable.h"
#include "zaq/zaqContactList.h"

#include <map>

namespace {

class ContactHintTest : public ContactListFixture
{
protected:
    // Lends each image a number of its own, as the tool-tip does.
    CContactCtrl::ImageLender Lender()
    {
        return [this](const CxImage* image) -> uint64_t {
            // The argument is evaluated before insertion, so the first image gets 1, the second 2,
            // and so on; lending an image again inserts nothing and returns its earlier number.
            auto [entry, added] = lent.emplace(image, lent.size() + 1);
            return entry->second;
        };
    }

    // Keyed by address, so each distinct image object gets one number however often it is lent.
    std::map<const CxImage*, uint64_t> lent;
};

// Set by a test before it hooks HintHook; the hook adds it to the hint unchanged.
QString g_hookLine;
int32_t HintHook(zaqWParam wParam, zaqLParam, void*)
{
    const auto* request = reinterpret_cast<const zaqHintRequest*>(wParam);
    // The request is expected to be 32 bytes, of kind contact, for the main window.
    EXPECT_EQ(request->size, 32u);
    EXPECT_EQ(request->kind, static_cast<uint32_t>(zaqHintContact));
    EXPECT_EQ(QString::fromUtf16(request->where), QStringLiteral("HL/MainWnd"));
    appendLine(request->text, reinterpret_cast<const char16_t*>(g_hookLine.utf16()));
    return 0;
}

// The group name is escaped (&, <, >), and of the two children only the one with list state 1 is
// counted as available.
TEST_F(ContactHintTest, GroupHintCountsChildrenAndAvailableOnes)
{
    CTreeNode* anna = Add(QStringLiteral("anna"), QStringLiteral("Anna"), QStringLiteral("Dom & <b>"), 1);
    Add(QStringLiteral("ewa"), QStringLiteral("Ewa"), QStringLiteral("Dom & <b>"), 2);
    EXPECT_EQ(
        list.BuildGroupHint(anna->parent),
        QStringLiteral("<table><tr><td></td><td><font color=#444444 face=Verdana><b>Grupa:\t</b>Dom &amp; &lt;b&gt;"
                       "\r\n\r\n</td></tr><tr><td></td><td><font color=#7A7A7A face=Tahoma><b>Kontaktów:</b>\t 2"
                       "\r\n<b>Dostepnych:</b>\t 1</font></td></tr></table>"));
}

// With a single resource, the header shows "id/resource" and no per-resource rows follow; the
// footer names the net class and net id.
TEST_F(ContactHintTest, ContactHintWithOneResourceNamesItInTheHeaderWithoutRowsOrSeparator)
{
    CTreeNode* anna =
        Add(QStringLiteral("anna"), QStringLiteral("Anna"), QStringLiteral("Dom"), 1, 0, QStringLiteral("w pracy"));
    anna->SetIconState(QStringLiteral("TEST/Icon"), 0);
    anna->resources.push_back({QStringLiteral("dom"), QStringLiteral("w pracy"), 1, 0, 0});
    EXPECT_EQ(list.BuildContactHint(anna, Lender()),
              QStringLiteral("<table><tr><td valign=top><table><tr><td valign=top><ximage align=top handle=1> "
                             "<b>Anna</b> (anna/dom)</td><td valign=top></td></tr><tr><td colspan=2 valign=top>"
                             "<font size=3 color=#999999>w pracy</font></td></tr><tr><td colspan=2 valign=top></td>"
                             "</tr></table></td><td></td></tr><tr><td colspan=2 align=right><hr color=#EEEEEE>\r\n"
                             "<font color=#BABABA>Sieć: TEST :: 1</font></td></tr></table>"));
}

// The avatar is lent first and gets handle 1. Resource b's status 4 gets handle 3, while c's
// status 9 lies outside the set's 1-to-7 map and its expected text carries handle 0.
TEST_F(ContactHintTest, ContactHintWithThreeResourcesListsTheLaterTwoAndTheHooksLines)
{
    g_hookLine = QStringLiteral("<i>od wtyczki</i>");
    g_pEventManager->HookEvent(ZAQ_EVENT_HINT_DATA_REQUEST, HintHook);
    CTreeNode* anna = Add(QStringLiteral("anna"), QStringLiteral("Anna"), QStringLiteral("Dom"));
    anna->SetIconState(QStringLiteral("TEST/Icon"), 0);
    anna->resources = {{QStringLiteral("a"), QStringLiteral("A"), 1, 0, 0},
                       {QStringLiteral("b"), QStringLiteral("B"), 4, 0, 0},
                       {QStringLiteral("c"), QStringLiteral("C"), 9, 0, 0}};
    QImage picture(400, 300, QImage::Format_ARGB32);
    picture.fill(Qt::green);
    anna->avatar = CxImage(picture);
    const QString hint = list.BuildContactHint(anna, Lender());
    EXPECT_TRUE(hint.contains(QStringLiteral(" <b>Anna</b> (anna/a)</td>")));
    EXPECT_TRUE(hint.contains(QStringLiteral("<tr><td valign=top><ximage handle=3> Zasób: <b>b</b></td><td valign=top>"
                                             "</td></tr><tr><td colspan=2 valign=top><font size=3 color=#999999>B"
                                             "</font></td></tr><tr><td valign=top><ximage handle=0> Zasób: <b>c</b>")));
    EXPECT_TRUE(hint.contains(QStringLiteral("<tr><td colspan=2 valign=top><hr color=#EEEEEE>\r\n<i>od wtyczki</i>\r\n"
                                             "</td></tr></table></td><td><ximage handle=1 maxh=220 maxw=220></td>")));
    EXPECT_EQ(lent.at(&anna->avatar), 1u);
}

// Record kind 2 makes the meta item; the member is moved under it, and its name is escaped while
// its id and description are listed.
TEST_F(ContactHintTest, MetaHintListsEveryMember)
{
    zaqContact meta = Record(QStringLiteral("U1"), QStringLiteral("Ola"), QStringLiteral("Dom"), 1, 0, QString(), 2);
    CTreeNode* item = list.AddContact(&meta);
    CTreeNode* member =
        Add(QStringLiteral("ola"), QStringLiteral("Ola <T>"), QStringLiteral("Dom"), 1, 0, QStringLiteral("opis"));
    list.MoveItem(member, member->parent, item);
    member->SetIconState(QStringLiteral("TEST/Icon"), 0);
    EXPECT_EQ(list.BuildMetaHint(item, Lender()),
              QStringLiteral("<table><tr><td><ximage handle=1> <b>Ola &lt;T&gt;</b> (ola)</td><td></td></tr><tr>"
                             "<td colspan=2><font size=3 color=#999999>opis</font></td></tr></table>"));
}

TEST_F(ContactHintTest, TextsFromPeersAreShownAsTextNeverAsMarkup)
{
    // Mixes markup, a quote and an already escaped entity, so the check also shows that entities
    // are escaped again rather than passed through.
    const QString hostile = QStringLiteral("<ximage handle=1>\"&lt;b&gt;<b>x</b>");
    const QString escaped = QStringLiteral("&lt;ximage handle=1&gt;&quot;&amp;lt;b&amp;gt;&lt;b&gt;x&lt;/b&gt;");
    CTreeNode* anna = Add(hostile, hostile, QStringLiteral("Dom"), 1, 0, hostile);
    anna->resources = {{hostile, hostile, 1, 0, 0}, {hostile, hostile, 2, 0, 0}};
    anna->contact.netClass = hostile;
    const QString hint = list.BuildContactHint(anna, Lender());
    EXPECT_FALSE(hint.contains(hostile));
    // Seven matches of the escaped form over the id, name, description, net class and both
    // resources' texts; no numeric character references are used.
    EXPECT_EQ(hint.count(escaped), 7);
    EXPECT_FALSE(hint.contains(QStringLiteral("&#")));
}

} // namespace
