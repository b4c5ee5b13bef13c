/*
 * Copies and frees navigation nodes. Every field is copied as it stands, including the parent,
 * next and firstChild links, so a copy points into the same tree as its source. The icon alone is
 * cloned, so each node deletes only its own.
 */
#include "VLCTreeNode.h"

#include "XImage.h"

namespace {

CxImage* CopyOf(const CxImage* image)
{
    // A null icon stays null.
    return image != nullptr ? new CxImage(*image) : nullptr;
}

} // namespace

CVLCTreeNode::CVLCTreeNode() = default;

CVLCTreeNode::CVLCTreeNode(const QString& caption) : text(caption) {}

CVLCTreeNode::CVLCTreeNode(const CVLCTreeNode& other)
    : style(other.style), order(other.order), text(other.text), title(other.title), description(other.description),
      key(other.key), rect(other.rect), parent(other.parent), next(other.next), firstChild(other.firstChild),
      expanded(other.expanded), hover(other.hover), selected(other.selected), icon(CopyOf(other.icon)),
      ownerData(other.ownerData)
{
}

CVLCTreeNode& CVLCTreeNode::operator=(const CVLCTreeNode& other)
{
    if (this == &other)
        return *this;
    // The new icon is made before the old one is deleted, so if copying throws, the node is left
    // unchanged.
    CxImage* const copiedIcon = CopyOf(other.icon);
    delete icon;
    style = other.style;
    order = other.order;
    text = other.text;
    title = other.title;
    description = other.description;
    key = other.key;
    rect = other.rect;
    parent = other.parent;
    next = other.next;
    firstChild = other.firstChild;
    expanded = other.expanded;
    hover = other.hover;
    selected = other.selected;
    icon = copiedIcon;
    ownerData = other.ownerData;
    return *this;
}

CVLCTreeNode::~CVLCTreeNode()
{
    delete icon;
}

void CVLCTreeNode::setIcon(CxImage*, const QString&) {}
