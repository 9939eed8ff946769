/*
 * Loads the sample game's meshes and shaders into the global resource tables and builds the
 * fixture for renderer tests on the recording fake. SetUp starts the base fixture, fills the
 * tables, copies the fixture files in beside the log and then makes the source and renderer
 * managers; TearDown takes them down in reverse, so that renderers go before the sources they
 * point to. Tests see what was submitted through the handles of a layer, and bad records are
 * checked by the error they throw together with the log line they leave.
 */
#include "tests/presentation/renderer/RendererTestSupport.h"

#include "engine/file/AppFolder.h"
#include "engine/graphics/QZDefoTexture.h"
#include "engine/graphics/QZMesh.h"
#include "engine/graphics/QZShaderCtrl.h"
#include "engine/render/ResourceManager.h"

#include <filesystem>
#include <string>
#include <iterator>

namespace qztest {

bool LoadBuiltInTables() {
    // The position in these lists is the table entry a renderer looks its resource up by, so the
    // order must not change; the polygon, for example, uses entry 2 of both.
    static const char* const kMeshes[] = {"PartRender.mesh", "PartsRender.mesh",
                                          "AtmosphericPolygon.mesh", "StringRender.mesh",
                                          "BBRender.mesh"};
    static const char* const kVertexShaders[] = {"PartRender.vso", "PartsRender.vso",
                                                 "AtmosphericPolygon.vso", "StringRender.vso",
                                                 "BBRender.vso"};
    const std::string previous = GetApplicationFolder();
    // The loaders take bare names, so the application folder points at the demo folder until the
    // last shader is in.
    SetApplicationFolder(std::string(QZ_DEMO_DIR) + "/");
    RenderSystem::CResourceManager& tables = RenderSystem::g_ResourceManager;
    tables.m_meshes.Init(int(std::size(kMeshes)));
    tables.m_vertexShaders.Init(int(std::size(kVertexShaders)));
    tables.m_pixelShaders.Init(1);
    bool loaded = true;
    for (int i = 0; i < int(std::size(kMeshes)); ++i) {
        // The load stands before the && so that it still runs after an earlier failure, and one
        // bad entry does not leave the rest unloaded.
        loaded = LoadMesh(tables.m_meshes.Get(i), kMeshes[i]) != 0 && loaded;
        loaded = LoadVertexShader(tables.m_vertexShaders.Get(i), kVertexShaders[i]) != 0 && loaded;
    }
    loaded = LoadPixelShader(tables.m_pixelShaders.Get(0), "AlphaFade.pso") != 0 && loaded;
    SetApplicationFolder(previous);
    return loaded;
}

void ReleaseBuiltInTables() {
    RenderSystem::g_ResourceManager.ReleaseAll();
}

void RendererTest::SetUp() {
    RenderTest::SetUp();
    ASSERT_TRUE(LoadBuiltInTables());
    // This has to be set before a test loads its pictures; a 300x200 picture then gets a 512x256
    // texture.
    qzd3d9::Switches().roundTexturesToPow2 = true;
    // The game's folder is the test's own, with the log; the fixtures are copied in.
    for (const auto& entry : std::filesystem::directory_iterator(QZ_RENDERER_FIXTURE_DIR)) {
        std::filesystem::copy_file(entry.path(), m_dir / entry.path().filename().string());
    }
    for (int i = 0; i < 5; ++i) {
        manager->AddTable(256);
    }
    manager->AddTable(16);
    sources = std::make_unique<RenderSource::CRenderSourceManager>();
    renderers = std::make_unique<CRendererManager>();
}

void RendererTest::TearDown() {
    renderers.reset();
    sources.reset();
    g_TextureManager.ReleaseAll();
    ReleaseBuiltInTables();
    RenderTest::TearDown();
}

std::vector<RenderSystem::RenderObjectHandle> RendererTest::Layer(std::uint32_t table) const {
    std::vector<RenderSystem::RenderObjectHandle> out;
    // A table number the manager does not know gives an empty list, the same as a layer with
    // nothing in it.
    if (const RenderSystem::CRenderObjectTable* objects = manager->GetTable(table)) {
        for (std::uint32_t i = 0; i < objects->GetCount(); ++i) {
            out.emplace_back(objects->At(i));
        }
    }
    return out;
}

size_t RendererTest::LogCount(const std::string& text) const {
    const std::string log = LogText();
    size_t count = 0;
    // Occurrences are counted, so a line holding the text twice counts as two.
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) {
        ++count;
    }
    return count;
}

void RendererTest::ExpectRefused(const std::vector<Refusal>& cases,
                                 const std::function<void(QZLib::binary_istream&)>& load,
                                 const std::string& line) {
    for (const Refusal& c : cases) {
        // The log is emptied for each case, so that the count of one below belongs to this record
        // alone.
        ClearLog();
        bool refused = false;
        try {
            ReadFrom(c.bytes, load);
        } catch (const QZLib::read_error& error) {
            refused = true;
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos)
                << c.name << ": " << error.what();
        }
        EXPECT_TRUE(refused) << c.name;
        EXPECT_EQ(LogCount(line), 1u) << c.name << "\n" << LogText();
    }
}

Bytes RecordBytes(const QZLib::binary_ostream<256>& out) {
    const unsigned char* data = out.GetData();
    // A stream without a buffer gives an empty list, and no range is built from a null pointer.
    return data != nullptr ? Bytes(data, data + out.GetSize()) : Bytes();
}

} // namespace qztest
