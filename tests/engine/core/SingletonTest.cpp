/*
 * Covers two kinds of holder: CQZSingleton, which creates its object on the first GetInstance and
 * deletes it on Release, and QZLib::singleton, which publishes an object created elsewhere.
 * PeekInstance does not create, so it shows what a holder contains. Holders are kept per type, and
 * the tests use separate types to stay independent.
 */
#include "engine/core/QZSingleton.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace {

struct Counted {
    static inline int constructed = 0;
    static inline int destroyed = 0;
    Counted() { ++constructed; }
    virtual ~Counted() { ++destroyed; }
};

TEST(Singleton, CreatesOnceAndReleases) {
    EXPECT_EQ(CQZSingleton<Counted>::PeekInstance(), nullptr);
    Counted* a = CQZSingleton<Counted>::GetInstance();
    Counted* b = CQZSingleton<Counted>::GetInstance();
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(Counted::constructed, 1);

    CQZSingleton<Counted>::Release();
    EXPECT_EQ(Counted::destroyed, 1);
    EXPECT_EQ(CQZSingleton<Counted>::PeekInstance(), nullptr);
    // Releasing an empty holder does nothing.
    CQZSingleton<Counted>::Release();
    EXPECT_EQ(Counted::destroyed, 1);
}

struct Throwing {
    static inline int attempts = 0;
    Throwing() {
        if (++attempts == 1) {
            throw std::runtime_error("first construction fails");
        }
    }
    virtual ~Throwing() = default;
};

TEST(Singleton, ThrowingConstructorLeavesNullAndTheLockFree) {
    EXPECT_THROW(CQZSingleton<Throwing>::GetInstance(), std::runtime_error);
    EXPECT_EQ(CQZSingleton<Throwing>::PeekInstance(), nullptr);
    // The lock was released: another thread can take it.
    bool gotIt = false;
    // A second thread is needed: a lock that its owner may take again would let the same thread
    // through even while still held. Joining first puts the write to gotIt before the read.
    std::thread([&] { gotIt = CQZSingleton<Throwing>::GetInstance() != nullptr; }).join();
    EXPECT_TRUE(gotIt);
    EXPECT_EQ(Throwing::attempts, 2);
}

struct Inner {
    virtual ~Inner() = default;
};
struct Outer;
struct Outer {
    Inner* inner;
    Outer* self;
    // Reaches its own holder and another one from inside the creation lock.
    Outer()
        : inner(CQZSingleton<Inner>::GetInstance()), self(CQZSingleton<Outer>::PeekInstance()) {}
    virtual ~Outer() = default;
};

TEST(Singleton, NestedGetInstanceDoesNotDeadlock) {
    Outer* outer = CQZSingleton<Outer>::GetInstance();
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->inner, CQZSingleton<Inner>::GetInstance());
    // Null because the holder is filled only after the constructor has finished.
    EXPECT_EQ(outer->self, nullptr);
}

struct Unallocatable {
    static inline bool fail = true;
    // Being noexcept, a null return makes the new expression yield null without running the
    // constructor. This overload also hides plain new for the class, so the holder has to use the
    // nothrow form.
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
        return fail ? nullptr : ::operator new(size, std::nothrow);
    }
    static void operator delete(void* p) noexcept { ::operator delete(p); }
    virtual ~Unallocatable() = default;
};

TEST(Singleton, FailedAllocationGivesNullAndRetries) {
    EXPECT_EQ(CQZSingleton<Unallocatable>::GetInstance(), nullptr);
    // The failure is not remembered: the holder stays empty and the next call tries again.
    Unallocatable::fail = false;
    EXPECT_NE(CQZSingleton<Unallocatable>::GetInstance(), nullptr);
}

// The base publishes the address of the live object and withdraws it on destruction.
struct Published : QZLib::singleton<Published> {};

TEST(Singleton, PublishedWhileAlive) {
    EXPECT_EQ(Published::GetInstancePtr(), nullptr);
    {
        Published p;
        EXPECT_EQ(Published::GetInstancePtr(), &p);
    }
    EXPECT_EQ(Published::GetInstancePtr(), nullptr);
}

} // namespace
