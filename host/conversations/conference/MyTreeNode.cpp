/*
 * Manages a row's icons: each added icon is owned by the row's vector, and clearing releases every
 * icon's picture before the vector drops the icons themselves.
 */
#include "MyTreeNode.h"

CMyTreeNode::~CMyTreeNode() = default;

void CMyTreeNode::AddIcon(const CxImage& picture, const QString& name)
{
    icons.push_back(std::make_unique<CMyNodeIcon>(picture, name));
}

void CMyTreeNode::ClearIcons()
{
    for (const std::unique_ptr<CMyNodeIcon>& icon : icons)
        icon->Clear();
    icons.clear();
}
