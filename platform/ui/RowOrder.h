#pragma once

#include "UiExport.h"

#include <cstdint>
#include <vector>

// The order of a list's rows: a row's index from the row and the row at an index, with rows inserted and removed
// anywhere, each in O(log n) expected time; rows appended at the end cost O(1) amortised. The rows are nodes that the
// caller owns and embeds in its row objects (CRowOrder::Node); the order only links them. A balanced search tree by
// position (a treap: random priorities keep it balanced) holds the rows; rows appended wait in a tail until something
// needs them in the tree, and then join it in time linear in their number. User-interface thread only, like the list.
class ZAQUI_EXPORT CRowOrder
{
public:
    struct Node
    {
        Node* left = nullptr;
        Node* right = nullptr;
        Node* above = nullptr;
        uint32_t priority = 0;
        // Rows in the subtree under this node, itself included; 0 while the node waits in the tail.
        int size = 0;
        // Its place in the tail while it waits there.
        int tailIndex = -1;
    };

    CRowOrder() = default;
    CRowOrder(const CRowOrder&) = delete;
    CRowOrder& operator=(const CRowOrder&) = delete;

    int Size() const;
    // Inserts a node that is in no order at `index` (0 to Size()); the nodes from there on move down one.
    void Insert(int index, Node* node);
    void Append(Node* node);
    // Takes a node of this order out of it; the nodes after it move up one.
    void Remove(Node* node);
    // Forgets every node (the nodes themselves are the caller's).
    void Clear();
    // The node at `index`, or null outside 0 to Size() - 1.
    Node* At(int index) const;
    int IndexOf(const Node* node) const;
    // The node after `node` in the order, or null after the last.
    Node* Next(const Node* node) const;

private:
    int TreeSize() const { return SizeOf(m_root); }
    // Brings the tail's nodes into the tree.
    void JoinTail();
    Node* BuildTailTree();
    void InsertIntoTree(int index, Node* node);
    void RemoveFromTree(Node* node);
    void RotateUp(Node* node);
    Node*& SlotOf(Node* node);
    uint32_t NextPriority();
    static Node* Merge(Node* left, Node* right);
    static int CountSizes(Node* node);
    static void Update(Node* node);
    static int SizeOf(const Node* node) { return node != nullptr ? node->size : 0; }

    Node* m_root = nullptr;
    std::vector<Node*> m_tail;
    uint32_t m_seed = 0x9E3779B9u;
};
