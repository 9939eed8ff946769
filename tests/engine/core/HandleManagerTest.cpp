/*
 * Exercises a table that owns heap objects and names them by 32-bit handles, with the slot index
 * in the low 16 bits and a serial in the high 16. A successful Add takes the object over; Remove,
 * ReleaseAll and the table's destructor delete it. Test objects can append their id to a vector
 * when destroyed, which shows what was deleted and in which order.
 */
#include "engine/core/QZHandleManager.h"
#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/file/AppFolder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct _tagTestThing {};
using ThingHandle = Handle<_tagTestThing>;

class Thing {
public:
    explicit Thing(int id, std::vector<int>* deleted = nullptr) : m_id(id), m_deleted(deleted) {}
    virtual ~Thing() {
        if (m_deleted != nullptr) {
            m_deleted->push_back(m_id);
        }
    }
    int Id() const { return m_id; }

private:
    int m_id;
    // Not owned, and used in the destructor. Where a test declares the vector after the table, the
    // vector is destroyed first, so objects that point to it must be gone before the test ends.
    std::vector<int>* m_deleted;
};

using Things = CQZHandleManager<Thing, ThingHandle>;

ThingHandle AddThing(Things& things, int id, std::vector<int>* deleted = nullptr) {
    ThingHandle handle;
    // EXPECT and not ASSERT: gtest's ASSERT macros return without a value and do not compile in a
    // function that returns one.
    EXPECT_TRUE(things.Add(new Thing(id, deleted), &handle));
    return handle;
}

TEST(Handle, IsAPlain32BitValue) {
    static_assert(sizeof(ThingHandle) == 4);
    static_assert(std::is_trivially_copyable_v<ThingHandle>);
    ThingHandle h(0x00020001);
    EXPECT_EQ(h.GetIndex(), 1u);
    EXPECT_EQ(h.GetSerial(), 2u);
    EXPECT_TRUE(ThingHandle().IsNull());
}

TEST(HandleManager, HandlesCarryIndexAndSerial) {
    Things things;
    ThingHandle first = AddThing(things, 1);
    ThingHandle second = AddThing(things, 2);
    // Serials start at 1 and come from one counter for the whole table, so slot 0 gets 1 and slot
    // 1 gets 2.
    EXPECT_EQ(first.GetValue(), 0x00010000u);
    EXPECT_EQ(second.GetValue(), 0x00020001u);
    EXPECT_EQ(things.Get(first)->Id(), 1);
    EXPECT_EQ(things.Get(second)->Id(), 2);
    EXPECT_EQ(things.GetSlotCount(), 2u);
    EXPECT_EQ(things.GetLiveCount(), 2u);
}

TEST(HandleManager, RemovedSlotIsReusedWithTheNextSerial) {
    Things things;
    std::vector<int> deleted;
    ThingHandle a = AddThing(things, 1, &deleted);
    // Remove clears the handle it is given and no copies. This one goes stale and must not reach
    // the next object, which reuses slot 0 with serial 2.
    ThingHandle kept = a;
    EXPECT_EQ(things.Remove(&a), 1);
    EXPECT_TRUE(a.IsNull());
    EXPECT_EQ(deleted, std::vector<int>{1});
    ThingHandle b = AddThing(things, 2);
    EXPECT_EQ(b.GetValue(), 0x00020000u);
    EXPECT_EQ(things.Get(kept), nullptr);
    EXPECT_EQ(things.Get(b)->Id(), 2);
    EXPECT_EQ(things.Remove(&kept), 0);
    EXPECT_TRUE(kept.IsNull());
    EXPECT_EQ(things.Get(b)->Id(), 2);
}

TEST(HandleManager, SerialWrapsAfter65535AdditionsAndAnOldHandleResolvesAgain) {
    Things things;
    ThingHandle first = AddThing(things, 0);
    ThingHandle current = first;
    // Each round frees slot 0 and fills it again. Together with the first object that makes 65535
    // additions, so the last serial is 0xFFFF.
    for (int i = 1; i < 65535; ++i) {
        ASSERT_EQ(things.Remove(&current), 1);
        current = AddThing(things, i);
    }
    EXPECT_EQ(current.GetValue(), 0xFFFF0000u);
    EXPECT_EQ(things.Get(first), nullptr);
    ASSERT_EQ(things.Remove(&current), 1);
    // The counter passes over 0, the serial of a free slot, and goes back to 1.
    current = AddThing(things, 65535);
    EXPECT_EQ(current.GetValue(), 0x00010000u);
    // As the format has it: the stale handle now names the newer object.
    ASSERT_NE(things.Get(first), nullptr);
    EXPECT_EQ(things.Get(first)->Id(), 65535);
}

TEST(HandleManager, GarbageHandlesReachNothing) {
    Things things;
    AddThing(things, 0);
    ThingHandle b = AddThing(things, 1);
    AddThing(things, 2);
    ThingHandle stale = b;
    things.Remove(&b);

    struct Case {
        const char* what;
        std::uint32_t value;
    };
    // Slots 0 and 2 hold serials 1 and 3 here, and slot 1 is free. Each value fails on its index
    // or its serial, yet Remove still nulls the handle passed to it.
    const Case cases[] = {
        {"index past the end", 0x00040005},
        {"wrong serial", 0x00070002},
        {"stale handle", stale.GetValue()},
        // A free slot's serial is 0; this must not free slot 1 a second time.
        {"serial 0 on a freed slot", 0x00000001},
    };
    for (const Case& c : cases) {
        ThingHandle h(c.value);
        EXPECT_EQ(things.Get(h), nullptr) << c.what;
        EXPECT_EQ(things.Remove(&h), 0) << c.what;
        EXPECT_TRUE(h.IsNull()) << c.what;
    }
    EXPECT_EQ(things.GetLiveCount(), 2u);
    EXPECT_EQ(AddThing(things, 3).GetIndex(), 1u);
    // Had slot 1 been freed twice, this addition would get index 1 again and two objects would
    // share the slot.
    EXPECT_EQ(AddThing(things, 4).GetIndex(), 3u);
}

TEST(HandleManager, RemoveOfTheNullHandleWritesNothing) {
    Things things;
    AddThing(things, 0);
    ThingHandle null;
    EXPECT_EQ(things.Remove(&null), 0);
    EXPECT_EQ(things.Remove(nullptr), 0);
    EXPECT_EQ(things.Get(null), nullptr);
    EXPECT_EQ(things.GetLiveCount(), 1u);
}

TEST(HandleManager, GetNextSkipsFreedSlots) {
    Things things;
    ThingHandle h[4];
    for (int i = 0; i < 4; ++i) {
        h[i] = AddThing(things, i);
    }
    things.Remove(&h[1]);
    things.Remove(&h[2]);
    EXPECT_EQ(things.GetSlotCount(), 4u);
    EXPECT_EQ(things.GetLiveCount(), 2u);
    std::vector<int> seen;
    for (Thing* t = things.GetFirst(); t != nullptr; t = things.GetNext()) {
        seen.push_back(t->Id());
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 3}));
    EXPECT_EQ(things.GetNext(), nullptr);
    things.ResetCursor();
    EXPECT_EQ(things.GetNext()->Id(), 0);
}

TEST(HandleManager, ReleaseAllThenAddStartsAtIndexZeroWithTheSerialContinuing) {
    Things things;
    std::vector<int> deleted;
    ThingHandle a = AddThing(things, 1, &deleted);
    AddThing(things, 2, &deleted);
    AddThing(things, 3, &deleted);
    things.ReleaseAll();
    EXPECT_EQ(deleted, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(things.GetSlotCount(), 0u);
    EXPECT_EQ(things.Get(a), nullptr);
    // The old handle also had index 0, but the serial goes on to 4 instead of restarting, so the
    // old handle does not match the new object.
    EXPECT_EQ(AddThing(things, 4).GetValue(), 0x00040000u);
}

TEST(HandleManager, DestructionDeletesWhatIsLeft) {
    std::vector<int> deleted;
    {
        Things things;
        AddThing(things, 7, &deleted);
    }
    EXPECT_EQ(deleted, std::vector<int>{7});
}

// Removes or adds objects of its own kind while it is deleted.
class Meddler : public Thing {
public:
    Meddler(Things* things, ThingHandle victim, bool addOne, std::vector<int>* deleted)
        : Thing(100, deleted), m_things(things), m_victim(victim), m_addOne(addOne),
          m_deleted(deleted) {}
    // This body runs before the base destructor records 100, so a victim deleted here appears
    // ahead of the meddler in the vector. The table is entered again in the middle of a deletion
    // and has to cope with its slots changing.
    ~Meddler() override {
        m_things->Remove(&m_victim);
        if (m_addOne) {
            ThingHandle h;
            m_things->Add(new Thing(200, m_deleted), &h);
        }
    }

private:
    Things* m_things;
    ThingHandle m_victim;
    bool m_addOne;
    std::vector<int>* m_deleted;
};

TEST(HandleManager, DestructorThatRemovesAndAddsDuringReleaseAll) {
    Things things;
    std::vector<int> deleted;
    ThingHandle victim = AddThing(things, 2, &deleted);
    ThingHandle meddler;
    ASSERT_TRUE(things.Add(new Meddler(&things, victim, true, &deleted), &meddler));
    AddThing(things, 3, &deleted);
    // The victim goes first; the meddler's removal then frees slot 0 and its addition lands
    // there, behind the walk, so it takes a second pass.
    things.ReleaseAll();
    EXPECT_EQ(deleted, (std::vector<int>{2, 100, 3, 200}));
    EXPECT_EQ(things.GetSlotCount(), 0u);
    EXPECT_EQ(things.GetLiveCount(), 0u);
}

TEST(HandleManager, DestructorThatRemovesALaterObject) {
    Things things;
    std::vector<int> deleted;
    // The meddler takes slot 0 with serial 1, so the next addition is known in advance to be slot
    // 1 with serial 2, or 0x00020001. By the time the walk gets to slot 1 it is empty, and 2 is
    // recorded once.
    ThingHandle meddler;
    ASSERT_TRUE(
        things.Add(new Meddler(&things, ThingHandle(0x00020001), false, &deleted), &meddler));
    AddThing(things, 2, &deleted);
    things.ReleaseAll();
    EXPECT_EQ(deleted, (std::vector<int>{2, 100}));
}

class HandleManagerLog : public testing::Test {
protected:
    void SetUp() override {
        // Set before Open, which places log.txt in this folder.
        SetApplicationFolder(m_dir.Path());
        CQZSingleton<CQZLogManager>::GetInstance()->Open("log.txt");
    }
    void TearDown() override {
        // Drops the shared log while m_dir still exists, and leaves later tests to start with a
        // new one.
        CQZSingleton<CQZLogManager>::Release();
        SetApplicationFolder("");
    }
    qztest::TempDir m_dir;
};

TEST_F(HandleManagerLog, RefusesPast65536SlotsWithoutTakingTheObject) {
    Things things;
    // Uses up every index that 16 bits can hold, 0 to 65535.
    for (int i = 0; i < 65536; ++i) {
        ThingHandle h;
        ASSERT_TRUE(things.Add(new Thing(i), &h));
    }
    std::vector<int> deleted;
    auto* extra = new Thing(-1, &deleted);
    // Starts out non-null to show that a refused Add writes null into it.
    ThingHandle h(0x12345678);
    EXPECT_FALSE(things.Add(extra, &h));
    EXPECT_TRUE(h.IsNull());
    EXPECT_EQ(things.GetSlotCount(), 65536u);
    EXPECT_TRUE(deleted.empty());
    delete extra;
    EXPECT_EQ(qztest::ReadFile(m_dir / "log.txt"),
              "Handle table full (65536 objects); object not registered\n");

    // A freed slot makes room again.
    ThingHandle slot5((6u << 16) | 5);
    ASSERT_EQ(things.Remove(&slot5), 1);
    EXPECT_TRUE(things.Add(new Thing(5), &h));
    EXPECT_EQ(h.GetIndex(), 5u);
}

} // namespace
