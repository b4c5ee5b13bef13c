#pragma once

#include "MyNodeIcon.h"

#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// One row of the participant list: its place in the tree, its keys and what the list drew last. The list owns its
// rows; a row owns its icons.
class CMyTreeNode
{
public:
    static constexpr int32_t kParticipant = 3;

    virtual ~CMyTreeNode();

    // Appends an icon holding a copy of the picture, with the rectangle (0, 0, 16, 16).
    void AddIcon(const CxImage& picture, const QString& name);
    // Releases every icon and empties the list of icons.
    void ClearIcons();

    int32_t kind = 0;
    int32_t sortValue = 0;
    QString displayName;
    QString id; // empty in the root
    QRect rowRect;
    CMyTreeNode* parent = nullptr;
    CMyTreeNode* next = nullptr;
    CMyTreeNode* firstChild = nullptr;
    int expanded = 1;
    int reserved = 0;
    int selected = 0;
    std::vector<std::unique_ptr<CMyNodeIcon>> icons;
    intptr_t reservedPointer = 0;
};
