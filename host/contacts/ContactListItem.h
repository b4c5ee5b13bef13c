#pragma once

#include "ContactRef.h"

#include <QString>

// What the menus read of a contact-list item: its identity, kind, display name and description. The list's items
// implement it; the menu registry and the host's menu procedures see items only through it.
class IContactListItem
{
public:
    static constexpr int kGroup = 1;
    static constexpr int kMetaContact = 2;
    static constexpr int kContact = 3;

    virtual ~IContactListItem() = default;

    // The item's own identity; its resource record is refreshed whenever a record is made from it.
    virtual CContactRef& ContactRef() = 0;
    virtual int Kind() const = 0;
    virtual QString DisplayName() const = 0;
    virtual QString Description() const = 0;
};
