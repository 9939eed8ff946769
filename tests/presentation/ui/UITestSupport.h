#pragma once
// The UI tests' ground: a game folder that is the working folder with a fresh log.txt, a window
// manager reset with "void Print(const string &in)" on its engine, a rendering manager with
// five tables of 256 and the built-in mesh and shader tables sized (empty), and a probe control
// for the windows' walks. UIDeviceTest adds the recording device and the four-pattern image.

#include "engine/render/RenderingManager.h"
#include "presentation/ui/UIControl.h"
#include "presentation/ui/UIWindowManager.h"
#include "tests/support/D3D9Support.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qztest {

// What the probes of one test saw, in order: "name update x,y click", "name render".
std::vector<std::string>& ProbeTrace();

// A control that records its updates and draws, and takes the click when told to (and the
// click bit is set).
class ProbeControl : public BaseUIControl {
public:
    ProbeControl(std::string name, bool takesClicks = false)
        : m_name(std::move(name)), m_takes(takesClicks) {}
    bool Update(float x, float y, std::int32_t click) override;
    void Render(const D3DXVECTOR3& windowPosition, const ResourceList& resources) override;
    const std::string& Name() const { return m_name; }

private:
    std::string m_name;
    bool m_takes;
};

class UITest : public testing::Test {
protected:
    UITest();
    ~UITest() override;

    // Writes a content file ("AS\x.as"), making its folders.
    void WriteContent(const std::string& name, const std::string& bytes) const;
    std::string Log() const;
    // Writes the script and opens it as window `id` of the set; the window or null.
    CUIWindow* Open(std::int32_t id, const std::string& name, const std::string& text,
                    std::int32_t layer = 1);
    // One input pass; the manager's answer, the click as it came back in *click when given.
    bool Pass(float x, float y, std::int32_t click = 0, std::int32_t* clickOut = nullptr);
    // The objects submitted to a table this frame, in order.
    std::vector<RenderSystem::RenderObjectHandle> Table(std::uint32_t table) const;
    // Empties every table, as each frame begins.
    void NewFrame();

    TempDir m_dir;
    ScopedWorkingDir m_cwd{m_dir.Path()};
    RenderSystem::CRenderingManager* m_rendering = nullptr;
    CUIWindowManager m_windows;
};

// The recording device at 800x600, the application's state presets, and the fixture image
// "ui\patterns.png" (64x16: four 16x16 cells of red C03020, green 20A040, blue 3050C0, and
// yellow D0C020 on the left half with clear texels on the right) with its parts file
// "ui\patterns.parts" (the four cells as patterns 0 to 3) in the game folder; built-in meshes
// and vertex shaders 0, 1 and 3 (the string renderer's) loaded.
class UIDeviceTest : public UITest {
protected:
    UIDeviceTest();
    ~UIDeviceTest() override;

    TestWindow m_window{800, 600};
};

// The windows, the built-in tables, the device information, the state presets and the device
// with its callbacks, as the device tests set them up.
void ReleaseUIDevice(CUIWindowManager& windows);

// The fixture files' bytes, as the build wrote them.
std::string PatternsImage();
std::string PatternsParts();

} // namespace qztest
