/*
 * Tests a table of pointers addressed by index that does not own what they point to: the objects
 * are locals on the stack. Add takes the most recently released index if there is one and
 * otherwise appends a slot, while a cursor walks the occupied slots.
 */
#include "engine/core/QZNonDeleteIndexVector.h"

#include <gtest/gtest.h>

namespace {

TEST(NonDeleteIndexVector, FreedIndicesAreReusedLastFirst) {
    int a, b, c, d, e;
    CQZNonDeleteIndexVector<int> table;
    EXPECT_EQ(table.Add(&a), 0);
    EXPECT_EQ(table.Add(&b), 1);
    table.Release(0);
    table.Release(1);
    EXPECT_EQ(table.GetLiveCount(), 0u);
    EXPECT_EQ(table.GetSlotCount(), 2u);
    EXPECT_EQ(table.Add(&c), 1);
    EXPECT_EQ(table.Add(&d), 0);
    EXPECT_EQ(table.Add(&e), 2);
    EXPECT_EQ(table.GetLiveCount(), 3u);
}

TEST(NonDeleteIndexVector, ReleasedSlotsAreEmptiedAndSkipped) {
    int a, b, c;
    CQZNonDeleteIndexVector<int> table;
    table.Add(&a);
    table.Add(&b);
    table.Add(&c);
    table.Release(1);
    table.Release(1); // a second release of the same slot changes nothing
    table.Release(7);
    table.Release(-1);
    EXPECT_EQ(table.Get(1), nullptr);
    EXPECT_EQ(table.Get(3), nullptr);
    // Only the first release of slot 1 counted; the repeated one and those of 7 and -1 were
    // ignored.
    EXPECT_EQ(table.GetLiveCount(), 2u);

    table.ResetCursor();
    EXPECT_EQ(table.GetNext(), &a);
    EXPECT_EQ(table.GetNext(), &c);
    EXPECT_EQ(table.GetNext(), nullptr);
    EXPECT_EQ(table.GetNext(), nullptr);
    table.ResetCursor();
    EXPECT_EQ(table.GetNext(), &a);
}

TEST(NonDeleteIndexVector, ClearEmptiesBoth) {
    int a;
    CQZNonDeleteIndexVector<int> table;
    table.Add(&a);
    table.Add(&a);
    // Leaves index 0 waiting for reuse, so Clear has to drop that record along with the slots.
    table.Release(0);
    table.Clear();
    EXPECT_EQ(table.GetSlotCount(), 0u);
    EXPECT_EQ(table.Add(&a), 0);
    EXPECT_EQ(table.Add(&a), 1);
}

} // namespace
