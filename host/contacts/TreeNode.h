#pragma once

#include "ContactListItem.h"
#include "ContactRef.h"
#include "IconSet.h"
#include "XImage.h"
#include "zaq/zaqContact.h"

#include <QCollator>
#include <QRect>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// One online resource (connected client) of a contact, as presence reports named it.
struct ContactResource
{
    QString name;
    QString description;
    int32_t status = 0;
    int32_t order = 0;
    uint64_t value = 0;
};

// An item of the contact list: the root, a group, a meta-contact or a contact, linked as a tree (parent, next sibling,
// first child). The list owns every item; an item's address is the handle the contact-list services hand out.
// User-interface thread only.
class CTreeNode : public IContactListItem
{
public:
    static constexpr int kStatusUnavailable = 7;

    CTreeNode() = default;
    CTreeNode(const CTreeNode&) = delete;
    CTreeNode& operator=(const CTreeNode&) = delete;

    CContactRef& ContactRef() override { return contact; }
    int Kind() const override { return kind; }
    QString DisplayName() const override { return displayName; }
    QString Description() const override { return description; }

    // Takes kind, display name and group from the record; list state and description unless it is an update, the
    // list state also with zaqContactTakeState; the key and the identity. A list state of 0 is stored as 2. The group
    // name is shared with `group` (when given) if they read the same.
    void Assign(const zaqContact& record, const CTreeNode* group);

    // The resource the item shows: none, the only one, else the first by order and then status.
    const ContactResource* GetMainResource() const;

    // 1 when a slot of that name existed (its hint replaced by a non-empty `hint`); else the named set of the image
    // store is copied in (side and hint when given) and the answer is 0, also when the store has no such set.
    int AddIcon(const QString& name, int32_t side, const QString& hint);
    int SetIconState(const QString& name, int32_t index);
    int RemoveIcon(const QString& name);
    CIconSet* FindIcon(const QString& name);
    // The current image of the slot, or null.
    static CGraphEntry* CurrentImage(const CIconSet& slot);
    static CGraphEntry* CurrentOverlay(const CIconSet& slot);

    // The display name's collation key when the name is the one of the last call, else null. A key is made only when
    // the same name is sorted a second time: a single sort compares names directly in less time than making keys.
    const QCollatorSortKey* KeptSortKey(const QCollator& collator);

    bool IsExpandable() const { return kind == kGroup || kind == kMetaContact; }
    // The icon slot named "<net class>/Icon", or null.
    CIconSet* StatusIcon();

    int32_t kind = kContact;
    int32_t listState = 2;
    int32_t status = 0;
    int32_t reserved = 0;
    QString displayName;
    QString description;
    QString groupName;
    QString trimmedDescription;
    QString key;
    QString extra1;
    QString extra2;
    CContactRef contact;
    CxImage avatar;
    QString avatarPath;
    std::vector<ContactResource> resources;
    std::vector<CIconSet> icons;
    bool expanded = true;
    bool selected = false;
    bool visible = false;

    // Layout of the last paint.
    QRect itemRect;
    QRect descriptionRect;
    QRect avatarRect;
    QRect nameRect;
    int leftIconWidth = 0;
    int rightSpace = 0;
    int nameRight = 0;

    std::optional<QCollatorSortKey> sortKey;
    // The name of the last KeptSortKey call, which sortKey (when made) belongs to.
    std::optional<QString> sortKeyName;

    CTreeNode* parent = nullptr;
    CTreeNode* next = nullptr;
    CTreeNode* firstChild = nullptr;
    // The end of the children, kept by the list so that appending does not walk them; checked before use.
    CTreeNode* lastChild = nullptr;
};
