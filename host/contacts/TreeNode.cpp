/*
 * Holds the state of one contact-list node. Assign fills it from a contact record, with special
 * rules for updates and group names. KeptSortKey caches a collation key once the same name is
 * sorted twice. GetMainResource picks the resource to show. The icon methods manage slots copied
 * from the image store, which are looked up by name.
 */
#include "TreeNode.h"

#include "GraphManager.h"

#include <algorithm>

void CTreeNode::Assign(const zaqContact& record, const CTreeNode* group)
{
    kind = record.kind;
    displayName = FromUtf16(record.displayName);
    // When the record's group reads the same as the given group node's name, the node's string is
    // copied instead of converting the record's text again.
    if (group != nullptr && record.group != nullptr && QStringView(record.group) == group->groupName)
        groupName = group->groupName;
    else
        groupName = FromUtf16(record.group);
    // An update keeps the current list state and description. zaqContactTakeState still brings the
    // state in, so update plus take-state replaces the state but keeps the description.
    const bool update = (record.flags & zaqContactUpdate) != 0;
    if (!update) {
        listState = record.listState;
        description = FromUtf16(record.description);
    }
    if ((record.flags & zaqContactTakeState) != 0)
        listState = record.listState;
    if (listState == 0)
        listState = 2;
    key = ContactKey(record.contact);
    contact.Assign(record.contact);
}

const QCollatorSortKey* CTreeNode::KeptSortKey(const QCollator& collator)
{
    // On the first call, or after a rename, any old key is dropped and the name is remembered.
    // Null is returned so the caller compares names directly; the key is made on the next call
    // with the same name.
    if (!sortKeyName || *sortKeyName != displayName) {
        sortKey.reset();
        sortKeyName = displayName;
        return nullptr;
    }
    if (!sortKey)
        sortKey = collator.sortKey(displayName);
    return &*sortKey;
}

const ContactResource* CTreeNode::GetMainResource() const
{
    if (resources.empty())
        return nullptr;
    if (resources.size() == 1)
        return &resources.front();
    std::vector<const ContactResource*> sorted;
    for (const ContactResource& resource : resources)
        sorted.push_back(&resource);
    // The stable sort keeps list order for equal order and status. For example, orders {2,1,1}
    // with statuses {0,5,3} give the third resource.
    std::stable_sort(sorted.begin(), sorted.end(), [](const ContactResource* a, const ContactResource* b) {
        if (a->order != b->order)
            return a->order < b->order;
        return a->status < b->status;
    });
    return sorted.front();
}

int CTreeNode::AddIcon(const QString& name, int32_t side, const QString& hint)
{
    // An existing slot keeps its placement; only a non-empty hint is taken.
    if (CIconSet* slot = FindIcon(name)) {
        if (!hint.isEmpty())
            slot->hint = hint;
        return 1;
    }
    // With no image manager, or no set of that name, nothing is added. The answer is still 0, as
    // for a fresh copy.
    const CIconSet* set = g_pGraphManager != nullptr ? g_pGraphManager->FindIconSet(name) : nullptr;
    if (set == nullptr)
        return 0;
    CIconSet slot = *set;
    // A side of 0 keeps the placement the store's set has.
    if (side != 0)
        slot.placement = side;
    if (!hint.isEmpty())
        slot.hint = hint;
    icons.push_back(std::move(slot));
    return 0;
}

int CTreeNode::SetIconState(const QString& name, int32_t index)
{
    CIconSet* slot = FindIcon(name);
    if (slot == nullptr)
        return 0;
    slot->currentStatus = index;
    return 1;
}

int CTreeNode::RemoveIcon(const QString& name)
{
    const auto found =
        std::find_if(icons.begin(), icons.end(), [&](const CIconSet& slot) { return slot.name == name; });
    if (found == icons.end())
        return 0;
    icons.erase(found);
    return 1;
}

CIconSet* CTreeNode::FindIcon(const QString& name)
{
    for (CIconSet& slot : icons)
        if (slot.name == name)
            return &slot;
    return nullptr;
}

CIconSet* CTreeNode::StatusIcon()
{
    return FindIcon(contact.netClass + QStringLiteral("/Icon"));
}

CGraphEntry* CTreeNode::CurrentImage(const CIconSet& slot)
{
    // A negative or too-large index gives null instead of reading outside the images.
    if (slot.currentStatus < 0 || static_cast<size_t>(slot.currentStatus) >= slot.statusImages.size())
        return nullptr;
    return slot.statusImages[static_cast<size_t>(slot.currentStatus)];
}

CGraphEntry* CTreeNode::CurrentOverlay(const CIconSet& slot)
{
    if (slot.currentOverlay < 0 || static_cast<size_t>(slot.currentOverlay) >= slot.overlayImages.size())
        return nullptr;
    return slot.overlayImages[static_cast<size_t>(slot.currentOverlay)];
}
