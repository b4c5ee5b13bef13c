#pragma once

#include "ContactRef.h"

class IContactListItem;

// One member of a conversation: the contact's identity and its contact-list item, null when the list has none.
struct CChatMember
{
    IContactListItem* item = nullptr;
    CContactRef contact;
};
