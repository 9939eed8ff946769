// The fixed vector, the block pool and the bounded depth queue.

#include "engine/core/QZFixedVector.h"
#include "engine/core/QZPool.h"
#include "engine/core/QZPriorityQueue.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace {

// PushBack hands out a slot to fill instead of taking a value. With three elements held it returns
// null, as PopBack does on an empty vector.
TEST(FixedVector, PushesUntilFullAndPopsBack) {
    QZLib::fixed_vector<unsigned long, 3> v;
    EXPECT_EQ(v.Size(), 0u);
    EXPECT_EQ(v.PopBack(), nullptr);
    for (unsigned long i = 0; i < 3; ++i) {
        unsigned long* slot = v.PushBack();
        ASSERT_NE(slot, nullptr);
        *slot = 10 + i;
    }
    EXPECT_EQ(v.PushBack(), nullptr);
    EXPECT_EQ(std::vector<unsigned long>(v.begin(), v.end()),
              (std::vector<unsigned long>{10, 11, 12}));
    // The element is already out of the count when PopBack returns its address, so it is read at
    // once, before another push can reuse the slot.
    EXPECT_EQ(*v.PopBack(), 12u);
    EXPECT_EQ(v.Size(), 2u);
    v.Clear();
    EXPECT_TRUE(v.Empty());
    EXPECT_EQ(v.begin(), v.end());
}

struct Pooled : QZLib::QZPool<Pooled> {
    // Virtual because a Bigger is deleted through a Pooled pointer below, which is undefined
    // behaviour without it.
    virtual ~Pooled() = default;
    double value = 0;
};
struct Bigger : Pooled {
    double more[4] = {};
};

TEST(Pool, BlocksComeBackInAddressOrder) {
    std::size_t before = Pooled::UsedBlocks();
    // Every block of the pool in use, so the two freed below are its only free ones.
    std::vector<Pooled*> objects;
    // At least 40 objects are made because entries 3 and 30 are picked out later.
    do {
        objects.push_back(new Pooled());
    } while (objects.size() < 40 || Pooled::UsedBlocks() < Pooled::PoolBlocks());
    EXPECT_EQ(Pooled::UsedBlocks(), before + objects.size());
    // std::less orders any two pointers, whereas plain < is unspecified for blocks from separate
    // allocations.
    Pooled* low = std::min(objects[3], objects[30], std::less<Pooled*>());
    Pooled* high = std::max(objects[3], objects[30], std::less<Pooled*>());
    // Freed high first; the lower address is still handed out first.
    delete high;
    delete low;
    Pooled* first = new Pooled();
    Pooled* second = new Pooled();
    EXPECT_EQ(first, low);
    EXPECT_EQ(second, high);
    // The two freed entries get live pointers again, so the loop below deletes each object exactly
    // once.
    objects[3] = first;
    objects[30] = second;
    for (Pooled* p : objects) {
        delete p;
    }
    EXPECT_EQ(Pooled::UsedBlocks(), before);
    // A derived class of another size is not pooled; deleting it through the base works.
    std::unique_ptr<Pooled> bigger = std::make_unique<Bigger>();
    EXPECT_EQ(Pooled::UsedBlocks(), before);
}

using Queue = QZLib::priority_queue<int>;

// Inserts keys with their positions as values; the values in draw order.
std::vector<int> Drain(Queue& q, bool descending) {
    std::vector<int> out;
    int value = 0;
    // Pops until the queue reports that it is empty, from the head when descending and from the
    // tail otherwise, so a drained queue holds nothing.
    while (descending ? q.PopFront(&value) : q.PopBack(&value)) {
        out.push_back(value);
    }
    return out;
}

void Fill(Queue& q, std::initializer_list<float> keys) {
    int i = 0;
    for (float key : keys) {
        if (int* slot = q.Insert(key)) {
            *slot = i;
        }
        // Counts refused keys too, so a value is the key's position in the list even after a
        // refusal.
        ++i;
    }
}

TEST(PriorityQueue, OrdersBothWaysAndKeepsTheNewestOfEqualKeysNearestTheHead) {
    // For 0.1, 0.4, 0.9, 0.4 the head holds 0.9 (value 2), then the newer 0.4 (3), the older 0.4
    // (1) and 0.1 (0). Popping from the back gives the exact reverse: 0, 1, 3, 2.
    struct Case {
        const char* name;
        std::initializer_list<float> keys;
        std::vector<int> descending;
    } cases[] = {
        {"three keys", {0.5f, 0.2f, 0.9f}, {2, 0, 1}},
        {"equal keys", {0.4f, 0.4f}, {1, 0}},
        {"equal among others", {0.1f, 0.4f, 0.9f, 0.4f}, {2, 3, 1, 0}},
        {"one", {3.0f}, {0}},
    };
    for (const Case& c : cases) {
        for (bool descending : {true, false}) {
            Queue q;
            q.Resize(8);
            Fill(q, c.keys);
            std::vector<int> want = c.descending;
            if (!descending) {
                want.assign(c.descending.rbegin(), c.descending.rend());
            }
            EXPECT_EQ(Drain(q, descending), want) << c.name;
            EXPECT_EQ(q.GetCount(), 0u);
        }
    }
}

TEST(PriorityQueue, AFullQueueDropsOrEvictsTheSmallest) {
    // With 0.7 and 0.3 filling both places, 0.1 is refused with a null slot. A second 0.3 gets in:
    // the newer of equal keys stands nearer the head, which leaves the older one at the tail to be
    // evicted.
    struct Case {
        float key;
        std::vector<int> descending; // 0 is 0.7, 1 is 0.3, 2 the new entry
    } cases[] = {
        {0.1f, {0, 1}},
        {0.3f, {0, 2}},
        {0.5f, {0, 2}},
        {0.9f, {2, 0}},
    };
    for (const Case& c : cases) {
        Queue q;
        q.Resize(2);
        Fill(q, {0.7f, 0.3f});
        int* slot = q.Insert(c.key);
        if (slot != nullptr) {
            *slot = 2;
        }
        EXPECT_EQ(slot == nullptr, c.key == 0.1f) << c.key;
        EXPECT_EQ(q.GetCount(), 2u);
        EXPECT_EQ(Drain(q, true), c.descending) << c.key;
    }
    Queue none;
    // A queue that was never resized has room for nothing, so even the largest finite key is
    // refused.
    EXPECT_EQ(none.Insert(FLT_MAX), nullptr);
    EXPECT_EQ(none.GetCount(), 0u);
}

TEST(PriorityQueue, KeysThatWouldStopTheWalkLieBetweenTheSentinels) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Queue q;
    q.Resize(8);
    // NaN compares false with everything, and the infinities lie beyond the sentinel keys of
    // FLT_MAX and -FLT_MAX. Stored as they are, they could carry a sorted walk past an end, so
    // Insert has to bring them into range.
    Fill(q, {0.5f, nan, inf, FLT_MAX, -inf, -FLT_MAX, 0.0f});
    EXPECT_EQ(q.GetCount(), 7u);
    // Walking from the head reaches the tail through every entry, keys not rising.
    std::uint32_t node = q.GetNode(Queue::kHead).next;
    float last = FLT_MAX;
    int seen = 0;
    while (node != Queue::kTail) {
        // Coming back to the head would mean that the links form a ring, and the loop would not
        // end.
        ASSERT_NE(node, Queue::kHead);
        float key = q.GetNode(node).key;
        EXPECT_FALSE(std::isnan(key));
        EXPECT_LE(key, last);
        EXPECT_LE(key, FLT_MAX);
        EXPECT_GE(key, -FLT_MAX);
        last = key;
        node = q.GetNode(node).next;
        ++seen;
    }
    EXPECT_EQ(seen, 7);
    EXPECT_EQ(q.GetNode(Queue::kHead).key, FLT_MAX);
    EXPECT_EQ(q.GetNode(Queue::kTail).key, -FLT_MAX);
    // FLT_MAX, +inf (newest first), 0.5, 0, then -FLT_MAX, -inf and NaN, newest first.
    EXPECT_EQ(Drain(q, true), (std::vector<int>{3, 2, 0, 6, 5, 4, 1}));
}

TEST(PriorityQueue, ResetAndResizeLeaveTheSentinelsLinked) {
    Queue q;
    q.Resize(4);
    Fill(q, {1, 2, 3});
    q.Reset();
    EXPECT_EQ(q.GetCount(), 0u);
    EXPECT_EQ(q.GetNode(Queue::kHead).next, Queue::kTail);
    EXPECT_EQ(q.GetNode(Queue::kTail).prev, Queue::kHead);
    EXPECT_EQ(q.GetNode(Queue::kHead).prev, Queue::kNone);
    EXPECT_EQ(q.GetNode(Queue::kTail).next, Queue::kNone);
    // Indices 0 and 1 stay in use while the queue is empty; entries start at 2.
    EXPECT_TRUE(q.IsUsed(0) && q.IsUsed(1) && !q.IsUsed(2));
    // Nodes are reused from 2 upward.
    Fill(q, {5, 6, 7, 8});
    // Capacity 4 puts the entries in nodes 2 to 5, so the fourth one occupies node 5.
    EXPECT_TRUE(q.IsUsed(2) && q.IsUsed(5));
    // Resizing also drops the four entries still queued.
    q.Resize(6);
    EXPECT_EQ(q.GetCapacity(), 6u);
    EXPECT_EQ(q.GetCount(), 0u);
}

} // namespace
