// The renderer registry on the recording fake: the id map's order, which decides the order of
// submission, ids used twice, the typed lookups, and the registry's record, whole, loaded into
// the renderers a game made, cut and malformed.

#include "presentation/source/RenderSourceManager.h"
#include "tests/presentation/renderer/RendererTestSupport.h"
#include "tools/save/PayloadBuilder.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using qztest::Bytes;
using qztools::PayloadBuilder;

// Collects ids in the order ForEach visits them, which is the order the tests compare; the map's
// contents alone would not show a changed chain.
std::vector<uint32_t> Order(const CRendererIdMap& map) {
    std::vector<uint32_t> ids;
    map.ForEach([&](const CRendererIdMap::Entry& entry) { ids.push_back(entry.id); });
    return ids;
}

// An id belongs to bucket id modulo the bucket count. With 11 buckets, 0 and 11 share bucket 0 and
// the later one comes out first; with 17 they are apart. Growth happens before the twelfth entry
// is placed, so that entry already goes by the new count.
TEST(RendererIdMap, IteratesBucketByBucketWithNewIdsAtTheFrontOfTheirChain) {
    const struct {
        const char* name;
        std::vector<uint32_t> inserted;
        std::vector<uint32_t> order;
        size_t buckets;
    } cases[] = {
        {"3, 1, 2", {3, 1, 2}, {1, 2, 3}, 11},
        {"0 then 11, one bucket", {0, 11}, {11, 0}, 11},
        {"11 then 0", {11, 0}, {0, 11}, 11},
        {"0, 11, 22", {0, 11, 22}, {22, 11, 0}, 11},
        {"eleven, one a bucket",
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         11},
        // The twelfth grows the map to 17 buckets: 11 and 0 part.
        {"twelve",
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
         17},
        // 17 goes to the front of 0's chain once there are 17 buckets.
        {"0 to 10, then 17",
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 17},
         {17, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         17},
        // Entries that meet in a bucket after the growth keep the order the map visited them
        // in before it: 0 (bucket 0), 34 (bucket 1), 17 (bucket 6).
        {"17 and 34 before the growth",
         {0, 17, 34, 1, 2, 3, 4, 5, 6, 7, 8, 9},
         {0, 34, 17, 1, 2, 3, 4, 5, 6, 7, 8, 9},
         17},
        {"an id used again keeps its place", {5, 16, 5}, {16, 5}, 11},
    };
    for (const auto& c : cases) {
        CRendererIdMap map;
        for (uint32_t id : c.inserted) {
            // The index is set to the id just to have a value; only the order of the ids and the
            // bucket count are checked.
            map.Set(id, 0, id);
        }
        EXPECT_EQ(Order(map), c.order) << c.name;
        EXPECT_EQ(map.BucketCount(), c.buckets) << c.name;
    }
}

TEST(RendererIdMap, GrowsThroughItsSequenceAndBackToElevenWhenCleared) {
    CRendererIdMap map;
    // Pairs of entry count and expected bucket count. The map grows when the entries would
    // outnumber the buckets: 11 still fit in 11, the twelfth moves it to 17, the eighteenth to 29,
    // the thirtieth to 37 and the thirty-eighth to 53.
    const std::vector<std::pair<size_t, size_t>> steps = {{11, 11}, {12, 17}, {17, 17},
                                                          {18, 29}, {30, 37}, {38, 53}};
    uint32_t next = 0;
    for (const auto& [entries, buckets] : steps) {
        // Tops the same map up to the wanted size, so each step builds on the one before.
        // Multiples of 7 keep the ids distinct from their indexes.
        while (map.Size() < entries) {
            map.Set(next * 7, 1, next);
            ++next;
        }
        EXPECT_EQ(map.BucketCount(), buckets) << entries;
    }
    // Id 14 was the third one set, 2 * 7, so its index is 2 and must have survived the growths. 15
    // is no multiple of 7 and was never set.
    const CRendererIdMap::Entry* found = map.Find(14);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->index, 2u);
    EXPECT_EQ(map.Find(15), nullptr);
    map.Clear();
    EXPECT_EQ(map.Size(), 0u);
    EXPECT_EQ(map.BucketCount(), 11u);
    // Reserve follows the same sequence as insertion: 12 entries need 17 buckets. A smaller
    // request leaves the size alone, and Clear is what brings it back to 11.
    map.Reserve(12);
    EXPECT_EQ(map.BucketCount(), 17u);
    map.Reserve(3);
    EXPECT_EQ(map.BucketCount(), 17u) << "never shrinks";
}

// Fixture with two pictures and one sheet of parts. Two different pictures let a test see from a
// renderer's texture whether a changed source has been applied.
class Registry : public qztest::RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        Singles().Alloc(2);
        ASSERT_TRUE(Singles().Get(0)->Load("picture.png", D3DFMT_A8R8G8B8, nullptr));
        ASSERT_TRUE(Singles().Get(1)->Load("checker.png", D3DFMT_A8R8G8B8, nullptr));
        Parts().Alloc(1);
        ASSERT_TRUE(Parts().Get(0)->Load("halves.png", D3DFMT_A8R8G8B8, "two.parts"));
    }
    // A shown picture renderer in layer 0 under id.
    CSingleTextureRenderer* Picture(CRendererManager& into, uint32_t id) {
        // The registry is a parameter because several tests use a second one beside the fixture's.
        // The renderer belongs to that registry and the returned pointer ends with its Clear.
        CSingleTextureRenderer* renderer = into.CreateSingleTextureRenderer(id);
        renderer->SetSourceManager(sources.get());
        renderer->SetSource(0);
        renderer->SetRendering(true);
        return renderer;
    }
    // The ids of the renderers DrawAll submitted, in order.
    std::vector<uint32_t> Drawn(CRendererManager& from) {
        // A new frame comes first so that layer 0 holds just what this DrawAll submits.
        NewFrame();
        from.DrawAll();
        std::vector<uint32_t> ids;
        // The layer knows only render object handles, so each is matched against the picture and
        // part renderers to find its id. Other kinds are not searched and would be missing from
        // the result.
        for (RenderSystem::RenderObjectHandle handle : Layer(0)) {
            for (uint32_t kind : {kRendererSingleTexture, kRendererTexturePart}) {
                for (const auto& renderer : from.GetList(kind)) {
                    if (renderer->GetRenderObjectHandle() == handle) {
                        ids.push_back(renderer->GetId());
                    }
                }
            }
        }
        return ids;
    }
    // Returns the registry's record as plain bytes, so that tests can compare two registries, cut
    // a record short or splice a new map in front of it.
    static Bytes Saved(CRendererManager& from) {
        QZLib::binary_ostream<256> out;
        from.Save(out);
        return qztest::RecordBytes(out);
    }
};

TEST_F(Registry, DrawAllVisitsTheRenderersInTheMapsOrder) {
    // The map's order seen from outside: renderers created as 0 then 11 are submitted as 11 then
    // 0, so within one layer the creation order does not decide which comes first.
    const struct {
        std::vector<uint32_t> created;
        std::vector<uint32_t> drawn;
    } cases[] = {
        {{3, 1, 2}, {1, 2, 3}},
        {{0, 11}, {11, 0}},
        {{11, 0}, {0, 11}},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 17}, {17, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const auto& c : cases) {
        renderers->Clear();
        for (uint32_t id : c.created) {
            Picture(*renderers, id);
        }
        EXPECT_EQ(Drawn(*renderers), c.drawn);
    }
}

TEST_F(Registry, AnIdCreatedTwiceNamesTheNewRendererOnly) {
    CSingleTextureRenderer* first = Picture(*renderers, 4);
    first->SetPosition(1, 1, 0);
    CSingleTextureRenderer* second = Picture(*renderers, 4);
    // The older renderer stays in its list although the id now leads to the newer one. DrawAll
    // goes through the map, so only the newer one is submitted.
    ASSERT_EQ(renderers->GetList(kRendererSingleTexture).size(), 2u);
    EXPECT_EQ(renderers->GetRenderer(4), second);
    EXPECT_EQ(renderers->GetSingleTextureRenderer(4), second);
    NewFrame();
    renderers->DrawAll();
    const auto layer = Layer(0);
    ASSERT_EQ(layer.size(), 1u);
    EXPECT_EQ(layer[0], second->GetRenderObjectHandle());
    // Both are saved and both reapplied.
    EXPECT_EQ(Saved(*renderers).size(), 4u + 12u + 2u * 72u);
    // The record is taken with source 1 and the renderer is then put back to 0, so the loaded
    // value differs from the current one.
    first->SetSource(1);
    const Bytes bytes = Saved(*renderers);
    first->SetSource(0);
    qztest::ReadFrom(bytes, [&](QZLib::binary_istream& in) { renderers->Load(in, 0); });
    // Load restores the fields but leaves the texture as it was; it changes only with ReapplyAll.
    // A caller that skips that second step keeps drawing the old picture.
    EXPECT_EQ(first->GetRenderObject()->GetStage(0)->GetTexture(), Singles().Get(0)->GetTexture());
    renderers->ReapplyAll();
    EXPECT_EQ(first->GetRenderObject()->GetStage(0)->GetTexture(), Singles().Get(1)->GetTexture())
        << "reapplied though no id names it";
    EXPECT_EQ(Saved(*renderers), bytes);
    // An id may move to another kind.
    CTexturePartRenderer* parts = renderers->CreateTexturePartRenderer(4);
    // The id now leads to the part renderer. The typed lookup returns null and does not fall back
    // to the picture renderers still in their list.
    EXPECT_EQ(renderers->GetRenderer(4), parts);
    EXPECT_EQ(renderers->GetSingleTextureRenderer(4), nullptr);
}

TEST_F(Registry, TheTypedLookupsAnswerOnlyForTheirKind) {
    CSingleTextureRenderer* single = renderers->CreateSingleTextureRenderer(1);
    CAlphaFadeRenderer* fade = renderers->CreateAlphaFadeRenderer(2);
    CTexturePartRenderer* parts = renderers->CreateTexturePartRenderer(3);
    CRenderBufferRenderer* buffer = renderers->CreateRenderBufferRenderer(4);
    CAtmosphericPolygonRenderer* polygon = renderers->CreateAtmosphericPolygonRenderer(5);
    EXPECT_EQ(renderers->GetAlphaFadeRenderer(1), nullptr);
    EXPECT_EQ(renderers->GetSingleTextureRenderer(2), nullptr) << "an alpha fade is not one";
    EXPECT_EQ(renderers->GetSingleTextureRenderer(1), single);
    EXPECT_EQ(renderers->GetAlphaFadeRenderer(2), fade);
    EXPECT_EQ(renderers->GetTexturePartRenderer(3), parts);
    EXPECT_EQ(renderers->GetRenderBufferRenderer(4), buffer);
    EXPECT_EQ(renderers->GetAtmosphericPolygonRenderer(5), polygon);
    EXPECT_EQ(renderers->GetAtmosphericPolygonRenderer(4), nullptr);
    EXPECT_EQ(renderers->GetRenderer(6), nullptr);
    IRendererManagerPort& port = *renderers;
    // The cast compares both sides as pointers to the port interface, which is the type the port's
    // lookup returns.
    EXPECT_EQ(port.GetRenderer(3), static_cast<IRendererPort*>(parts));
    EXPECT_EQ(port.GetRenderer(99), nullptr);
    // One renderer of each of the first five kinds was created, so each list holds exactly one and
    // the string list stays empty.
    for (uint32_t kind = 0; kind < 5; ++kind) {
        EXPECT_EQ(renderers->GetList(kind).size(), 1u) << kind;
    }
    EXPECT_TRUE(renderers->GetList(kRendererString).empty());
    // Clear takes every renderer with its render object.
    port.Clear();
    EXPECT_EQ(renderers->GetRenderer(1), nullptr);
    // Zero live objects and shader parameters show that Clear destroys the renderers themselves
    // and does not merely forget their ids.
    EXPECT_EQ(RenderSystem::g_RenderObjectManager.GetLiveCount(), 0u);
    EXPECT_EQ(g_VSParamManager.GetLiveCount() + g_PSParamManager.GetLiveCount(), 0u);
}

TEST_F(Registry, SwappingTwoPicturesExchangesWhatTheirIdsName) {
    CSingleTextureRenderer* a = renderers->CreateSingleTextureRenderer(10);
    CSingleTextureRenderer* b = renderers->CreateSingleTextureRenderer(20);
    // The arguments are positions in the list of picture renderers, not ids: 0 and 1 are the
    // renderers created as 10 and 20.
    renderers->SwapSingleTextureRenderers(0, 1);
    EXPECT_EQ(renderers->GetRenderer(10), b);
    EXPECT_EQ(renderers->GetRenderer(20), a);
    // The list has two entries, so position 2 fails as the second argument and 5 as the first.
    // Either must leave both renderers where they are.
    renderers->SwapSingleTextureRenderers(0, 2);
    renderers->SwapSingleTextureRenderers(5, 1);
    EXPECT_EQ(renderers->GetRenderer(10), b) << "out of range, nothing moves";
}

TEST_F(Registry, TheRecordHoldsTheMapThenEveryRendererAndComesBack) {
    CSingleTextureRenderer* picture = Picture(*renderers, 5);
    EXPECT_EQ(picture->GetId(), 5u) << "made with its id";
    picture->SetPosition(100, 200, 3);
    CTexturePartRenderer* parts = renderers->CreateTexturePartRenderer(7);
    parts->SetSourceManager(sources.get());
    parts->SetSource(0);
    parts->SetPatNo(1);
    parts->SetRendering(true);
    const Bytes bytes = Saved(*renderers);
    // A count of 4 bytes, two map entries of 12, then 72 bytes for the picture renderer and 76 for
    // the part renderer, 176 in all.
    ASSERT_EQ(bytes.size(), 4u + 2u * 12u + 72u + 76u);
    PayloadBuilder head;
    // The count, then id, kind and index for each entry: 5 is kind 0 at index 0, and 7 is kind 2
    // at index 0.
    head.U32(2).U32(5).U32(0).U32(0).U32(7).U32(2).U32(0);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 28), head.Get());

    // The game being loaded made the same renderers, as the settings script does.
    CRendererManager loaded;
    loaded.CreateSingleTextureRenderer(5)->SetSourceManager(sources.get());
    loaded.CreateTexturePartRenderer(7)->SetSourceManager(sources.get());
    EXPECT_EQ(qztest::ReadFrom(bytes, [&](QZLib::binary_istream& in) { loaded.Load(in, 0); }), 0u);
    // The texture checked below comes from this call; Load alone would leave it unset.
    loaded.ReapplyAll();
    EXPECT_EQ(Saved(loaded), bytes);
    IRenderer* back = loaded.GetRenderer(5);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetPosition().y, 200.0f);
    EXPECT_EQ(back->GetSource(), 0);
    EXPECT_EQ(back->GetRenderObject()->GetStage(0)->GetTexture(), Singles().Get(0)->GetTexture());
    NewFrame();
    loaded.DrawAll();
    EXPECT_EQ(Layer(0).size(), 2u);
}

TEST_F(Registry, ALoadedMapIteratesAsTheSavedOneDid) {
    // In the last set, 51 and 68 arrive after the growth to 17 buckets, so bucket 0 reads 68, 51,
    // 0, 34, 17. Inserting the saved entries one by one at the front would turn that chain around,
    // so loading has to keep the recorded order.
    for (const std::vector<uint32_t>& ids :
         {std::vector<uint32_t>{0, 11}, std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 17},
          std::vector<uint32_t>{0, 17, 34, 1, 2, 3, 4, 5, 6, 7, 8, 9, 51, 68}}) {
        renderers->Clear();
        CRendererManager loaded;
        for (uint32_t id : ids) {
            Picture(*renderers, id);
            // Made in another order of ids, so only the record can give the order.
            loaded.CreateSingleTextureRenderer(1000 + id)->SetSourceManager(sources.get());
        }
        const std::vector<uint32_t> saved = Drawn(*renderers);
        qztest::ReadFrom(Saved(*renderers), [&](QZLib::binary_istream& in) { loaded.Load(in, 0); });
        loaded.ReapplyAll();
        EXPECT_EQ(Order(loaded.GetIdMap()), Order(renderers->GetIdMap())) << ids.size();
        // Drawn reads each renderer's own id, so this also shows that the ids 1000 and up were
        // replaced by the saved ones.
        EXPECT_EQ(Drawn(loaded), saved) << ids.size();
        EXPECT_EQ(loaded.GetIdMap().BucketCount(), renderers->GetIdMap().BucketCount());
    }
}

TEST_F(Registry, SavedEntriesThatNameNoRendererAreDroppedWithOneLine) {
    renderers->CreateSingleTextureRenderer(5);
    renderers->CreateTexturePartRenderer(7);
    // The two renderers' records, as saved.
    const Bytes good = Saved(*renderers);
    // Skips the count and two map entries, 4 + 2 * 12 = 28 bytes. What remains is put behind each
    // made-up map, so the renderers' part stays valid and just the map is wrong.
    const Bytes records(good.begin() + 28, good.end());
    const struct {
        const char* name;
        std::vector<std::array<uint32_t, 3>> entries;
        std::vector<uint32_t> kept;
    } cases[] = {
        {"kind 9", {{5, 0, 0}, {8, 9, 0}, {7, 2, 0}}, {5, 7}},
        {"kind 5 with no string renderer", {{5, 0, 0}, {6, 5, 0}}, {5}},
        {"an index beyond its list", {{5, 0, 1}, {7, 2, 0}}, {7}},
        {"an index far beyond", {{5, 0, 0xFFFFFFFF}, {7, 2, 0}}, {7}},
        {"all of them", {{1, 6, 0}, {2, 0, 3}}, {}},
    };
    for (const auto& c : cases) {
        PayloadBuilder record;
        // The count follows the case, from two to three entries, while two renderer records always
        // come after it. The number of records therefore goes by the registry's lists and not by
        // the map.
        record.U32(uint32_t(c.entries.size()));
        for (const auto& entry : c.entries) {
            record.U32(entry[0]).U32(entry[1]).U32(entry[2]);
        }
        Bytes bytes = record.Get();
        bytes.insert(bytes.end(), records.begin(), records.end());
        // Emptied for each case, so the single line expected below belongs to this load. The last
        // case drops two entries and still logs once.
        ClearLog();
        EXPECT_EQ(
            qztest::ReadFrom(bytes, [&](QZLib::binary_istream& in) { renderers->Load(in, 0); }), 0u)
            << c.name;
        EXPECT_EQ(Order(renderers->GetIdMap()), c.kept) << c.name;
        EXPECT_EQ(LogCount("Renderer map: "), 1u) << c.name << "\n" << LogText();
        NewFrame();
        // Drawing follows the map, so an entry kept by mistake would be used here to reach a
        // renderer that does not exist.
        renderers->DrawAll();
    }
}

TEST_F(Registry, AMalformedRecordChangesNoRenderer) {
    CSingleTextureRenderer* picture = Picture(*renderers, 5);
    picture->SetPosition(1, 2, 3);
    renderers->CreateTexturePartRenderer(7);
    const Bytes good = Saved(*renderers);
    // Another game's record for the same renderers: somewhere else, with another map.
    CRendererManager other;
    // Id, position and rendering flag differ from the fixture's renderers, so a load that stopped
    // halfway after changing something would show in the comparison at the end.
    other.CreateSingleTextureRenderer(9)->SetPosition(50, 60, 70);
    other.CreateTexturePartRenderer(7)->SetRendering(true);
    const Bytes theirs = Saved(other);
    // A hundred entries would need 1200 bytes, but only 12 follow the count.
    PayloadBuilder countBeyond;
    countBeyond.U32(100).U32(5).U32(0).U32(0);
    PayloadBuilder countHuge;
    countHuge.U32(0xFFFFFFFF);
    // With the 28-byte map, a cut at 20 falls in the second entry and is caught by the check of
    // the count. A cut at 60 falls in the first renderer, which fills bytes 28 to 99. Losing the
    // last byte leaves the first renderer complete, so nothing may be applied before the whole
    // record has been read.
    ExpectRefused(
        {
            {"a count beyond the bytes", countBeyond.Get(), "cannot fit"},
            {"a count far beyond", countHuge.Get(), "cannot fit"},
            {"cut in the map", Bytes(theirs.begin(), theirs.begin() + 20), "cannot fit"},
            {"cut in the first renderer", Bytes(theirs.begin(), theirs.begin() + 60),
             "ends early"},
            {"cut in the last renderer", Bytes(theirs.begin(), theirs.end() - 1), "ends early"},
            {"no record", Bytes(), "ends early"},
        },
        [&](QZLib::binary_istream& in) {
            renderers->Load(in, 0);
            // Reached only if Load returns normally; a refused record has to leave it by an
            // exception.
            ADD_FAILURE() << "taken";
        },
        "Renderers not loaded");
    // Comparing the saved bytes covers the map and both renderers at once. The lookup after it
    // shows that id 5 still leads to the same object and not to a replacement.
    EXPECT_EQ(Saved(*renderers), good);
    EXPECT_EQ(renderers->GetRenderer(5), picture);
}

} // namespace
