/*
 * Checks CRowOrder, an indexed sequence of nodes, against a std::vector kept in step. Thousands of
 * random appends, inserts and removals are applied to both, followed by Clear. At intervals, every
 * index, IndexOf and the Next walk are compared with the vector. The test owns the nodes and
 * passes only their addresses.
 */
#include "RowOrder.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using Node = CRowOrder::Node;

// Every index answers its node and back, and Next walks the nodes in order.
void ExpectSameOrder(const CRowOrder& order, const std::vector<Node*>& expected)
{
    ASSERT_EQ(order.Size(), static_cast<int>(expected.size()));
    const Node* walked = order.At(0);
    for (size_t index = 0; index < expected.size(); ++index) {
        ASSERT_EQ(order.At(static_cast<int>(index)), expected[index]) << "at " << index;
        ASSERT_EQ(order.IndexOf(expected[index]), static_cast<int>(index));
        ASSERT_EQ(walked, expected[index]) << "walking, at " << index;
        // Next of the last node must answer nullptr, which is checked after the loop. With no
        // nodes, At(0) is already nullptr and the loop does not run.
        walked = order.Next(walked);
    }
    EXPECT_EQ(walked, nullptr);
    // Indexes just outside the range, on either side, answer nullptr.
    EXPECT_EQ(order.At(-1), nullptr);
    EXPECT_EQ(order.At(order.Size()), nullptr);
}

TEST(RowOrder, KeepsIndexesThroughAppendsInsertsAndRemovalsAnywhere)
{
    std::vector<std::unique_ptr<Node>> nodes;
    std::vector<Node*> expected;
    CRowOrder order;
    // A fixed seed makes every run take the same steps.
    std::mt19937 random(40);
    for (int step = 0; step < 6000; ++step) {
        const unsigned choice = random() % 10;
        // Choices 0 to 3 append, 4 to 6 insert and 7 to 9 remove; an empty sequence always
        // appends, so a removal always has a node to take.
        if (choice < 4 || expected.empty()) {
            nodes.push_back(std::make_unique<Node>());
            order.Append(nodes.back().get());
            expected.push_back(nodes.back().get());
        } else if (choice < 7) {
            // There are size + 1 positions, so an insert may also land after the last node.
            const auto index = static_cast<int>(random() % (expected.size() + 1));
            nodes.push_back(std::make_unique<Node>());
            order.Insert(index, nodes.back().get());
            expected.insert(expected.begin() + index, nodes.back().get());
        } else {
            // Mostly from anywhere, sometimes the last one appended.
            const size_t index = choice == 9 ? expected.size() - 1 : random() % expected.size();
            order.Remove(expected[index]);
            expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(index));
        }
        // A full check walks every node, so it runs only on steps 0, 500, 1000 and so on.
        if (step % 500 == 0)
            ExpectSameOrder(order, expected);
    }
    ExpectSameOrder(order, expected);
    // After Clear, the order must behave as empty, with size 0 and nullptr at index 0.
    order.Clear();
    ExpectSameOrder(order, {});
}

TEST(RowOrder, AppendedNodesAreFoundBeforeAndAfterTheyJoinTheTree)
{
    Node nodes[5];
    CRowOrder order;
    for (Node& node : nodes)
        order.Append(&node);
    ExpectSameOrder(order, {&nodes[0], &nodes[1], &nodes[2], &nodes[3], &nodes[4]});
    // Moves the last appended node to the front, then a middle node to the end, checking the order
    // after each move.
    order.Remove(&nodes[4]);
    order.Insert(0, &nodes[4]);
    ExpectSameOrder(order, {&nodes[4], &nodes[0], &nodes[1], &nodes[2], &nodes[3]});
    order.Remove(&nodes[1]);
    order.Append(&nodes[1]);
    ExpectSameOrder(order, {&nodes[4], &nodes[0], &nodes[2], &nodes[3], &nodes[1]});
}

} // namespace
