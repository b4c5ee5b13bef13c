/*
 * Keeps the contact list as a tree of CTreeNode items: groups, contacts and meta-contacts under an
 * owned root, each parent holding a singly linked child chain with a cached last child. It also
 * handles the list's keyboard, mouse, scrolling and filter-bar input. Every item is made by
 * NewItem and ended by FreeItem. Between those calls it is tracked in m_liveItems and the hashed
 * key index, and may also be in m_metaContacts and m_waitingForSort. Changes set m_bDirty until
 * SortItems or SortFirstLevel reorders the tree. Clicks and keys change the selection and are
 * reported through m_notify, and the expanded state of groups and meta-contacts is kept in an XML
 * file under the profile folder.
 */
#include "ContactCtrl.h"

#include "LogSink.h"
#include "MessageRouter.h"
#include "ProfileManager.h"
#include "ProtocolManager.h"
#include "UiSettings.h"
#include "XmlFile.h"

#include "Button.h"
#include "ComboBox.h"
#include "Keys.h"
#include "PaintDC.h"
#include "ResourceException.h"
#include "System.h"

#include <QApplication>
#include <QCollator>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>
#include <cstdlib>
#include <set>

namespace {

// OnChar beeps only once the typed prefix is longer than this: a search of 20 characters still
// takes one more, so it can reach 21.
constexpr UINT kMaxSearchLength = 20;
// Wheel delta per scrolled line: a standard notch of 120 gives 120 / 20 = 6 line steps in
// OnMouseWheel.
constexpr int kWheelStep = 20;
// Offsets into an item's rectangle, so that a simulated click at its top-left plus the offset
// lands inside the row that HitTest finds.
constexpr int kEnterOffsetX = 44;
constexpr int kEnterOffsetY = 10;
constexpr int kContextOffset = 10;
constexpr int kScrollExtra = 8;
constexpr UINT kKeyF = 'F';
// Relative to ProfileDir(); with no profile manager the path stays relative.
const QString kGroupStateFile = QStringLiteral(".db/groups.xml");
const QString kAll = QStringLiteral("<Wszystkie>");

BYTE FontQuality(int quality)
{
    // Setting 1 maps to antialiased text, 2 to ClearType, and any other value to the default
    // quality.
    switch (quality) {
    case 1:
        return ANTIALIASED_QUALITY;
    case 2:
        return CLEARTYPE_QUALITY;
    default:
        return DEFAULT_QUALITY;
    }
}

// Names compare as the Polish locale orders them, case ignored.
const QCollator& NameCollator()
{
    // Built once on first use and shared by every sort, so each comparison does not set up a new
    // collator.
    static const QCollator collator = [] {
        QCollator polish(QLocale(QLocale::Polish, QLocale::Poland));
        polish.setCaseSensitivity(Qt::CaseInsensitive);
        return polish;
    }();
    return collator;
}

QString ProfileDir()
{
    // Empty when no profile manager exists yet, which makes the files that callers join to it
    // relative paths.
    return g_pProfileManager != nullptr ? g_pProfileManager->GetProfileDir() : QString();
}

} // namespace

const QString CContactCtrl::kWindowClass = QStringLiteral("1D60EF61-DE44-4eb8-A672-AE0461C85830");

// The root node is never indexed, selected or drawn; it only anchors the first-level chain.
CContactCtrl::CContactCtrl() : m_pRoot(std::make_unique<CTreeNode>())
{
    m_pRoot->kind = 0;
    // The window class is registered only once per process; a failed registration throws, so no
    // half-made control exists.
    if (!IsWindowClassRegistered(kWindowClass) &&
        !RegisterWindowClass(kWindowClass, CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS, LoadCursor(nullptr, IDC_ARROW)))
        AfxThrowResourceException();
}

CContactCtrl::~CContactCtrl()
{
    // Only the children are freed here; the root itself is released by its unique_ptr.
    DeleteChildren(m_pRoot.get());
}

BOOL CContactCtrl::Create(const RECT& rect, CWnd* parent, UINT id)
{
    if (!CWnd::Create(kWindowClass, QString(), WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect, parent, id))
        return FALSE;
    // Strong focus lets the list receive the typed keys that drive the incremental search.
    setFocusPolicy(Qt::StrongFocus);
    m_pScrollBar = new QScrollBar(Qt::Vertical, this);
    SetDlgCtrlID(m_pScrollBar, kScrollBar);
    m_pScrollBar->hide();
    // ScrollTo calls setValue, which emits valueChanged again. The check against m_nScrollPos
    // stops that echo from scrolling a second time, so only moves made by the user reach
    // OnVScroll.
    QObject::connect(m_pScrollBar, &QScrollBar::valueChanged, this, [this](int value) {
        if (value != m_nScrollPos)
            OnVScroll(SB_THUMBPOSITION, static_cast<UINT>(value), m_pScrollBar);
    });
    return TRUE;
}

// ---- tree ----

CTreeNode* CContactCtrl::NewItem(CTreeNode* parent)
{
    // The new item is live and knows its parent but is not linked into any child chain; the caller
    // must AppendChild it or it will never be found by a tree walk.
    auto* item = new CTreeNode;
    item->parent = parent;
    m_liveItems.insert(item);
    return item;
}

void CContactCtrl::AppendChild(CTreeNode* parent, CTreeNode* item)
{
    item->parent = parent;
    item->next = nullptr;
    CTreeNode* last = parent->lastChild;
    // The cached lastChild is trusted only while it still has this parent and ends the chain.
    // Otherwise the chain is walked. For example, a parent with children A then B and a null cache
    // walks to B and links the item after it.
    if (last == nullptr || last->parent != parent || last->next != nullptr) {
        last = parent->firstChild;
        while (last != nullptr && last->next != nullptr)
            last = last->next;
    }
    (last != nullptr ? last->next : parent->firstChild) = item;
    parent->lastChild = item;
}

// A parentless item is in no chain. The parent pointer is left as it is for the caller, which
// MoveItem relies on.
void CContactCtrl::Unlink(CTreeNode* item)
{
    if (item->parent == nullptr)
        return;
    CTreeNode* previous = nullptr;
    // The loop walks the chain through a pointer to the link itself, so removing the first child
    // and removing a later one are the same assignment.
    for (CTreeNode** link = &item->parent->firstChild; *link != nullptr; link = &(*link)->next) {
        if (*link == item) {
            *link = item->next;
            break;
        }
        previous = *link;
    }
    // The predecessor becomes the new tail; when the removed item was the only child, previous is
    // null and the parent's tail empties.
    if (item->parent->lastChild == item)
        item->parent->lastChild = previous;
    item->next = nullptr;
}

void CContactCtrl::FreeItem(CTreeNode* item)
{
    // The item leaves every set and the key index before it is deleted. The index still hashes
    // item->key, so the key must not have changed since it was indexed.
    m_liveItems.remove(item);
    m_metaContacts.remove(item);
    m_waitingForSort.remove(item);
    IndexKey(item, false);
    // The listener and the message router are told while the pointer is still valid, so they can
    // drop their references before the delete.
    if (m_itemListener)
        m_itemListener(item);
    if (g_pMessageRouter != nullptr)
        g_pMessageRouter->DetachContactItem(item);
    delete item;
}

void CContactCtrl::DeleteChildren(CTreeNode* item)
{
    // The child chain is detached first, and each next pointer is read before its item is freed.
    // Freeing is post-order: grandchildren go before their parent.
    CTreeNode* child = item->firstChild;
    item->firstChild = nullptr;
    item->lastChild = nullptr;
    while (child != nullptr) {
        CTreeNode* const following = child->next;
        DeleteChildren(child);
        FreeItem(child);
        child = following;
    }
}

void CContactCtrl::IndexKey(CTreeNode* item, bool add)
{
    // Items are indexed by the hash of their key, so several items, or items with different keys
    // that hash alike, can share one entry: the first item plus a list of others.
    std::lock_guard lock(m_lock);
    if (add) {
        KeyedItems& keyed = m_keyIndex[HashedKey(item->key)];
        if (keyed.first == nullptr)
            keyed.first = item;
        else
            keyed.others.push_back(item);
        return;
    }
    const auto entry = m_keyIndex.find(HashedKey(item->key));
    if (entry == m_keyIndex.end())
        return;
    KeyedItems& keyed = *entry;
    // When the first item leaves, the last of the others takes its place; the entry is erased only
    // when nothing is left in it.
    if (keyed.first == item) {
        if (keyed.others.empty()) {
            m_keyIndex.erase(entry);
            return;
        }
        keyed.first = keyed.others.back();
        keyed.others.pop_back();
        return;
    }
    std::erase(keyed.others, item);
}

CTreeNode* CContactCtrl::FindUnnamedGroup() const
{
    // Only first-level groups are searched, because AddGroup hangs a group without a known parent
    // under the root.
    for (CTreeNode* group = m_pRoot->firstChild; group != nullptr; group = group->next)
        if (group->kind == IContactListItem::kGroup && group->key.isEmpty())
            return group;
    return nullptr;
}

CTreeNode* CContactCtrl::AddGroup(const QString& key, const QString& parentKey, const QString& displayName)
{
    // An unknown or empty parent key puts the group at the first level.
    CTreeNode* parent = parentKey.isEmpty() ? nullptr : FindItemByKey(parentKey);
    if (parent == nullptr)
        parent = m_pRoot.get();
    CTreeNode* group = NewItem(parent);
    group->kind = IContactListItem::kGroup;
    group->key = key;
    // An empty key is indexed too, but FindItemByKey never returns it; the unnamed group is
    // reached through FindUnnamedGroup.
    IndexKey(group, true);
    group->displayName = displayName;
    group->groupName = displayName;
    group->AddIcon(QStringLiteral("IC/Group"), 0, QString());
    // A group with no saved entry starts expanded; its icon state follows the flag (1 expanded, 0
    // collapsed).
    group->expanded = SavedExpanded(QStringLiteral("group"), key);
    group->SetIconState(QStringLiteral("IC/Group"), group->expanded ? 1 : 0);
    AppendChild(parent, group);
    m_bDirty = true;
    Invalidate();
    return group;
}

namespace {

// The record's group name to find its group by: its own text where it needs no decoding, so that adding a contact to a
// group that exists copies nothing. Only for the look-up: the text stays the caller's.
QString GroupNameForLookUp(const char16_t* text)
{
    if (text == nullptr)
        return QString();
    const QStringView view(text);
    // Text that starts with a byte-order mark is passed through FromUtf16 instead of being viewed
    // raw.
    if (!view.isEmpty() && (view.front() == QChar::ByteOrderMark || view.front() == QChar::ByteOrderSwapped))
        return FromUtf16(text);
    // fromRawData copies nothing, so the result is valid only while the record's group text lives,
    // which is why it is used just for the look-up.
    return QString::fromRawData(reinterpret_cast<const QChar*>(text), view.size());
}

} // namespace

// Contacts with an empty group name share one unnamed group: a key lookup never finds an empty key, so the group is
// found among the root's groups by its (empty) name.
CTreeNode* CContactCtrl::AddContact(zaqContact* record)
{
    if (record == nullptr)
        return nullptr;
    m_bDirty = true;
    // Group names double as group keys here: a named group is looked up by its name through the
    // key index.
    const QString groupName = GroupNameForLookUp(record->group);
    CTreeNode* group = groupName.isEmpty() ? FindUnnamedGroup() : FindItemByKey(groupName);
    if (group == nullptr) {
        const QString ownName = FromUtf16(record->group);
        group = AddGroup(ownName, QString(), ownName);
    }

    CTreeNode* item = nullptr;
    // Only update records reuse an existing item; any other record makes a new item even when one
    // with the same key exists, and the index then holds both.
    if ((record->flags & zaqContactUpdate) != 0) {
        item = FindItemByKey(ContactKey(record->contact));
        if (item != nullptr && item->parent != group)
            MoveItem(item, item->parent, group);
    }
    // An existing item was already relinked by MoveItem, so only a new item is appended, at the
    // end of its group's chain.
    const bool created = item == nullptr;
    if (created)
        item = NewItem(group);
    // The meta icon is added only once per item, and the saved expanded state is read only then,
    // keyed by the contact id.
    if (record->kind == IContactListItem::kMetaContact && item->FindIcon(QStringLiteral("IC/Meta")) == nullptr) {
        item->AddIcon(QStringLiteral("IC/Meta"), 0, QString());
        item->expanded = SavedExpanded(QStringLiteral("meta"), FromUtf16(record->contact.contactId));
        item->SetIconState(QStringLiteral("IC/Meta"), item->expanded ? 1 : 0);
    }
    // The old index entry must go before Assign, which may change the key; otherwise a later
    // removal would look under the new hash and miss the stale entry.
    if (!created)
        IndexKey(item, false);
    // Membership in m_metaContacts follows the kind after Assign, so an item that stops being a
    // meta-contact leaves RefreshMetaContacts' set.
    item->Assign(*record, group);
    if (item->kind == IContactListItem::kMetaContact)
        m_metaContacts.insert(item);
    else
        m_metaContacts.remove(item);
    IndexKey(item, true);
    if (g_pMessageRouter != nullptr)
        g_pMessageRouter->BindContactItem(record->contact, item);
    if (created)
        AppendChild(group, item);
    // The record gets the item back, so the caller can reach the node it was bound to.
    record->item = item;
    Invalidate();
    return item;
}

void CContactCtrl::MoveItem(CTreeNode* item, CTreeNode* oldParent, CTreeNode* newParent)
{
    // oldParent is only compared with newParent; Unlink works from the item's own parent pointer.
    if (item == nullptr || newParent == nullptr || oldParent == newParent)
        return;
    Unlink(item);
    item->parent = newParent;
    // A moved item is put at the front of the new parent's chain, not the end; its place is
    // settled by the next sort.
    item->next = newParent->firstChild;
    newParent->firstChild = item;
    if (newParent->lastChild == nullptr)
        newParent->lastChild = item;
    m_bDirty = true;
}

void CContactCtrl::DeleteItem(CTreeNode* item, bool repaint)
{
    if (item == nullptr)
        return;
    m_bDirty = true;
    DeleteChildren(item);
    // Deleting the root clears the whole tree but keeps the root node itself.
    if (item != m_pRoot.get()) {
        Unlink(item);
        FreeItem(item);
    }
    if (repaint)
        Invalidate();
}

template <typename Predicate>
void CContactCtrl::Collect(CTreeNode* first, Predicate predicate, std::vector<CTreeNode*>& out)
{
    // Pre-order walk over every item, collapsed or not: an item comes before its children, and
    // children before later siblings.
    for (CTreeNode* item = first; item != nullptr; item = item->next) {
        if (predicate(item))
            out.push_back(item);
        Collect(item->firstChild, predicate, out);
    }
}

int CContactCtrl::DeleteProtocolItems(const QString& netClass, int32_t netId)
{
    // Updates stay off while many items are removed, so the list repaints once at the end instead
    // of once per item.
    setUpdatesEnabled(false);
    std::vector<CTreeNode*> items;
    Collect(
        m_pRoot->firstChild,
        [&](CTreeNode* item) { return item->contact.netClass == netClass && item->contact.netId == netId; }, items);
    // Deleting an item deletes what lies under it: an item collected below one already gone is skipped.
    for (CTreeNode* item : items)
        if (IsLiveItem(item))
            DeleteItem(item, false);
    setUpdatesEnabled(true);
    Invalidate();
    // The result is always 1, whether or not any item matched.
    return 1;
}

int CContactCtrl::SetProtocolOffline(const QString& netClass, int32_t netId)
{
    setUpdatesEnabled(false);
    m_bDirty = true;
    std::vector<CTreeNode*> items;
    Collect(
        m_pRoot->firstChild,
        [&](CTreeNode* item) { return item->contact.netClass == netClass && item->contact.netId == netId; }, items);
    for (CTreeNode* item : items) {
        item->status = CTreeNode::kStatusUnavailable;
        item->description.clear();
        item->resources.clear();
        // listState is only raised, never lowered: a state already above 2 is kept.
        item->listState = std::max(item->listState, 2);
        if (CIconSet* slot = item->FindIcon(netClass + QStringLiteral("/Icon"))) {
            // The network's icon slot shows the image mapped to the unavailable status, the first
            // such entry in its status map, and loses its overlay.
            for (const auto& [status, index] : slot->statusMap)
                if (status == CTreeNode::kStatusUnavailable) {
                    slot->currentStatus = index;
                    break;
                }
            slot->currentOverlay = -1;
        }
        if (g_pMessageRouter != nullptr)
            g_pMessageRouter->UpdateChatTitle(item);
    }
    setUpdatesEnabled(true);
    Invalidate();
    return 1;
}

CTreeNode* CContactCtrl::FindItemByKey(const QString& key)
{
    std::lock_guard lock(m_lock);
    m_bDirty = true;
    if (key.isEmpty())
        return nullptr;
    const auto entry = m_keyIndex.constFind(HashedKey(key));
    if (entry == m_keyIndex.cend())
        return nullptr;
    // With a single item in the entry, that item is returned without comparing keys.
    if (entry->others.empty())
        return entry->first;
    // Several items share the key: the first of them in the tree's order counts.
    std::function<CTreeNode*(CTreeNode*)> walk = [&](CTreeNode* from) -> CTreeNode* {
        // A recursive lambda needs std::function so that it can call itself; the lock stays held
        // for the whole walk.
        for (CTreeNode* item = from; item != nullptr; item = item->next) {
            if (item->key == key)
                return item;
            if (CTreeNode* inner = walk(item->firstChild))
                return inner;
        }
        return nullptr;
    };
    return walk(m_pRoot->firstChild);
}

CTreeNode* CContactCtrl::FindContact(const QString& contactId, const QString& netClass)
{
    std::lock_guard lock(m_lock);
    // Both the contact id and the network class must be given; the first pre-order match wins,
    // collapsed branches included.
    if (contactId.isEmpty() || netClass.isEmpty())
        return nullptr;
    std::function<CTreeNode*(CTreeNode*)> walk = [&](CTreeNode* first) -> CTreeNode* {
        for (CTreeNode* item = first; item != nullptr; item = item->next) {
            if (item->contact.contactId == contactId && item->contact.netClass == netClass)
                return item;
            if (CTreeNode* inner = walk(item->firstChild))
                return inner;
        }
        return nullptr;
    };
    return walk(m_pRoot->firstChild);
}

void CContactCtrl::GetSelectedItems(std::vector<CTreeNode*>& items)
{
    items.clear();
    // Only the children of expanded items are visited, so a selected item under a collapsed parent
    // is not returned, unlike FirstSelected.
    std::lock_guard lock(m_lock);
    std::function<void(CTreeNode*)> walk = [&](CTreeNode* first) {
        for (CTreeNode* item = first; item != nullptr; item = item->next) {
            if (item->selected)
                items.push_back(item);
            if (item->expanded)
                walk(item->firstChild);
        }
    };
    walk(m_pRoot->firstChild);
}

int CContactCtrl::EnumItems(const EnumItemsCallback& callback, uintptr_t userValue)
{
    std::vector<CTreeNode*> items;
    Collect(
        m_pRoot->firstChild, [](CTreeNode*) { return true; }, items);
    for (CTreeNode* item : items) {
        // The UTF-16 copies live until the end of this iteration, so the record's pointers are
        // valid only during the callback call.
        const std::u16string contactId = item->contact.contactId.toStdU16String();
        const std::u16string netClass = item->contact.netClass.toStdU16String();
        const std::u16string name = item->displayName.toStdU16String();
        const std::u16string group = item->groupName.toStdU16String();
        zaqContact record{};
        record.size = sizeof(zaqContact);
        record.contact.contactId = contactId.c_str();
        record.contact.netClass = netClass.c_str();
        record.contact.netId = item->contact.netId;
        record.displayName = name.c_str();
        record.group = group.c_str();
        record.kind = item->kind;
        // A non-zero answer from the callback stops the walk and yields -1; reaching the end
        // yields 0.
        if (callback(&record, userValue) != 0)
            return -1;
    }
    return 0;
}

void CContactCtrl::FillContactCombo(QComboBox* combo)
{
    std::vector<CTreeNode*> items;
    Collect(
        m_pRoot->firstChild, [](CTreeNode* item) { return item->kind == IContactListItem::kContact; }, items);
    for (CTreeNode* item : items) {
        const QString text = QStringLiteral("%1 (%2/%3::%4)")
                                 .arg(item->displayName, item->contact.contactId, item->contact.netClass,
                                      QString::number(item->contact.netId));
        // The item's address is stored as plain data. IsLiveItem can later tell whether it still
        // names an item.
        combo->addItem(text, QVariant::fromValue(reinterpret_cast<quintptr>(item)));
    }
}

void CContactCtrl::FillGroupCombo(QComboBox* combo)
{
    std::vector<CTreeNode*> items;
    Collect(
        m_pRoot->firstChild, [](CTreeNode* item) { return item->kind == IContactListItem::kGroup; }, items);
    for (CTreeNode* item : items)
        combo->addItem(item->displayName);
}

bool CContactCtrl::IsLiveItem(const void* item) const
{
    std::lock_guard lock(m_lock);
    return item != nullptr && m_liveItems.contains(item);
}

CTreeNode* CContactCtrl::PickMetaSubcontact(CTreeNode* first, CxImage** avatar)
{
    if (avatar != nullptr)
        *avatar = nullptr;
    // An empty chain yields no subcontact and leaves the avatar null.
    if (first == nullptr)
        return nullptr;
    if (avatar != nullptr && first->avatar.IsValid())
        *avatar = &first->avatar;
    // A single subcontact is returned as it is, without the status rewrite below.
    if (first->next == nullptr)
        return first;
    CTreeNode* chosen = nullptr;
    for (CTreeNode* item = first; item != nullptr; item = item->next) {
        // A status of 0 is rewritten in place to unavailable, so it ranks as unavailable in the
        // comparison and stays so afterwards.
        if (item->status == 0)
            item->status = CTreeNode::kStatusUnavailable;
        // The avatar falls back to the last subcontact with a valid one; the chosen item's own
        // avatar overrides that further down.
        if (item != first && avatar != nullptr && item->avatar.IsValid())
            *avatar = &item->avatar;
        if (chosen == nullptr) {
            chosen = item;
            continue;
        }
        // The lowest status wins. On a tie the longer description wins, and on equal lengths a
        // later item of the network class named below wins. For example, with A (status 3, "x")
        // and B (status 3, "xy"), B is chosen.
        if (item->status < chosen->status) {
            chosen = item;
        } else if (item->status == chosen->status) {
            if (item->description.size() > chosen->description.size())
                chosen = item;
            else if (item->description.size() == chosen->description.size() && item->contact.netClass == u"TLEN")
                chosen = item;
        }
    }
    if (avatar != nullptr && chosen->avatar.IsValid())
        *avatar = &chosen->avatar;
    return chosen;
}

void CContactCtrl::SortChildren(CTreeNode* parent)
{
    // Collation keys are kept by the items: the list sorts again on every change of presence. A key and a direct
    // comparison of the names order alike, so items with and without keys sort together.
    struct Entry
    {
        CTreeNode* item;
        const QCollatorSortKey* name;
    };
    std::vector<Entry> children;
    for (CTreeNode* item = parent->firstChild; item != nullptr; item = item->next)
        children.push_back({item, item->KeptSortKey(NameCollator())});
    std::stable_sort(children.begin(), children.end(), [](const Entry& a, const Entry& b) {
        // listState is compared as unsigned, so a negative state sorts after every non-negative
        // one; for example -1 becomes 4294967295.
        const auto stateA = static_cast<uint32_t>(a.item->listState);
        const auto stateB = static_cast<uint32_t>(b.item->listState);
        if (stateA != stateB)
            return stateA < stateB;
        if (a.name != nullptr && b.name != nullptr)
            return a.name->compare(*b.name) < 0;
        return NameCollator().compare(a.item->displayName, b.item->displayName) < 0;
    });
    // The chain is rebuilt in sorted order through a pointer to each link, and the cached tail is
    // reset, so AppendChild's cache stays right.
    CTreeNode** link = &parent->firstChild;
    for (const Entry& entry : children) {
        *link = entry.item;
        link = &entry.item->next;
    }
    *link = nullptr;
    parent->lastChild = children.empty() ? nullptr : children.back().item;
}

void CContactCtrl::SortSiblings(CTreeNode* parent)
{
    SortChildren(parent);
    // Sorting recurses into every child, collapsed or not.
    for (CTreeNode* item = parent->firstChild; item != nullptr; item = item->next)
        SortSiblings(item);
}

void CContactCtrl::SortItems()
{
    // A full sort leaves nothing waiting and clears the dirty mark.
    SortSiblings(m_pRoot.get());
    m_waitingForSort.clear();
    m_bDirty = false;
}

// The children of each first-level item wait: the layout sorts those it reaches within the list's height, and
// SortWaitingItems the rest.
void CContactCtrl::SortFirstLevel()
{
    SortChildren(m_pRoot.get());
    m_waitingForSort.clear();
    for (CTreeNode* item = m_pRoot->firstChild; item != nullptr; item = item->next)
        if (item->firstChild != nullptr)
            m_waitingForSort.insert(item);
    m_bDirty = false;
}

void CContactCtrl::SortWaitingItems()
{
    // Each waiting first-level item has its whole subtree sorted.
    for (CTreeNode* item : std::as_const(m_waitingForSort))
        SortSiblings(item);
    m_waitingForSort.clear();
}

void CContactCtrl::RefreshMetaContacts()
{
    for (CTreeNode* item : std::as_const(m_metaContacts)) {
        CxImage* avatar = nullptr;
        // Each meta-contact takes the description, list state and status of its best subcontact,
        // as chosen by PickMetaSubcontact.
        if (const CTreeNode* chosen = PickMetaSubcontact(item->firstChild, &avatar)) {
            item->description = chosen->description;
            item->listState = chosen->listState;
            item->status = chosen->status;
        } else {
            // A meta-contact with no subcontacts shows as unavailable, with no description or
            // avatar.
            item->description.clear();
            item->avatar.Destroy();
            item->listState = 2;
            item->status = CTreeNode::kStatusUnavailable;
        }
    }
}

// ---- look ----

void CContactCtrl::SetTextFont(int pointSize, bool bold, bool italic, const QString& faceName, int quality)
{
    CClientDC dc(this);
    LOGFONTW logFont;
    // A negative height asks for the character height in pixels: for example, 9 points at 96 DPI
    // gives -MulDiv(9, 96, 72) = -12.
    logFont.lfHeight = -MulDiv(pointSize, dc.GetDeviceCaps(LOGPIXELSY), 72);
    logFont.lfCharSet = DEFAULT_CHARSET;
    logFont.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    logFont.lfItalic = italic ? 1 : 0;
    logFont.lfQuality = FontQuality(quality);
    logFont.SetFaceName(faceName);
    // The old font objects are released before being created again from the new description.
    for (CFont* font : {&m_normalFont, &m_strikeFont, &m_italicFont, &m_smallFont})
        font->DeleteObject();
    m_normalFont.CreateFontIndirect(&logFont);
    // Variants of the base font: the struck-out one keeps the chosen italic, while the italic one
    // clears strike-out and forces italic.
    LOGFONTW variant = logFont;
    variant.lfStrikeOut = 1;
    m_strikeFont.CreateFontIndirect(&variant);
    variant.lfStrikeOut = 0;
    variant.lfItalic = 1;
    m_italicFont.CreateFontIndirect(&variant);
    // The small font starts again from the base, upright and one point smaller: 8 points at 96 DPI
    // gives -MulDiv(8, 96, 72) = -11 after rounding.
    variant = logFont;
    variant.lfItalic = 0;
    variant.lfHeight = -MulDiv(pointSize - 1, dc.GetDeviceCaps(LOGPIXELSY), 72);
    m_smallFont.CreateFontIndirect(&variant);
    m_nLineHeight = 24;
    Invalidate();
}

void CContactCtrl::SetBackgroundImage(const CxImage* image)
{
    m_background = image != nullptr ? *image : CxImage();
    Invalidate();
}

void CContactCtrl::SetLogoImage(const CxImage* image)
{
    m_logo = image != nullptr ? *image : CxImage();
    Invalidate();
}

void CContactCtrl::LoadTheme()
{
    m_theme.Load(ProfileDir(), g_pProfileManager != nullptr ? g_pProfileManager->GetProgramDir() : QString());
    Invalidate();
}

int CContactCtrl::DisplayFlagsOf(const UiSettings& settings)
{
    int flags = 0;
    // Each setting adds its own flag bit.
    if (settings.avatarAlign != 0)
        flags |= kAvatarAtTop;
    if (settings.avatars != 0)
        flags |= kShowAvatars;
    // Avatar modes 2 and 3 add a restricting flag on top of kShowAvatars. For example, mode 3
    // gives kShowAvatars | kAvatarsOnlySelected.
    if (settings.avatars == 2)
        flags |= kAvatarsOnlyAvailable;
    if (settings.avatars == 3)
        flags |= kAvatarsOnlySelected;
    if (settings.descEnable != 0)
        flags |= kShowDescriptions;
    if (settings.avatarFrame != 0)
        flags |= kAvatarFrame;
    if (settings.shiftDesc != 0)
        flags |= kShiftDescriptions;
    if (settings.irta != 0)
        flags |= kAfterNameIconsRight;
    if (settings.descLimit != 0)
        flags |= kLimitDescriptionLines;
    return flags;
}

void CContactCtrl::SetDisplayOptions(int flags, int lineLimit)
{
    m_nFlags = flags;
    m_nLineLimit = lineLimit;
    Invalidate();
}

// ---- group state ----

void CContactCtrl::LoadGroupState()
{
    CXmlElement root = LoadXmlFile(ProfileDir() + kGroupStateFile, XmlBackup::None);
    // A root with no name counts as a failed load, and the state already held is kept.
    if (root.name.isEmpty())
        return;
    m_groupState = std::move(root);
    m_groupState.valid = 1;
    CLogSink::WriteLog(QStringLiteral("CCTL"),
                       QString::asprintf("Group settings (%d items)", static_cast<int>(m_groupState.children.size())),
                       5);
}

void CContactCtrl::SaveGroupState()
{
    std::vector<CTreeNode*> items;
    Collect(
        m_pRoot->firstChild,
        [](CTreeNode* item) {
            return item->kind == IContactListItem::kGroup || item->kind == IContactListItem::kMetaContact;
        },
        items);
    for (CTreeNode* item : items) {
        // The stored root is named and marked valid only once there is something to store. With no
        // groups or meta-contacts and nothing loaded, no file is written.
        if (m_groupState.valid == 0) {
            m_groupState.name = QStringLiteral("groups");
            m_groupState.valid = 1;
        }
        const bool group = item->kind == IContactListItem::kGroup;
        const QString element = group ? QStringLiteral("group") : QStringLiteral("meta");
        // Groups are identified by their key and meta-contacts by their contact id, matching what
        // AddGroup and AddContact pass to SavedExpanded.
        const QString id = group ? item->key : item->contact.contactId;
        CXmlElement* entry = m_groupState.FindChildByAttribute(element, QStringLiteral("id"), id);
        // Entries for items that no longer exist stay in the file. A new entry is pointed to only
        // right after it was pushed, before the next push could move it.
        if (entry == nullptr) {
            CXmlElement added;
            added.name = element;
            added.valid = 1;
            added.SetAttribute(QStringLiteral("id"), id);
            m_groupState.children.push_back(std::move(added));
            entry = &m_groupState.children.back();
        }
        entry->SetAttributeInt(QStringLiteral("expanded"), item->expanded ? 1 : 0);
    }
    if (m_groupState.valid != 0)
        SaveXmlFile(ProfileDir() + kGroupStateFile, m_groupState, XmlBackup::None);
}

bool CContactCtrl::SavedExpanded(const QString& element, const QString& id)
{
    const CXmlElement* entry = m_groupState.FindChildByAttribute(element, QStringLiteral("id"), id);
    // An item without a saved entry is expanded.
    if (entry == nullptr)
        return true;
    // An entry lacking the attribute reads as empty text, which converts to 0 and means collapsed.
    return entry->GetAttribute(QStringLiteral("expanded"), QString()).toInt() != 0;
}

// ---- input ----

CTreeNode* CContactCtrl::HitTest(const QPoint& point) const
{
    std::function<CTreeNode*(CTreeNode*)> walk = [&](CTreeNode* first) -> CTreeNode* {
        for (CTreeNode* item = first; item != nullptr; item = item->next) {
            QRect rect = item->itemRect;
            // The hit area runs from x = 4 to the item's right edge whatever its indentation, so
            // clicks left of an indented name still hit the row.
            rect.setLeft(4);
            if (item->visible && rect.contains(point))
                return item;
            // Only expanded branches are searched, matching what is laid out on screen.
            if (item->expanded)
                if (CTreeNode* inner = walk(item->firstChild))
                    return inner;
        }
        return nullptr;
    };
    return walk(m_pRoot->firstChild);
}

CIconSet* CContactCtrl::IconAt(CTreeNode* item, const QPoint& point)
{
    if (item == nullptr)
        return nullptr;
    // The first icon whose valid area contains the point is returned.
    for (CIconSet& slot : item->icons)
        if (slot.area.isValid() && slot.area.contains(point))
            return &slot;
    return nullptr;
}

void CContactCtrl::SetExpanded(CTreeNode* item, bool expanded)
{
    item->expanded = expanded;
    // Both toggle icons are set, so one call serves groups and meta-contacts alike.
    item->SetIconState(QStringLiteral("IC/Group"), expanded ? 1 : 0);
    item->SetIconState(QStringLiteral("IC/Meta"), expanded ? 1 : 0);
}

void CContactCtrl::Notify(std::vector<CTreeNode*>& items, UINT message, CIconSet* icon)
{
    // Without a notify callback, clicks still change the selection but nothing is reported.
    if (m_notify)
        m_notify(items, GetParent(), message, icon, 0, 0);
}

void CContactCtrl::NotifyOne(CTreeNode* item, UINT message, CIconSet* icon)
{
    std::vector<CTreeNode*> items{item};
    Notify(items, message, icon);
}

void CContactCtrl::ClearSelection(CTreeNode* first)
{
    // Clears every item, collapsed branches included.
    for (CTreeNode* item = first; item != nullptr; item = item->next) {
        item->selected = false;
        ClearSelection(item->firstChild);
    }
}

CTreeNode* CContactCtrl::FirstSelected(CTreeNode* first) const
{
    // Pre-order over the whole tree, collapsed branches included.
    for (CTreeNode* item = first; item != nullptr; item = item->next) {
        if (item->selected)
            return item;
        if (CTreeNode* inner = FirstSelected(item->firstChild))
            return inner;
    }
    return nullptr;
}

void CContactCtrl::EndSearch()
{
    m_strSearch.clear();
    KillTimer(kSearchTimer);
}

void CContactCtrl::OnChar(UINT character)
{
    // Backspace always shortens the search, even at the length limit; any other key beeps once the
    // search already exceeds kMaxSearchLength.
    if (character == VK_BACK) {
        m_strSearch.chop(1);
    } else if (static_cast<UINT>(m_strSearch.size()) > kMaxSearchLength) {
        QApplication::beep();
        return;
    } else {
        const QChar typed(static_cast<char16_t>(character));
        // Only printable characters other than Tab extend the search.
        if (typed.isPrint() && character != VK_TAB)
            m_strSearch.append(typed);
    }
    if (!m_strSearch.isEmpty()) {
        // Only the first selected item is deselected before the new match is selected.
        if (CTreeNode* selected = FirstSelected(m_pRoot->firstChild))
            selected->selected = false;
        CTreeNode* match = nullptr;
        std::function<CTreeNode*(CTreeNode*)> walk = [&](CTreeNode* first) -> CTreeNode* {
            for (CTreeNode* item = first; item != nullptr; item = item->next) {
                // Case-insensitive prefix match on display names, in pre-order over expanded
                // branches only; the first match wins.
                if (item->displayName.left(m_strSearch.size()).compare(m_strSearch, Qt::CaseInsensitive) == 0)
                    return item;
                if (item->expanded)
                    if (CTreeNode* inner = walk(item->firstChild))
                        return inner;
            }
            return nullptr;
        };
        match = walk(m_pRoot->firstChild);
        m_bFound = match != nullptr;
        if (match != nullptr) {
            match->selected = true;
            ScrollIntoView(match);
        }
        // Each accepted key restarts the timeout; when it fires, OnTimer drops the search.
        SetTimer(kSearchTimer, kSearchTimeoutMs);
    }
    Invalidate();
}

void CContactCtrl::OnTimer(UINT_PTR id)
{
    if (id != kSearchTimer) {
        CWnd::OnTimer(id);
        return;
    }
    m_strSearch.clear();
    Invalidate();
    KillTimer(kSearchTimer);
}

void CContactCtrl::OnKeyDown(UINT key, UINT, UINT)
{
    switch (key) {
    case VK_RETURN:
        EndSearch();
        if (CTreeNode* selected = FirstSelected(m_pRoot->firstChild)) {
            // Enter acts as a double-click just inside the selected row, so it opens a contact or
            // toggles a group the same way a mouse would.
            const QPoint at = selected->itemRect.topLeft() + QPoint(kEnterOffsetX, kEnterOffsetY);
            OnLButtonDblClk(0, CPoint(at.x(), at.y()));
        }
        return;
    case VK_ESCAPE:
        // Escape empties the search without stopping the timer; the timer's later firing just
        // clears it again.
        m_strSearch.clear();
        Invalidate();
        return;
    case VK_UP:
    case VK_DOWN:
    case VK_LEFT:
    case VK_RIGHT:
        EndSearch();
        MoveSelection(key);
        return;
    default:
        Default();
    }
}

void CContactCtrl::OnKeyUp(UINT, UINT, UINT)
{
    Default();
}

void CContactCtrl::MoveSelection(UINT key)
{
    // With nothing selected, movement starts from the first top-level item.
    CTreeNode* current = FirstSelected(m_pRoot->firstChild);
    if (current == nullptr)
        current = m_pRoot->firstChild;
    if (current == nullptr)
        return;
    CTreeNode* target = current;
    CTreeNode* const root = m_pRoot.get();
    switch (key) {
    case VK_DOWN:
        // Down goes into an expanded item, else to the next sibling, else to the parent's or
        // grandparent's next sibling. It climbs at most two levels; past that, the item stays.
        if (current->expanded && current->firstChild != nullptr)
            target = current->firstChild;
        else if (current->next != nullptr)
            target = current->next;
        else if (current->parent != nullptr && current->parent->next != nullptr)
            target = current->parent->next;
        else if (current->parent != nullptr && current->parent->parent != nullptr &&
                 current->parent->parent->next != nullptr)
            target = current->parent->parent->next;
        break;
    case VK_UP:
        // Up from a first child goes to its parent, unless that parent is the root.
        if (current->parent != nullptr && current->parent->firstChild == current) {
            if (current->parent != root)
                target = current->parent;
        } else if (current->parent != nullptr) {
            // The previous sibling is found by walking from the first child. If it is expanded, Up
            // lands on its last child, one level deep only.
            CTreeNode* previous = current->parent->firstChild;
            while (previous->next != current)
                previous = previous->next;
            target = previous;
            if (previous->expanded && previous->firstChild != nullptr) {
                target = previous->firstChild;
                while (target->next != nullptr)
                    target = target->next;
            }
        }
        break;
    case VK_LEFT:
        // Left collapses an open expandable item; otherwise it moves to the parent, or to the
        // first top-level item when already at the top.
        if (!current->expanded || !current->IsExpandable())
            target = current->parent != root && current->parent != nullptr ? current->parent : root->firstChild;
        else
            SetExpanded(current, false);
        break;
    case VK_RIGHT:
        // Right expands; an item that cannot expand still gets its flag set, without icon changes.
        if (current->IsExpandable())
            SetExpanded(current, true);
        else
            current->expanded = true;
        break;
    default:
        break;
    }
    // The selection is replaced only when the target differs or nothing is selected, so a key that
    // does not move keeps a multi-selection.
    if (target != current || FirstSelected(root->firstChild) == nullptr) {
        ClearSelection(root->firstChild);
        target->selected = true;
    }
    ScrollIntoView(target);
    Invalidate();
}

void CContactCtrl::ScrollIntoView(CTreeNode* item)
{
    CRect client;
    GetClientRect(&client);
    // The item's rectangle comes from the last layout. An item above the view is scrolled to the
    // top offset; one below is scrolled so its bottom clears the edge by kScrollExtra. For
    // example, bottom 410, client bottom 400 and position 100 give ScrollTo(118).
    if (item->itemRect.top() < client.top)
        ScrollTo(m_nScrollPos + item->itemRect.top() - m_nTopOffset);
    else if (item->itemRect.bottom() > client.bottom)
        ScrollTo(m_nScrollPos + item->itemRect.bottom() - client.bottom + kScrollExtra);
}

void CContactCtrl::ScrollTo(int position)
{
    // While the scroll bar is hidden the limit is 0, so every position clamps to 0.
    const int limit = m_pScrollBar != nullptr && m_pScrollBar->isVisible() ? m_pScrollBar->maximum() : 0;
    m_nScrollPos = std::clamp(position, 0, std::max(limit, 0));
    // setValue only changes the bar's value; its valueChanged handler skips OnVScroll because the
    // position already matches.
    if (m_pScrollBar != nullptr && m_pScrollBar->value() != m_nScrollPos)
        m_pScrollBar->setValue(m_nScrollPos);
    Invalidate();
}

void CContactCtrl::OnLButtonDown(UINT, CPoint point)
{
    EndSearch();
    // Without Ctrl a click replaces the selection. With Ctrl held the clicked item's selection
    // toggles and the others stay.
    if ((GetKeyState(VK_CONTROL) & 0x8000) == 0)
        ClearSelection(m_pRoot->firstChild);
    CTreeNode* item = HitTest(QPoint(point.x, point.y));
    if (item != nullptr) {
        item->selected = !item->selected;
        if (m_notify) {
            // A click on a group or meta icon toggles expansion, but only when a notify callback
            // is set.
            CIconSet* icon = IconAt(item, QPoint(point.x, point.y));
            if (icon != nullptr && (icon->name == u"IC/Group" || icon->name == u"IC/Meta"))
                SetExpanded(item, !item->expanded);
            NotifyOne(item, WM_LBUTTONDOWN, icon);
        }
    }
    SetFocus();
    Invalidate();
}

void CContactCtrl::OnLButtonUp(UINT, CPoint point)
{
    CTreeNode* item = HitTest(QPoint(point.x, point.y));
    if (item == nullptr) {
        Default();
        return;
    }
    NotifyOne(item, WM_LBUTTONUP, IconAt(item, QPoint(point.x, point.y)));
}

void CContactCtrl::OnLButtonDblClk(UINT, CPoint point)
{
    CTreeNode* item = HitTest(QPoint(point.x, point.y));
    if (item == nullptr) {
        Default();
        return;
    }
    // A double-click toggles expansion only for items that are neither contacts nor meta-contacts;
    // it is reported in every case.
    if (item->kind != IContactListItem::kMetaContact && item->kind != IContactListItem::kContact) {
        SetExpanded(item, !item->expanded);
        Invalidate();
    }
    NotifyOne(item, WM_LBUTTONDBLCLK, IconAt(item, QPoint(point.x, point.y)));
}

void CContactCtrl::OnRButtonDown(UINT, CPoint point)
{
    EndSearch();
    CTreeNode* item = HitTest(QPoint(point.x, point.y));
    if (item != nullptr) {
        // Right-clicking an item that is already selected keeps the whole selection, so a context
        // menu can act on several items.
        if (!item->selected) {
            ClearSelection(m_pRoot->firstChild);
            item->selected = true;
        }
        NotifyOne(item, WM_RBUTTONDOWN, IconAt(item, QPoint(point.x, point.y)));
    }
    Invalidate();
}

void CContactCtrl::OnRButtonUp(UINT, CPoint point)
{
    CTreeNode* item = HitTest(QPoint(point.x, point.y));
    if (item != nullptr && m_notify) {
        std::vector<CTreeNode*> selected;
        GetSelectedItems(selected);
        // All selected items on expanded branches are reported, with the icon found under the
        // point on the clicked item.
        Notify(selected, WM_RBUTTONUP, IconAt(item, QPoint(point.x, point.y)));
    }
    Invalidate();
}

BOOL CContactCtrl::OnMouseWheel(UINT, short delta, CPoint)
{
    // Deltas smaller than one step scroll nothing; each whole step moves one line in the wheel's
    // direction.
    const int steps = std::abs(delta) / kWheelStep;
    for (int step = 0; step < steps; ++step)
        OnVScroll(delta < 0 ? SB_LINEDOWN : SB_LINEUP, 0, nullptr);
    return TRUE;
}

void CContactCtrl::OnVScroll(UINT code, UINT position, QWidget*)
{
    CRect client;
    GetClientRect(&client);
    switch (code) {
    case SB_LINEUP:
        ScrollTo(m_nScrollPos - m_nLineHeight);
        break;
    case SB_LINEDOWN:
        ScrollTo(m_nScrollPos + m_nLineHeight);
        break;
    case SB_PAGEUP:
        ScrollTo(m_nScrollPos - client.Height());
        break;
    case SB_PAGEDOWN:
        ScrollTo(m_nScrollPos + client.Height());
        break;
    // Thumb codes move straight to the given position; ScrollTo still clamps it.
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        ScrollTo(static_cast<int>(position));
        break;
    default:
        break;
    }
}

// Ctrl+F toggles the filter bar; the list keeps every other key with Ctrl held. (A key message carries its repeat
// count where Windows adds the scan code, so a posted message with lParam 1 cannot be told from a typed key here.)
BOOL CContactCtrl::PreTranslateMessage(MSG* msg)
{
    // Only key presses and releases are examined; every other message takes the normal path.
    if (msg->message != WM_KEYDOWN && msg->message != WM_KEYUP)
        return CWnd::PreTranslateMessage(msg);
    if (!m_ctrlKeys.WithCtrl(*msg))
        return CWnd::PreTranslateMessage(msg);
    // Ctrl+F toggles on release, and every Ctrl key message is consumed here, press and release
    // alike.
    if (msg->message == WM_KEYUP && msg->wParam == kKeyF)
        ShowFilterBar(!m_bFilterShown);
    return TRUE;
}

UINT CContactCtrl::OnGetDlgCode()
{
    return DLGC_WANTALLKEYS;
}

bool CContactCtrl::event(QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The list asks for every key: Tab stays in it instead of moving the focus on.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            return true;
        // The base handler runs first; typed text then feeds the search as one character,
        // Backspace as VK_BACK. Ctrl chords, Enter and Escape are kept out.
        const bool handled = CWnd::event(event);
        const QString text = key->text();
        const bool control = (key->modifiers() & Qt::ControlModifier) != 0;
        if (!control && !text.isEmpty() && key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter &&
            key->key() != Qt::Key_Escape)
            OnChar(key->key() == Qt::Key_Backspace ? VK_BACK : text.at(0).unicode());
        return handled;
    }
    // A context menu from the keyboard acts as a right-button release just inside the selected
    // row; one with no selection is swallowed.
    if (event->type() == QEvent::ContextMenu &&
        static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
        if (CTreeNode* selected = FirstSelected(m_pRoot->firstChild)) {
            const QPoint at = selected->itemRect.topLeft() + QPoint(kContextOffset, kContextOffset);
            OnRButtonUp(0, CPoint(at.x(), at.y()));
        }
        return true;
    }
    return CWnd::event(event);
}

LRESULT CContactCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The filter bar's commands are handled only while it is shown.
    if (message == WM_COMMAND && m_bFilterShown) {
        const UINT id = LOWORD(wParam);
        if (id == kNetworkCombo && HIWORD(wParam) == CBN_SELCHANGE) {
            FillAccountCombo();
            return 0;
        }
        if (id == kFilterOk) {
            ApplyFilter();
            return 0;
        }
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// ---- filter bar ----

bool CContactCtrl::LeftOutByFilter(const CTreeNode* item) const
{
    // Only contacts are filtered: with no network filter, or for groups and meta-contacts, nothing
    // is left out.
    if (m_strNetFilter.isEmpty() || item->kind != IContactListItem::kContact)
        return false;
    if (item->contact.netClass != m_strNetFilter)
        return true;
    // An account filter of 0 accepts every account of the chosen network.
    return m_nAccountFilter != 0 && item->contact.netId != m_nAccountFilter;
}

void CContactCtrl::ShowFilterBar(bool show)
{
    m_bFilterShown = show;
    if (show) {
        // The controls are made once, at a placeholder size that PlaceFilterBar replaces; hiding
        // the bar keeps them for the next time.
        if (m_pNetworkCombo == nullptr) {
            const RECT none{0, 0, 10, 10};
            m_pNetworkCombo = new CComboBox(this);
            m_pNetworkCombo->Create(CBS_DROPDOWNLIST | WS_VISIBLE, none, this, kNetworkCombo);
            m_pAccountCombo = new CComboBox(this);
            m_pAccountCombo->Create(CBS_DROPDOWNLIST | WS_VISIBLE, none, this, kAccountCombo);
            m_pFilterOk = new CButton;
            m_pFilterOk->Create(QStringLiteral("OK"), WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, none, this, kFilterOk);
            // The list's font is applied only if SetTextFont has created one.
            for (QWidget* control : std::initializer_list<QWidget*>{m_pNetworkCombo, m_pAccountCombo, m_pFilterOk})
                if (m_normalFont.GetSafeHandle() != nullptr)
                    control->setFont(m_normalFont.ToQFont());
        }
        FillNetworkCombo();
        PlaceFilterBar();
    }
    for (QWidget* control : std::initializer_list<QWidget*>{m_pNetworkCombo, m_pAccountCombo, m_pFilterOk})
        if (control != nullptr)
            control->setVisible(show);
    Invalidate();
}

void CContactCtrl::FillNetworkCombo()
{
    m_pNetworkCombo->ResetContent();
    m_pNetworkCombo->AddString(kAll);
    // A set drops repeated network classes and orders them, and hidden protocols are left out.
    std::set<QString> classes;
    for (int index = 0; g_pProtocolManager != nullptr && index < g_pProtocolManager->GetCount(); ++index) {
        const CProtocolEntry* entry = g_pProtocolManager->GetAt(index);
        if (entry != nullptr && (entry->flags & zaqProtocolHidden) == 0)
            classes.insert(FromUtf16(entry->netClass));
    }
    for (const QString& netClass : classes)
        m_pNetworkCombo->AddString(netClass);
    // Row 0 stands for every network. A filter that is no longer found gives a negative index,
    // which falls back to row 0.
    const int selected = m_strNetFilter.isEmpty() ? 0 : m_pNetworkCombo->FindStringExact(-1, m_strNetFilter);
    m_pNetworkCombo->SetCurSel(std::max(selected, 0));
    FillAccountCombo();
}

void CContactCtrl::FillAccountCombo()
{
    m_pAccountCombo->ResetContent();
    m_pAccountCombo->AddString(kAll);
    // Row 0 carries account 0, which LeftOutByFilter reads as any account.
    m_pAccountCombo->SetItemData(0, 0);
    m_pAccountCombo->SetCurSel(0);
    // Accounts are listed only for a chosen network, not for row 0.
    if (m_pNetworkCombo->GetCurSel() <= 0 || g_pProtocolManager == nullptr)
        return;
    QString netClass;
    m_pNetworkCombo->GetLBText(m_pNetworkCombo->GetCurSel(), netClass);
    for (int index = 0; index < g_pProtocolManager->GetCount(); ++index) {
        const CProtocolEntry* entry = g_pProtocolManager->GetAt(index);
        if (entry == nullptr || FromUtf16(entry->netClass) != netClass)
            continue;
        QString name = FromUtf16(entry->accountName);
        // An account without a name is shown by its uuid.
        if (name.isEmpty())
            name = FromUtf16(entry->uuid);
        const int row = m_pAccountCombo->AddString(name);
        m_pAccountCombo->SetItemData(row, static_cast<DWORD_PTR>(entry->netId));
        if (entry->netId == m_nAccountFilter)
            m_pAccountCombo->SetCurSel(row);
    }
}

void CContactCtrl::ApplyFilter()
{
    // Row 0, or no selection, clears the account filter.
    const int account = m_pAccountCombo->GetCurSel();
    m_nAccountFilter = account > 0 ? static_cast<int32_t>(m_pAccountCombo->GetItemData(account)) : 0;
    const int network = m_pNetworkCombo->GetCurSel();
    m_strNetFilter.clear();
    // A network row of 0 leaves the network filter empty, which turns filtering off.
    if (network > 0)
        m_pNetworkCombo->GetLBText(network, m_strNetFilter);
    // The tree is marked for a new sort, and the bar is hidden.
    m_bDirty = true;
    ShowFilterBar(false);
}

void CContactCtrl::PlaceFilterBar()
{
    if (m_pNetworkCombo == nullptr)
        return;
    CRect client;
    GetClientRect(&client);
    // The controls sit centred around the middle of the list. For example, with a 300 × 400 client
    // and a 16-pixel scroll bar, width is 220, the combos sit at y 148 and 180, and OK at x 110, y
    // 214.
    const int middle = client.Height() / 2;
    const int left = client.left + 32;
    // Width never falls below 40 on narrow lists.
    const int width = std::max(client.Width() - ScrollBarWidth() - 64, 40);
    m_pNetworkCombo->setGeometry(left, middle - 52, width, 24);
    m_pAccountCombo->setGeometry(left, middle - 20, width, 24);
    m_pFilterOk->MoveWindow(left + (width - 64) / 2, middle + 14, 64, 32);
}

void CContactCtrl::OnSize(UINT, int, int)
{
    // The scroll bar is recomputed first, since the filter bar's width subtracts its width.
    UpdateScrollBar();
    if (m_bFilterShown)
        PlaceFilterBar();
}

BOOL CContactCtrl::OnEraseBkgnd(CDC* dc)
{
    // The background counts as erased without being filled here.
    dc->SetBkMode(TRANSPARENT);
    return TRUE;
}
