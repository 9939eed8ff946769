/*
 * Checks a pool of nodes that keeps two orders at once: a fixed storage order, which IndexOf
 * reports, and a use order, which Touch and RotateLastToFront change. The tests turn nodes into
 * storage indexes, so an expected list such as {2, 0, 1} runs from the most to the least recently
 * used. A walk over the nodes starts with ResetCursor and ends at the first null.
 */
#include "engine/core/QZUseHistoryVector.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Node {
    int code = -1;
};

// What the glyph cache does on a miss: the least recent node, moved to the front.
int Miss(CQZUseHistoryVector<Node>& v) {
    Node* node = v.GetLeastRecent();
    // The pointer still names the same node after the rotation: the use order changes, the node's
    // place in storage does not.
    v.RotateLastToFront();
    return v.IndexOf(node);
}

std::vector<int> UseOrder(CQZUseHistoryVector<Node>& v) {
    std::vector<int> order;
    v.ResetCursor();
    while (Node* node = v.NextInUseOrder()) {
        order.push_back(v.IndexOf(node));
    }
    return order;
}

TEST(UseHistoryVector, MissesReuseTheLastNodesFirst) {
    CQZUseHistoryVector<Node> v;
    v.Alloc(3);
    EXPECT_EQ(v.GetCount(), 3);
    EXPECT_EQ(Miss(v), 2);
    EXPECT_EQ(Miss(v), 1);
    EXPECT_EQ(Miss(v), 0);
    EXPECT_EQ(UseOrder(v), (std::vector<int>{0, 1, 2}));
}

TEST(UseHistoryVector, AHitMovesItsNodeToTheFront) {
    CQZUseHistoryVector<Node> v;
    v.Alloc(3);
    // Use order starts as 0, 1, 2. Touching 2 gives 2, 0, 1, which leaves 1 last, so the next miss
    // takes it.
    v.Touch(2);
    EXPECT_EQ(UseOrder(v), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(Miss(v), 1);
    EXPECT_EQ(UseOrder(v), (std::vector<int>{1, 2, 0}));
    // An index that names no node changes nothing.
    v.Touch(7);
    v.Touch(-1);
    EXPECT_EQ(UseOrder(v), (std::vector<int>{1, 2, 0}));
}

TEST(UseHistoryVector, StorageOrderIgnoresUse) {
    CQZUseHistoryVector<Node> v;
    v.Alloc(4);
    v.Touch(3);
    v.RotateLastToFront();
    std::vector<int> storage;
    v.ResetCursor();
    while (Node* node = v.NextInStorageOrder()) {
        storage.push_back(v.IndexOf(node));
    }
    EXPECT_EQ(storage, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(v.NextInStorageOrder(), nullptr);
}

TEST(UseHistoryVector, NoNodesGiveNothing) {
    for (int count : {0, -5}) {
        CQZUseHistoryVector<Node> v;
        v.Alloc(count);
        EXPECT_EQ(v.GetCount(), 0);
        EXPECT_EQ(v.GetLeastRecent(), nullptr);
        v.RotateLastToFront();
        v.Touch(0);
        v.ResetCursor();
        EXPECT_EQ(v.NextInUseOrder(), nullptr);
        EXPECT_EQ(v.NextInStorageOrder(), nullptr);
    }
    Node outside;
    CQZUseHistoryVector<Node> v;
    v.Alloc(2);
    EXPECT_EQ(v.IndexOf(&outside), -1);
}

TEST(UseHistoryVector, AllocAgainStartsAfresh) {
    CQZUseHistoryVector<Node> v;
    v.Alloc(2);
    v.GetLeastRecent()->code = 5;
    v.RotateLastToFront();
    v.Alloc(3);
    EXPECT_EQ(UseOrder(v), (std::vector<int>{0, 1, 2}));
    // The 5 written before the second Alloc must not survive it: the nodes hold Node's default
    // again.
    EXPECT_EQ(v.GetLeastRecent()->code, -1);
    v.Free();
    EXPECT_EQ(v.GetCount(), 0);
}

} // namespace
