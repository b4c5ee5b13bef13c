// The contact list's hints, written in the tip markup of the main window's tool-tip.
#include "ContactCtrl.h"
#include "GraphEntry.h"

#include "EventManager.h"
#include "ProtocolManager.h"
#include "UIToolTip.h"
#include "zaq/zaqContactList.h"

namespace {

// All item, account and resource text enters the tip markup through this one wrapper.
QString Escaped(const QString& text)
{
    return CUIToolTip::EscapeText(text);
}

// Image handles are written into the ximage tags as decimal text.
QString Number(uint64_t value)
{
    return QString::number(value);
}

// Turns an image entry into the handle that an ximage tag names, through the caller's lender. It
// gives 0 when there is no entry or no lender, and the tag is then still written with handle=0.
uint64_t LendEntry(const CContactCtrl::ImageLender& lend, const CGraphEntry* entry)
{
    return entry != nullptr && lend ? lend(&entry->image) : 0;
}

// The image the status slot holds for a status, through its status list; null when the status is not listed.
const CGraphEntry* ImageForStatus(CIconSet* slot, int32_t status)
{
    return slot != nullptr ? slot->ImageForStatus(status) : nullptr;
}

// The bottom line of a contact hint. It uses the account name when the protocol manager knows the
// contact's protocol and that name is non-empty; otherwise it falls back to network class and
// number, so class "X" with id 2 gives "Sieć: X :: 2".
QString AccountLine(const CTreeNode& item)
{
    const CProtocolEntry* entry =
        g_pProtocolManager != nullptr ? g_pProtocolManager->Find(item.contact.netClass, item.contact.netId) : nullptr;
    const QString account = entry != nullptr ? FromUtf16(entry->accountName) : QString();
    if (!account.isEmpty())
        return QStringLiteral("Konto: ") + Escaped(account);
    return QStringLiteral("Sieć: %1 :: %2").arg(Escaped(item.contact.netClass), QString::number(item.contact.netId));
}

// Lets event listeners add text to a contact's hint. The request points at the local string, so
// only what listeners write before FireEvent returns is seen. Nothing written gives an empty
// result; otherwise the text follows a light horizontal rule.
QString HookText(CTreeNode& item)
{
    QString text;
    zaqContactId contact{};
    item.contact.AsContactId(contact);
    zaqHintRequest request{sizeof(zaqHintRequest), zaqHintContact, ZAQ_HINT_LOCATION_MAIN_WINDOW, &contact, &text};
    if (g_pEventManager != nullptr)
        g_pEventManager->FireEvent(ZAQ_EVENT_HINT_DATA_REQUEST, reinterpret_cast<zaqWParam>(&request), 0);
    if (text.isEmpty())
        return text;
    return QStringLiteral("<hr color=#EEEEEE>\r\n") + text;
}

// Rows for each resource after the first, because BuildContactHint already names the first one in
// the heading. With fewer than two resources no rows are made. Each resource's status is turned
// into an image through the contact's status slot, and the third cell is left empty.
QString ResourceRows(CTreeNode& item, const CContactCtrl::ImageLender& lend)
{
    QString rows;
    if (item.resources.size() < 2)
        return rows;
    // The slot is fetched once and shared by all rows; with no slot, every row gets handle 0.
    CIconSet* slot = item.StatusIcon();
    for (size_t index = 1; index < item.resources.size(); ++index) {
        const ContactResource& resource = item.resources[index];
        rows += QStringLiteral("<tr><td valign=top><ximage handle=%1> Zasób: <b>%2</b></td><td valign=top>%3</td></tr>"
                               "<tr><td colspan=2 valign=top><font size=3 color=#999999>%4</font></td></tr>")
                    .arg(Number(LendEntry(lend, ImageForStatus(slot, resource.status))), Escaped(resource.name),
                         QString(), Escaped(resource.description));
    }
    return rows;
}

} // namespace

// Builds a two-column table. The left column holds the heading, the description, the further
// resource rows and the hook text. The heading is status image, name, id and, when there are
// resources, "/" plus the first resource's name. The right column holds the avatar, and the
// account line runs along the bottom.
QString CContactCtrl::BuildContactHint(CTreeNode* item, const ImageLender& lend)
{
    // The avatar tag is written only for a valid picture and a present lender, and it is capped at
    // 220×220.
    const QString avatar = item->avatar.IsValid() && lend
                               ? QStringLiteral("<ximage handle=%1 maxh=220 maxw=220>").arg(Number(lend(&item->avatar)))
                               : QString();
    const QString account = AccountLine(*item);
    const QString hooks = HookText(*item);
    CIconSet* slot = item->StatusIcon();
    // The heading image is the slot's current image, not one looked up by status as the resource
    // rows do.
    const uint64_t statusImage = slot != nullptr ? LendEntry(lend, CTreeNode::CurrentImage(*slot)) : 0;
    const QString rows = ResourceRows(*item, lend);
    const bool resources = !item->resources.empty();
    return QStringLiteral(
               "<table><tr><td valign=top><table><tr><td valign=top><ximage align=top handle=%1> <b>%2</b> (%3%4%5)"
               "</td><td valign=top>%6</td></tr><tr><td colspan=2 valign=top><font size=3 color=#999999>%7</font>"
               "</td></tr>%8<tr><td colspan=2 valign=top>%9</td></tr></table></td><td>%10</td></tr>"
               "<tr><td colspan=2 align=right><hr color=#EEEEEE>\r\n<font color=#BABABA>%11</font></td></tr></table>")
        .arg(Number(statusImage), Escaped(item->displayName), Escaped(item->contact.contactId),
             resources ? QStringLiteral("/") : QString(), resources ? Escaped(item->resources.front().name) : QString(),
             QString(), Escaped(item->description), rows, hooks, avatar, account);
}

// Counts only the group's direct children, walking the sibling chain from firstChild; the
// available count comes from CountAvailable. The first cell is always empty.
QString CContactCtrl::BuildGroupHint(CTreeNode* group)
{
    int all = 0;
    for (CTreeNode* child = group->firstChild; child != nullptr; child = child->next)
        ++all;
    return QStringLiteral("<table><tr><td>%1</td><td><font color=#444444 face=Verdana><b>Grupa:\t</b>%2\r\n\r\n</td>"
                          "</tr><tr><td></td><td><font color=#7A7A7A face=Tahoma><b>Kontaktów:</b>\t %3\r\n"
                          "<b>Dostepnych:</b>\t %4</font></td></tr></table>")
        .arg(QString(), Escaped(group->displayName), QString::number(all), QString::number(CountAvailable(group)));
}

// One heading row and one description row per direct member, in sibling order. The layout matches
// a contact heading but has no resource part and no avatar.
QString CContactCtrl::BuildMetaHint(CTreeNode* meta, const ImageLender& lend)
{
    QString hint = QStringLiteral("<table>");
    for (CTreeNode* member = meta->firstChild; member != nullptr; member = member->next) {
        CIconSet* slot = member->StatusIcon();
        const uint64_t image = slot != nullptr ? LendEntry(lend, CTreeNode::CurrentImage(*slot)) : 0;
        hint += QStringLiteral("<tr><td><ximage handle=%1> <b>%2</b> (%3)</td><td>%4</td></tr><tr><td colspan=2>"
                               "<font size=3 color=#999999>%5</font></td></tr>")
                    .arg(Number(image), Escaped(member->displayName), Escaped(member->contact.contactId), QString(),
                         Escaped(member->description));
    }
    return hint + QStringLiteral("</table>");
}

// Order of choice: no item under the point gives an empty hint. An icon under the point wins next:
// its prepare callback's text is used when it returns non-zero, even if that text is empty. Then
// comes the icon's fixed hint, and only then a hint built by item kind.
QString CContactCtrl::BuildHint(const QPoint& point, const ImageLender& lend)
{
    CTreeNode* item = HitTest(point);
    if (item == nullptr)
        return QString();
    if (CIconSet* icon = IconAt(item, point)) {
        if (icon->prepare != nullptr) {
            QString text;
            // The request holds name.c_str(), so the UTF-16 copy must outlive the prepare call.
            const std::u16string name = icon->name.toStdU16String();
            zaqContactId contact{};
            item->contact.AsContactId(contact);
            zaqHintRequest request{sizeof(zaqHintRequest), zaqIconPrepareHint, name.c_str(), &contact, &text};
            if (icon->prepare(&request, 0) != 0)
                return text;
        }
        if (!icon->hint.isEmpty())
            return icon->hint;
    }
    switch (item->kind) {
    case IContactListItem::kGroup:
        return BuildGroupHint(item);
    case IContactListItem::kMetaContact:
        return BuildMetaHint(item, lend);
    // Any kind other than group or meta-contact, kContact included, gets the contact hint.
    default:
        return BuildContactHint(item, lend);
    }
}
