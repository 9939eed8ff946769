/*
 * Exercises a fixed-size ring in which Push returns a reference to the entry to fill and At counts
 * back from the newest. Push moves the head on and wraps, so once the ring is full each push
 * reuses the oldest entry. Iterators carry an age, not a ring position, and the two helpers
 * collect what they visit.
 */
#include "engine/core/QZLoopVector.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Ring = CQZLoopVector<int, 4>;

std::vector<int> Forward(Ring& ring) {
    std::vector<int> values;
    for (Ring::Iterator it = ring.Begin(); it != ring.End(); ++it) {
        values.push_back(*it);
    }
    return values;
}

std::vector<int> Backward(Ring& ring) {
    std::vector<int> values;
    for (Ring::ReverseIterator it = ring.RBegin(); it != ring.REnd(); ++it) {
        values.push_back(*it);
    }
    return values;
}

TEST(LoopVector, TheFirstPushLandsAtRingIndexOne) {
    Ring ring;
    EXPECT_EQ(ring.GetCapacity(), 4);
    EXPECT_EQ(ring.GetSize(), 0);
    EXPECT_EQ(ring.GetHead(), 0);
    ring.Push() = 10;
    EXPECT_EQ(ring.GetHead(), 1);
    EXPECT_EQ(ring.GetSize(), 1);
    EXPECT_EQ(ring.At(0), 10);
}

TEST(LoopVector, AFullRingOverwritesTheOldest) {
    CQZLoopVector<int, 128> ring;
    for (int line = 1; line <= 129; ++line) {
        ring.Push() = line;
    }
    EXPECT_EQ(ring.GetSize(), 128);
    EXPECT_EQ(ring.At(0), 129);
    EXPECT_EQ(ring.At(127), 2);
    // Push n lands at n % 128, so the 129th is at index 1, over the first value.
    EXPECT_EQ(ring.GetHead(), 1);
}

TEST(LoopVector, IteratorsRunNewestFirstAndOldestFirst) {
    Ring ring;
    for (int value : {1, 2, 3, 4, 5, 6}) {
        ring.Push() = value;
    }
    EXPECT_EQ(Forward(ring), (std::vector<int>{6, 5, 4, 3}));
    EXPECT_EQ(Backward(ring), (std::vector<int>{3, 4, 5, 6}));
    EXPECT_EQ(ring.Begin().GetIndex(), 0);
    EXPECT_EQ(ring.End().GetIndex(), 4);
    EXPECT_EQ(ring.RBegin().GetIndex(), 3);
    EXPECT_EQ(ring.REnd().GetIndex(), -1);
    EXPECT_EQ(ring.Begin().GetVector(), &ring);
    Ring other;
    EXPECT_NE(ring.End(), other.End());
}

TEST(LoopVector, ClearKeepsTheEntriesForReuse) {
    Ring ring;
    ring.Push() = 7;
    ring.Push() = 8;
    // Head and size go back to 0 but the values stay, so callers must assign to what Push returns.
    ring.Clear();
    EXPECT_EQ(ring.GetSize(), 0);
    EXPECT_EQ(ring.GetHead(), 0);
    EXPECT_TRUE(Forward(ring).empty());
    EXPECT_TRUE(Backward(ring).empty());
    // The first push after a clear hands back the entry the first push had.
    EXPECT_EQ(ring.Push(), 7);
}

TEST(LoopVector, AtIsARingLookupThatNeverLeavesTheRing) {
    Ring ring;
    for (int value : {1, 2}) {
        ring.Push() = value;
    }
    // Past the count: older slots, stale or empty, never outside the ring.
    EXPECT_EQ(ring.At(1), 1);
    // The values 1 and 2 sit at indices 1 and 2 with the head at 2, so this reads index 0, which
    // has not been written yet.
    EXPECT_EQ(ring.At(2), 0);
    EXPECT_EQ(ring.At(4), ring.At(0));
    EXPECT_EQ(ring.At(-1), ring.At(3));
    // INT32_MIN % 4 is 0, so both sides name the newest entry. Subtracting INT32_MIN from a head
    // of 2 would overflow an int, so the argument has to be reduced first.
    EXPECT_EQ(&ring.At(INT32_MIN), &ring.At(INT32_MIN % 4));
    const Ring& constant = ring;
    EXPECT_EQ(&constant.At(0), &ring.At(0));
}

} // namespace
