/*
 * Checks the registry that maps save keys to live objects, and the save and load passes that walk
 * it. Recorder objects register themselves when constructed and append the calls they get to one
 * list owned by the test, so a single comparison proves an order across several objects. WalkNames
 * reads the registry's order without running a pass, and ContainerOf supplies a container that has
 * been through its byte form for the load tests. The registry is shared per tag, so an object
 * stays visible to later passes until it is destroyed or its key is taken over.
 */
#include "game/state/SavedObject.h"
#include "game/state/ConfigDataManager.h"
#include "tests/game/state/StateTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// Records each hook and load as "<what> <name>"; a load may throw the read error.
template <class Tag>
class Recorder : public ISavedObject<Tag> {
public:
    // The list is held by reference, so a test has to declare it before its recorders.
    Recorder(Calls& calls, const std::string& name, bool failLoad = false)
        : m_calls(calls), m_name(name), m_failLoad(failLoad) {
        // The base class depends on Tag, so without this-> the name would not be found. The tests
        // look these objects up with the same pair of name and 0.
        this->Register(name, 0);
    }
    // Writes the bare characters with no length or terminator, so "Log" makes a record of exactly
    // 3 bytes.
    void Save(SaveDataLoader3::save_ostream& out) override {
        m_calls.push_back("save " + m_name);
        out.Write(m_name.data(), static_cast<std::uint32_t>(m_name.size()));
    }
    // Notes the version and payload size without reading the payload. The entry is made before the
    // throw, so a failing load still shows in the list.
    void Load(SaveDataLoader3::save_istream& in, std::int32_t version) override {
        m_calls.push_back("load " + m_name + " v" + std::to_string(version) + " " +
                          std::to_string(in.GetSize()));
        if (m_failLoad) {
            throw SaveDataLoader3::read_error("bad " + m_name);
        }
    }
    void BeforeLoad() override { m_calls.push_back("before " + m_name); }
    void AfterLoad() override { m_calls.push_back("after " + m_name); }

private:
    Calls& m_calls;
    std::string m_name;
    bool m_failLoad;
};

// Returns the names in walk order and drops the number that is the other part of the key.
template <class Tag>
std::vector<std::string> WalkNames() {
    std::vector<std::string> names;
    for (const auto& [key, object] : CSavedObjectRegistry<Tag>::Get().WalkOrder()) {
        names.push_back(key.name);
    }
    return names;
}

class SavedObjects : public qztest::StateTest {};

TEST_F(SavedObjects, KeyHashesAndBucketsAreTheFixedOnes) {
    // Hashes and buckets are literals, so a change to either calculation fails here instead of
    // silently reordering the walk. Entries that share a bucket, such as the three in bucket 3,
    // have their order decided by registration.
    const struct {
        const char* name;
        std::uint32_t hash;
        std::uint32_t bucket;
    } cases[] = {
        {"GameFlags", 0x13939e84, 0},    {"GameParameter", 0x511a058b, 1},
        {"SnapImage", 0x2e951834, 1},    {"Log", 0xbf4f2415, 2},
        {"NovelSystem", 0x479a3ce3, 3},  {"SE", 0xc7fd494c, 3},
        {"SceneManager", 0xf36658bf, 3}, {"BGM", 0xb02d6118, 5},
        {"LoopSE", 0x9121e95a, 7},       {"WindowManager", 0x541569ae, 9},
        {"Readed", 0xc5e5a0af, 5},       {"CGShown", 0xdef8c3e5, 9},
        {"Config", 0xa956cc4d, 9},
    };
    for (const auto& c : cases) {
        CSaveDataKey key(c.name, 0);
        EXPECT_EQ(key.Hash(), c.hash) << c.name;
        EXPECT_EQ(CSavedObjectRegistry<_tagSaveData>::BucketOf(key), c.bucket) << c.name;
    }
}

TEST_F(SavedObjects, TheSaveKeysWalkByBucketNewestFirstWithTheWindowManagerLast) {
    Calls calls;
    // The registry keeps pointers to the objects, so they are allocated separately: growing the
    // vector must not move them.
    std::vector<std::unique_ptr<Recorder<_tagSaveData>>> objects;
    for (const char* name : {"SceneManager", "GameFlags", "GameParameter", "SnapImage", "Log",
                             "NovelSystem", "SE", "BGM", "LoopSE", "WindowManager"}) {
        objects.push_back(std::make_unique<Recorder<_tagSaveData>>(calls, name));
    }
    // In bucket 1 "GameParameter" was registered before "SnapImage", so "SnapImage" comes first.
    // In bucket 3 the order of registration was "SceneManager", "NovelSystem", "SE", and the walk
    // gives the reverse.
    EXPECT_EQ(WalkNames<_tagSaveData>(),
              (std::vector<std::string>{"GameFlags", "SnapImage", "GameParameter", "Log", "SE",
                                        "NovelSystem", "SceneManager", "BGM", "LoopSE",
                                        "WindowManager"}));
    // Saving writes the records in that order, under container version 0.
    SaveDataLoader3::SaveData data;
    // Starts from a version other than 0, so the 0 below must have been set by the save itself.
    data.SetVersion(7);
    SaveRegisteredObjects(data);
    EXPECT_EQ(data.GetVersion(), 0);
    std::vector<std::string> written;
    for (const CSaveDataKey& key : data.GetKeys()) {
        written.push_back(key.name);
    }
    EXPECT_EQ(written, WalkNames<_tagSaveData>());
    EXPECT_EQ(data.FindNode(CSaveDataKey("Log", 0))->GetWrittenSize(), 3u);
}

TEST_F(SavedObjects, TheConfigDataRegistersItsThreeRecordsAndWalksReadedConfigCGShown) {
    auto config = std::make_unique<CConfigDataManager>();
    // "Readed" is in bucket 5, while "Config" and "CGShown" share bucket 9, where the newer
    // registration walks first.
    EXPECT_EQ(WalkNames<_tagConfigData>(),
              (std::vector<std::string>{"Readed", "Config", "CGShown"}));
    config.reset();
    // Destroying the manager has to take its three records out of the registry, or the walk would
    // keep pointers to dead objects.
    EXPECT_EQ(CSavedObjectRegistry<_tagConfigData>::Get().GetCount(), 0u);
}

TEST_F(SavedObjects, ReRegisteringKeepsTheKeysPlaceAndEraseThenRegisterMovesItFirst) {
    Calls calls;
    // "NovelSystem", "SE" and "SceneManager" share bucket 3.
    Recorder<_tagSaveData> novel(calls, "NovelSystem");
    Recorder<_tagSaveData> se(calls, "SE");
    Recorder<_tagSaveData> scene(calls, "SceneManager");
    EXPECT_EQ(WalkNames<_tagSaveData>(),
              (std::vector<std::string>{"SceneManager", "SE", "NovelSystem"}));
    {
        // A second object under "NovelSystem" replaces the first and keeps its place.
        Recorder<_tagSaveData> replacement(calls, "NovelSystem");
        EXPECT_EQ(WalkNames<_tagSaveData>(),
                  (std::vector<std::string>{"SceneManager", "SE", "NovelSystem"}));
        EXPECT_EQ(CSavedObjectRegistry<_tagSaveData>::Get().Find(CSaveDataKey("NovelSystem", 0)),
                  &replacement);
    }
    // Its destruction erased the key; registering again puts it first in the bucket.
    EXPECT_EQ(WalkNames<_tagSaveData>(), (std::vector<std::string>{"SceneManager", "SE"}));
    // This object is still alive, but it lost its entry to the replacement and did not get it back
    // when the replacement died.
    novel.Register("NovelSystem", 0);
    EXPECT_EQ(WalkNames<_tagSaveData>(),
              (std::vector<std::string>{"NovelSystem", "SceneManager", "SE"}));
}

TEST_F(SavedObjects, ADestroyedReplacedObjectLeavesTheSurvivorRegistered) {
    Calls calls;
    auto a = std::make_unique<Recorder<_tagSaveData>>(calls, "K");
    Recorder<_tagSaveData> b(calls, "K");
    // By now the key maps to b. A destructor that erased by key without comparing the object would
    // make the lookup below return null.
    a.reset();
    EXPECT_EQ(CSavedObjectRegistry<_tagSaveData>::Get().Find(CSaveDataKey("K", 0)), &b);
}

TEST_F(SavedObjects, RegisteringUnderANewKeyDropsTheOldOne) {
    Calls calls;
    Recorder<_tagSaveData> object(calls, "Old");
    // Both parts of the key change here. The count of 1 below shows that the entry moved and that
    // no second one was added.
    object.Register("New", 2);
    auto& registry = CSavedObjectRegistry<_tagSaveData>::Get();
    EXPECT_EQ(registry.Find(CSaveDataKey("Old", 0)), nullptr);
    EXPECT_EQ(registry.Find(CSaveDataKey("New", 2)), &object);
    EXPECT_EQ(registry.GetCount(), 1u);
}

// Builds a container of version 3 whose nodes hold the first two characters of their names, which
// is why the tests expect entries such as "load Log v3 2".
std::unique_ptr<SaveDataLoader3::SaveData> ContainerOf(std::initializer_list<const char*> names) {
    SaveDataLoader3::SaveData data;
    data.SetVersion(3);
    for (const char* name : names) {
        data.CreateNode(CSaveDataKey(name, 0))->GetWriter().Write(name, 2);
    }
    // Written and read back, so the nodes hold read payloads with the version.
    auto read = std::make_unique<SaveDataLoader3::SaveData>();
    // The 1 given here and the 1 in the XOR below belong together: the loop undoes the scrambling
    // before ReadBytes gets the bytes.
    std::vector<char> bytes = ScrambleSaveData(data, 1);
    for (char& c : bytes) {
        c ^= 1;
    }
    read->ReadBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return read;
}

TEST_F(SavedObjects, LoadingRunsEveryBeforeHookThenEveryLoadThenEveryAfterHook) {
    Calls calls;
    Recorder<_tagSaveData> flags(calls, "GameFlags");
    Recorder<_tagSaveData> log(calls, "Log");
    Recorder<_tagSaveData> windows(calls, "WindowManager");
    // The nodes are created in a different order from the walk, and "Extra" has no object. The
    // expected list shows that the registry sets the order and that an unclaimed node is ignored.
    LoadRegisteredObjects(*ContainerOf({"WindowManager", "Log", "GameFlags", "Extra"}));
    EXPECT_EQ(calls, (Calls{"before GameFlags", "before Log", "before WindowManager",
                            "load GameFlags v3 2", "load Log v3 2", "load WindowManager v3 2",
                            "after GameFlags", "after Log", "after WindowManager"}));
}

TEST_F(SavedObjects, ALoadThatFailsStopsTheWalkWithNoAfterHook) {
    Calls calls;
    Recorder<_tagSaveData> flags(calls, "GameFlags");
    // "Log" is in bucket 2, between the other two, so one object has loaded and one has not when
    // the error is raised. Even the loaded one gets no after hook.
    Recorder<_tagSaveData> log(calls, "Log", true);
    Recorder<_tagSaveData> windows(calls, "WindowManager");
    EXPECT_THROW(LoadRegisteredObjects(*ContainerOf({"GameFlags", "Log", "WindowManager"})),
                 SaveDataLoader3::read_error);
    EXPECT_EQ(calls, (Calls{"before GameFlags", "before Log", "before WindowManager",
                            "load GameFlags v3 2", "load Log v3 2"}));
}

TEST_F(SavedObjects, AMissingKeyRaisesThroughLoadObjectNode) {
    Calls calls;
    Recorder<_tagSaveData> flags(calls, "GameFlags");
    Recorder<_tagSaveData> log(calls, "Log");
    const auto container = ContainerOf({"GameFlags"});
    const SaveDataLoader3::SaveData& data = *container;
    EXPECT_THROW(LoadObjectNode(log, data), SaveDataLoader3::read_error);
    // Drops whatever the direct call recorded, so the list below comes from the full pass alone.
    calls.clear();
    EXPECT_THROW(LoadRegisteredObjects(data), SaveDataLoader3::read_error);
    // The missing key is noticed only when its turn to load comes: both before hooks have run and
    // "GameFlags" is already loaded.
    EXPECT_EQ(calls, (Calls{"before GameFlags", "before Log", "load GameFlags v3 2"}));
}

TEST_F(SavedObjects, SavingAKeyTwiceIsAnError) {
    Calls calls;
    Recorder<_tagConfigData> object(calls, "Config");
    SaveDataLoader3::SaveData data;
    // The first save creates the node for the key, so the second finds it taken.
    SaveObjectNode(object, data);
    EXPECT_THROW(SaveObjectNode(object, data), std::runtime_error);
}

// During its before-load hook, registers a new key and puts another object under "Log".
class Meddler : public ISavedObject<_tagSaveData> {
public:
    // "GameFlags" is in bucket 0, so this hook runs ahead of the one for "Log" in bucket 2.
    explicit Meddler(Calls& calls) : m_calls(calls) { Register("GameFlags", 0); }
    void Save(SaveDataLoader3::save_ostream&) override {}
    // Records nothing, so the meddler appears in the call list through its before hook alone.
    void Load(SaveDataLoader3::save_istream&, std::int32_t) override {}
    void BeforeLoad() override {
        m_calls.push_back("before GameFlags");
        m_late = std::make_unique<Recorder<_tagSaveData>>(m_calls, "SnapImage");
        m_replacement = std::make_unique<Recorder<_tagSaveData>>(m_calls, "Log");
    }

private:
    Calls& m_calls;
    // Held as members so that both registrations outlast the hook and are still there for the
    // later passes.
    std::unique_ptr<Recorder<_tagSaveData>> m_late;
    std::unique_ptr<Recorder<_tagSaveData>> m_replacement;
};

TEST_F(SavedObjects, APassVisitsOnlyTheObjectsItStartedWithWhileTheirKeysMapToThem) {
    Calls calls;
    Meddler meddler(calls);
    Recorder<_tagSaveData> log(calls, "Log");
    // "SnapImage" is in bucket 1, between "GameFlags" and "Log", so a walk over the live registry
    // would have reached it in the first pass. Its missing before entry shows that the pass works
    // from the objects gathered at its start.
    LoadRegisteredObjects(*ContainerOf({"GameFlags", "Log", "SnapImage"}));
    // The first "Log" is replaced during the first pass and never visited; the objects
    // registered then join from the second pass on.
    EXPECT_EQ(calls, (Calls{"before GameFlags", "load SnapImage v3 2", "load Log v3 2",
                            "after SnapImage", "after Log"}));
}

} // namespace
