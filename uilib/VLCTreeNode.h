#pragma once

#include "PanelryExport.h"

#include "WinDef.h"

#include <QString>

#include <cstddef>

class CxImage;

// An entry of the navigation tree list. Its members are public: the windows that fill the list set the title,
// description, key, icon and owner data. Children form a singly linked list through firstChild and next.
class PANELRY_EXPORT CVLCTreeNode
{
public:
    CVLCTreeNode();
    explicit CVLCTreeNode(const QString& caption);
    // A copy gets its own copy of the icon, so each node frees only its own.
    CVLCTreeNode(const CVLCTreeNode& other);
    CVLCTreeNode& operator=(const CVLCTreeNode& other);
    virtual ~CVLCTreeNode();

    void* getOwnerData() const { return ownerData; }
    void setOwnerData(void* data) { ownerData = data; }
    // Without effect: callers assign `icon` themselves.
    void setIcon(CxImage* image, const QString& name);

    int32_t style = 0;
    int32_t order = 0;
    QString text;
    QString title;
    QString description;
    QString key;
    RECT rect{0, 0, 0, 0};
    CVLCTreeNode* parent = nullptr;
    CVLCTreeNode* next = nullptr;
    CVLCTreeNode* firstChild = nullptr;
    int32_t expanded = 1;
    int32_t hover = 0;
    int32_t selected = 0;
    // Owned: deleted with the node.
    CxImage* icon = nullptr;
    void* ownerData = nullptr;
};

// The record sent by address as lParam of the selection notice (WM_USER+7); it lives for the call only.
struct VLCSelectionNotice
{
    CVLCTreeNode* node;
    CVLCTreeNode* previous;
    int32_t code;
};
static_assert(sizeof(void*) != 8 ||
                  (offsetof(VLCSelectionNotice, previous) == 8 && offsetof(VLCSelectionNotice, code) == 16),
              "selection notice layout");
