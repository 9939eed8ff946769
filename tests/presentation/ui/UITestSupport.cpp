/*
 * Sets up and tears down the state the UI tests run on. The base fixture empties the traces, opens
 * the log, sizes the render tables and resets the window manager; the device fixture then puts a
 * fake Direct3D 9 device under it and loads the image, meshes and shaders from the game folder.
 * Much of this state sits in singletons and globals that outlive a test, so the destructors
 * release it in a fixed order, windows first. A test opens a script with Open, drives it with
 * Pass, and reads the result from the probe trace, the log or the render tables.
 */
#include "tests/presentation/ui/UITestSupport.h"

#include "engine/core/QZCallbackManager.h"
#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/graphics/AdapterInfo.h"
#include "engine/graphics/DeviceCallbacks.h"
#include "engine/graphics/DirectXGraphics.h"
#include "engine/graphics/QZAppDeviceInfo.h"
#include "engine/render/BaseAppRenderProcess.h"
#include "engine/render/RenderStateManager.h"
#include "engine/render/ResourceManager.h"
#include "platform/d3d9/Backend.h"
#include "platform/d3d9/fake/FakeD3D9.h"
#include "engine/graphics/QZMesh.h"
#include "engine/graphics/QZShaderCtrl.h"
#include "tests/presentation/script/ScriptTestSupport.h"
#include "tools/mesh/MeshWriter.h"

#include <cfloat>

namespace qztest {

std::vector<std::string>& ProbeTrace() {
    static std::vector<std::string> trace;
    return trace;
}

namespace {

// The two limits get words because six decimals would not serve: FLT_MIN would come out as "0" and
// FLT_MAX as 39 digits.
std::string Number(float value) {
    if (value == FLT_MAX) {
        return "max";
    }
    if (value == FLT_MIN) {
        return "min";
    }
    // std::to_string writes six decimals. 100 gives "100.000000", is cut to "100." and then loses
    // the point; 1.5 ends as "1.5", and 0 keeps its leading digit as "0".
    std::string text = std::to_string(value);
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    return text;
}

} // namespace

bool ProbeControl::Update(float x, float y, std::int32_t click) {
    ProbeTrace().push_back(m_name + " update " + Number(x) + "," + Number(y) + " " +
                           std::to_string(click));
    // Takes the click when bit 0 is set. click is a copy, so the return value is how the take is
    // reported.
    return m_takes && (click & 1) != 0;
}

void ProbeControl::Render(const D3DXVECTOR3&, const ResourceList&) {
    ProbeTrace().push_back(m_name + " render");
}

UITest::UITest() {
    // Both lists are shared by the tests of one process; without this a test would see the lines
    // of the one before.
    ProbeTrace().clear();
    Printed().clear();
    // The relative name lands in m_dir because m_dir and m_cwd, being members, are initialised
    // before this body runs.
    CQZSingleton<CQZLogManager>::GetInstance()->Open("log.txt");
    m_rendering = CQZSingleton<RenderSystem::CRenderingManager>::GetInstance();
    // Tables 0 to 4 cover layers 0 and 1, which draw into tables 1 and 3. Layer 2 would ask for
    // table 5, which is not made here.
    for (int i = 0; i < 5; ++i) {
        m_rendering->AddTable(256);
    }
    RenderSystem::g_ResourceManager.m_meshes.Init(5);
    RenderSystem::g_ResourceManager.m_vertexShaders.Init(5);
    // Print goes on the engine as Reset leaves it, before a script that calls it is compiled.
    m_windows.Reset();
    EXPECT_GE(RegisterPrint(m_windows.GetEngine()), 0);
}

UITest::~UITest() {
    // Windows go while the rendering manager and the resources still exist, since their controls
    // own render objects. The log manager is released last, so it is there for the steps before.
    m_windows.DestroyAll();
    CQZSingleton<RenderSystem::CRenderingManager>::Release();
    RenderSystem::g_ResourceManager.ReleaseAll();
    CQZSingleton<CQZLogManager>::Release();
}

void UITest::WriteContent(const std::string& name, const std::string& bytes) const {
    WriteContentFile(m_dir, name, bytes);
}

std::string UITest::Log() const {
    return ReadFile(m_dir / "log.txt");
}

CUIWindow* UITest::Open(std::int32_t id, const std::string& name, const std::string& text,
                        std::int32_t layer) {
    WriteContent(name, text);
    // OpenDialog fails on a script that does not compile, and the null lets the caller assert with
    // the log. The window belongs to the manager: the pointer ends when the id is closed or opened
    // again.
    if (!m_windows.OpenDialog(id, name, 0.0f, 0.0f, 0.0f, layer)) {
        return nullptr;
    }
    return m_windows.FindWindow(id);
}

bool UITest::Pass(float x, float y, std::int32_t click, std::int32_t* clickOut) {
    // Input changes its click argument when a control takes it, here the local copy, which is
    // handed back whether or not the pass was consumed.
    const bool consumed = m_windows.Input(x, y, click);
    if (clickOut != nullptr) {
        *clickOut = click;
    }
    return consumed;
}

std::vector<RenderSystem::RenderObjectHandle> UITest::Table(std::uint32_t table) const {
    std::vector<RenderSystem::RenderObjectHandle> handles;
    const RenderSystem::CRenderObjectTable* t = m_rendering->GetTable(table);
    if (t == nullptr) {
        return handles;
    }
    // Walking a table moves its cursor, which a const table does not allow. The handles stay as
    // they are, and the reset makes repeated reads start at the front.
    auto* copy = const_cast<RenderSystem::CRenderObjectTable*>(t);
    copy->ResetCursor();
    std::uint32_t value = 0;
    while (copy->Next(&value) != 0) {
        handles.emplace_back(value);
    }
    return handles;
}

void UITest::NewFrame() {
    for (std::uint32_t i = 0; i < m_rendering->GetTableCount(); ++i) {
        if (const RenderSystem::CRenderObjectTable* t = m_rendering->GetTable(i)) {
            const_cast<RenderSystem::CRenderObjectTable*>(t)->Clear();
        }
    }
}

std::string PatternsImage() {
    return ReadFile(std::string(QZ_UI_FIXTURES) + "/patterns.png");
}

std::string PatternsParts() {
    return ReadFile(std::string(QZ_UI_FIXTURES) + "/patterns.parts");
}

UIDeviceTest::UIDeviceTest() {
    // The fake has to be in place before the graphics start, so that the device created below is
    // the recording one.
    qzd3d9::fake::Install();
    g_CallbackManager.ClearAll();
    EXPECT_EQ(InitDirectXGraphics(), S_OK);
    EXPECT_EQ(CreateDirectXGraphicsDevice(m_window.Hwnd(), 800, 600, 1024, 768, D3DFMT_X8R8G8B8,
                                          D3DFMT_X8R8G8B8),
              S_OK);
    CBaseAppRenderProcess::RegisterStatePresets();
    CQZSingleton<CQZAppDeviceInfo>::GetInstance()->m_alphaTexture.Init(D3DFMT_A8R8G8B8);
    WriteContent("ui\\patterns.png", PatternsImage());
    WriteContent("ui\\patterns.parts", PatternsParts());
    // Meshes 0 and 1 and vertex shaders 0 and 1 as the program loads them: one quad, and 62
    // quads four registers apart.
    for (int mesh : {0, 1}) {
        std::vector<std::uint8_t> file = qztools::mesh::Serialize(
            mesh == 0 ? qztools::mesh::Quads(1, 1.0f) : qztools::mesh::Quads(62, 4.0f));
        const std::string name = "mesh" + std::to_string(mesh) + ".mesh";
        WriteContent(name, std::string(file.begin(), file.end()));
        EXPECT_EQ(LoadMesh(RenderSystem::g_ResourceManager.m_meshes.Get(mesh), name.c_str()), 1);
    }
    int shader = 0;
    for (const char* name : {"PartRender.vso", "PartsRender.vso"}) {
        WriteContent(name, ReadFile(std::string(QZ_DEMO_DIR) + "/" + name));
        EXPECT_EQ(
            LoadVertexShader(RenderSystem::g_ResourceManager.m_vertexShaders.Get(shader++), name),
            1);
    }
    // The text controls' string renderer: the sample's mesh and shader 3.
    for (const char* name : {"StringRender.mesh", "StringRender.vso"}) {
        WriteContent(name, ReadFile(std::string(QZ_DEMO_DIR) + "/" + name));
    }
    // Slot 3 is the string renderer's; slots 2 and 4 stay empty.
    EXPECT_EQ(LoadMesh(RenderSystem::g_ResourceManager.m_meshes.Get(3), "StringRender.mesh"), 1);
    EXPECT_EQ(LoadVertexShader(RenderSystem::g_ResourceManager.m_vertexShaders.Get(3),
                               "StringRender.vso"),
              1);
    // Drops the calls recorded during set-up, so a test reads back its own.
    qzd3d9::fake::TakeCalls();
}

// Windows and resources go before the device they were made on. After the fixture's use the base
// destructor calls DestroyAll and ReleaseAll again, so both must accept having nothing left.
void ReleaseUIDevice(CUIWindowManager& windows) {
    windows.DestroyAll();
    RenderSystem::g_ResourceManager.ReleaseAll();
    CQZSingleton<CQZAppDeviceInfo>::Release();
    RenderSystem::g_RenderStateManager.ClearAll();
    ReleaseDirectXGraphics();
    ClearDeviceCallbacks();
    g_AdapterInfo.Clear();
    g_CallbackManager.ClearAll();
    g_DXPPManager = CQZDXPPManager();
    qzd3d9::ResetSwitches();
}

UIDeviceTest::~UIDeviceTest() {
    ReleaseUIDevice(m_windows);
    // Comes after the device's release, which still runs against the fake.
    qzd3d9::fake::Uninstall();
}

} // namespace qztest
