/*
 * Implements the row order as a treap keyed by position, followed by a tail of appended nodes. A
 * node's size field tells which part holds it: zero in the tail, its subtree count in the tree.
 * Appends only push onto the tail. Any other insert, and any removal except that of the last tail
 * node, first joins the tail to the tree: JoinTail builds a Cartesian tree of the tail and merges
 * it after the existing tree. Lookups index the tail past the tree's size and walk the tree by
 * subtree sizes. Insertions rotate a new leaf up and removals rotate a node down, both keeping
 * priorities in max-heap order.
 */
#include "RowOrder.h"

#include <cstddef>

int CRowOrder::Size() const
{
    // Tree rows come first and the tail after them, so a tail node's index is TreeSize() plus its
    // tailIndex.
    return TreeSize() + static_cast<int>(m_tail.size());
}

void CRowOrder::Append(Node* node)
{
    *node = Node();
    // Resetting the node first leaves its size 0, which marks it as a tail node. The priority is
    // drawn now so it is ready when the tail joins the tree.
    node->priority = NextPriority();
    node->tailIndex = static_cast<int>(m_tail.size());
    m_tail.push_back(node);
}

void CRowOrder::Insert(int index, Node* node)
{
    // An index at or past the end appends, so Insert(Size(), node) stays O(1). A negative index is
    // clamped to 0 below.
    if (index >= Size()) {
        Append(node);
        return;
    }
    // The tail must be in the tree before a position inside or before it can be reached by the
    // tree walk.
    JoinTail();
    InsertIntoTree(index < 0 ? 0 : index, node);
}

void CRowOrder::Remove(Node* node)
{
    // Only the last tail node can leave without a join, since removing any other would shift the
    // tailIndex of the nodes after it.
    if (node->size == 0 && node->tailIndex == static_cast<int>(m_tail.size()) - 1) {
        m_tail.pop_back();
        *node = Node();
        return;
    }
    JoinTail();
    RemoveFromTree(node);
}

void CRowOrder::Clear()
{
    m_root = nullptr;
    m_tail.clear();
}

CRowOrder::Node* CRowOrder::At(int index) const
{
    if (index < 0 || index >= Size())
        return nullptr;
    // Indexes past the tree's rows fall in the tail: with 5 tree rows, index 7 is m_tail[2].
    if (index >= TreeSize())
        return m_tail[static_cast<std::size_t>(index - TreeSize())];
    Node* node = m_root;
    for (;;) {
        // `before` counts the rows left of this node within its subtree. Going right drops those
        // rows and the node itself from the index.
        const int before = SizeOf(node->left);
        if (index == before)
            return node;
        if (index < before) {
            node = node->left;
        } else {
            index -= before + 1;
            node = node->right;
        }
    }
}

int CRowOrder::IndexOf(const Node* node) const
{
    if (node->size == 0)
        return TreeSize() + node->tailIndex;
    // Starts with the rows left of the node in its own subtree. Each time the path up leaves a
    // right child, it adds the parent's left subtree and the parent: a right child of a root whose
    // left subtree has 3 rows, with 1 row on its own left, is at 1 + 3 + 1 = 5.
    int index = SizeOf(node->left);
    for (const Node* below = node; below->above != nullptr; below = below->above)
        if (below == below->above->right)
            index += SizeOf(below->above->left) + 1;
    return index;
}

CRowOrder::Node* CRowOrder::Next(const Node* node) const
{
    if (node->size == 0) {
        // A tail node's successor is the next tail slot, or null for the last one.
        const auto following = static_cast<std::size_t>(node->tailIndex) + 1;
        return following < m_tail.size() ? m_tail[following] : nullptr;
    }
    if (node->right != nullptr) {
        Node* next = node->right;
        while (next->left != nullptr)
            next = next->left;
        return next;
    }
    // Climbs while coming up from a right child; the first ancestor reached from the left is the
    // successor.
    const Node* below = node;
    while (below->above != nullptr && below == below->above->right)
        below = below->above;
    if (below->above != nullptr)
        return below->above;
    // The tree's last node is followed by the first tail node, since the tail comes after the
    // tree.
    return m_tail.empty() ? nullptr : m_tail.front();
}

void CRowOrder::InsertIntoTree(int index, Node* node)
{
    *node = Node();
    node->priority = NextPriority();
    node->size = 1;
    if (m_root == nullptr) {
        m_root = node;
        return;
    }
    Node* above = m_root;
    for (;;) {
        // Every node on the way down gains the new row in its count before the leaf slot is even
        // found.
        ++above->size;
        const int before = SizeOf(above->left);
        // An index equal to the left size goes left, so the new node ends up just before the node
        // now at that index.
        Node*& slot = index <= before ? above->left : above->right;
        if (index > before)
            index -= before + 1;
        if (slot == nullptr) {
            slot = node;
            break;
        }
        above = slot;
    }
    node->above = above;
    // Rotates the new leaf up until its parent's priority is higher, restoring heap order.
    // RotateUp fixes the sizes on the way.
    while (node->above != nullptr && node->priority > node->above->priority)
        RotateUp(node);
}

void CRowOrder::RemoveFromTree(Node* node)
{
    // Down to a leaf, keeping the priorities in heap order, then off the tree.
    while (node->left != nullptr || node->right != nullptr) {
        Node* child = node->left;
        // The child with the higher priority rises, so heap order holds above the node as it
        // sinks.
        if (child == nullptr || (node->right != nullptr && node->right->priority > child->priority))
            child = node->right;
        RotateUp(child);
    }
    SlotOf(node) = nullptr;
    // The rotations kept every size right. Only the node's remaining ancestors still count it and
    // must drop by one.
    for (Node* above = node->above; above != nullptr; above = above->above)
        --above->size;
    *node = Node();
}

// Turns the edge between `node` and its parent, keeping the order of the nodes.
void CRowOrder::RotateUp(Node* node)
{
    Node* parent = node->above;
    // The reference to the parent's slot is taken before the links change, so the node can be put
    // into that place afterwards.
    Node*& slot = SlotOf(parent);
    if (node == parent->left) {
        parent->left = node->right;
        if (parent->left != nullptr)
            parent->left->above = parent;
        node->right = parent;
    } else {
        parent->right = node->left;
        if (parent->right != nullptr)
            parent->right->above = parent;
        node->left = parent;
    }
    node->above = parent->above;
    parent->above = node;
    slot = node;
    // The parent now sits below the node, so its size is recomputed first and the node's size then
    // uses it.
    Update(parent);
    Update(node);
}

CRowOrder::Node*& CRowOrder::SlotOf(Node* node)
{
    if (node->above == nullptr)
        return m_root;
    return node == node->above->left ? node->above->left : node->above->right;
}

void CRowOrder::JoinTail()
{
    if (m_tail.empty())
        return;
    Node* tail = BuildTailTree();
    m_tail.clear();
    // Every tail node comes after every tree node, which is the order Merge requires of its
    // arguments.
    m_root = Merge(m_root, tail);
    m_root->above = nullptr;
}

// The tail's nodes as a tree of their own, in their order with the priorities in heap order: each node takes as its
// left subtree the nodes of lower priority on the right edge built so far (a Cartesian tree, linear in the nodes).
CRowOrder::Node* CRowOrder::BuildTailTree()
{
    std::vector<Node*> rightEdge;
    for (Node* node : m_tail) {
        // Setting tailIndex to -1, together with the size CountSizes sets later, marks the node as
        // a tree node.
        node->tailIndex = -1;
        Node* lower = nullptr;
        // Pops the right-edge nodes of lower priority. The last one popped is the highest of them
        // and becomes the new node's left child.
        while (!rightEdge.empty() && rightEdge.back()->priority < node->priority) {
            lower = rightEdge.back();
            rightEdge.pop_back();
        }
        node->left = lower;
        if (lower != nullptr)
            lower->above = node;
        node->right = nullptr;
        node->above = nullptr;
        if (!rightEdge.empty()) {
            rightEdge.back()->right = node;
            node->above = rightEdge.back();
        }
        rightEdge.push_back(node);
    }
    Node* root = rightEdge.front();
    // Sizes are set in one pass over the finished tree, since the stack pass does not track them.
    CountSizes(root);
    return root;
}

// Joins two trees, every node of `left` coming before every node of `right`.
CRowOrder::Node* CRowOrder::Merge(Node* left, Node* right)
{
    if (left == nullptr)
        return right;
    if (right == nullptr)
        return left;
    // The root with the higher priority stays on top. The other tree is merged into its inner
    // side: the left root's right subtree, or the right root's left subtree.
    if (left->priority > right->priority) {
        left->right = Merge(left->right, right);
        left->right->above = left;
        Update(left);
        return left;
    }
    right->left = Merge(left, right->left);
    right->left->above = right;
    Update(right);
    return right;
}

int CRowOrder::CountSizes(Node* node)
{
    if (node == nullptr)
        return 0;
    node->size = 1 + CountSizes(node->left) + CountSizes(node->right);
    return node->size;
}

void CRowOrder::Update(Node* node)
{
    // Assumes the children's sizes are already right, so callers must update from the bottom up.
    node->size = 1 + SizeOf(node->left) + SizeOf(node->right);
}

// A xorshift generator: priorities need only be spread evenly, not unpredictable.
uint32_t CRowOrder::NextPriority()
{
    // Xorshift with shifts 13, 17 and 5. Starting from a nonzero seed, it never reaches zero.
    m_seed ^= m_seed << 13;
    m_seed ^= m_seed >> 17;
    m_seed ^= m_seed << 5;
    return m_seed;
}
