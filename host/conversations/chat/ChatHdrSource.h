#pragma once

class CTreeNode;

// What the chat header shows comes from its conversation tab: the contact-list item of the tab's selected member.
class IChatHdrSource
{
public:
    virtual ~IChatHdrSource() = default;

    // Null when the tab has no selected member or the member has no contact-list item.
    virtual CTreeNode* GetHeaderItem() const = 0;
};
