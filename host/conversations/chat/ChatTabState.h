#pragma once

class CTreeNode;

// What the chat window's tab strip shows of a conversation tab, which each tab's item data points to.
class IChatTabState
{
public:
    virtual ~IChatTabState() = default;

    // The contact-list item of the selected member; null when no member is selected or it has no item.
    virtual CTreeNode* GetSelectedItem() const = 0;
    // Whether the other party is typing.
    virtual bool IsPeerTyping() const = 0;
};
