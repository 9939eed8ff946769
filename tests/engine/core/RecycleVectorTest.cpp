/*
 * Covers a buffer that replaces its array to grow and otherwise hands the same one out again.
 * Reserve keeps the array only when the count is strictly below the capacity, and what was written
 * there before is then still in it.
 */
#include "engine/core/QZRecycleVector.h"

#include <gtest/gtest.h>

namespace {

// constinit makes the build fail unless the empty buffer can be initialised statically, before any
// run-time initialiser.
constinit QZLib::recycle_vector<unsigned char> g_constant;

TEST(RecycleVector, StartsEmpty) {
    EXPECT_EQ(g_constant.Data(), nullptr);
    EXPECT_EQ(g_constant.Capacity(), 0u);
}

TEST(RecycleVector, SmallerCountKeepsTheArrayAndItsContents) {
    QZLib::recycle_vector<unsigned char> buffer;
    unsigned char* first = buffer.Reserve(16);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(buffer.Capacity(), 16u);
    first[3] = 0xAB;
    EXPECT_EQ(buffer.Reserve(15), first);
    EXPECT_EQ(buffer.Reserve(0), first);
    EXPECT_EQ(buffer.Data()[3], 0xAB);
    EXPECT_EQ(buffer.Capacity(), 16u);
}

// Counts element constructions, so a new array shows.
struct Counted {
    Counted() { ++s_built; }
    static inline int s_built = 0;
};

TEST(RecycleVector, EqualOrLargerCountReallocates) {
    QZLib::recycle_vector<Counted> buffer;
    Counted::s_built = 0;
    buffer.Reserve(8);
    EXPECT_EQ(Counted::s_built, 8);
    // Equal to the capacity, so eight more elements are built. The 7 below then builds none, and
    // 20 brings the total to 36.
    buffer.Reserve(8);
    EXPECT_EQ(Counted::s_built, 16);
    buffer.Reserve(7);
    EXPECT_EQ(Counted::s_built, 16);
    buffer.Reserve(20);
    EXPECT_EQ(Counted::s_built, 36);
    EXPECT_EQ(buffer.Capacity(), 20u);
}

TEST(RecycleVector, FreeEmptiesIt) {
    QZLib::recycle_vector<char> buffer;
    buffer.Reserve(4);
    buffer.Free();
    EXPECT_EQ(buffer.Data(), nullptr);
    EXPECT_EQ(buffer.Capacity(), 0u);
}

} // namespace
