#pragma once
// The render system over the recording fake: a device, an empty rendering manager and the
// application's presets; everything the test made is released after it.

#include "engine/graphics/QZMesh.h"
#include "engine/render/BaseAppRenderProcess.h"
#include "engine/render/RenderLog.h"
#include "engine/render/RenderMatrices.h"
#include "engine/render/RenderStateManager.h"
#include "engine/render/RenderingManager.h"
#include "engine/render/ShaderParamInfo.h"
#include "tests/engine/graphics/GraphicsFixture.h"

#include <string>
#include <vector>

namespace qztest {

class RenderTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        StartDevice();
        RenderSystem::ForgetLoggedValues();
        manager = CQZSingleton<RenderSystem::CRenderingManager>::GetInstance();
        CBaseAppRenderProcess::RegisterStatePresets();
    }
    void TearDown() override {
        CQZSingleton<RenderSystem::CRenderingManager>::Release();
        RenderSystem::g_RenderStateManager.ClearAll();
        RenderSystem::ResetSharedMatrices();
        RenderSystem::ForgetLoggedValues();
        g_MeshManager.ReleaseAll();
        GraphicsTest::TearDown();
    }
    // The calls recorded since the last take that start with one of the prefixes (all of
    // them when none is given).
    static std::vector<std::string> Calls(std::vector<std::string> prefixes = {}) {
        std::vector<std::string> out;
        for (const std::string& c : qzd3d9::fake::TakeCalls()) {
            bool wanted = prefixes.empty();
            for (const std::string& p : prefixes) {
                wanted = wanted || c.rfind(p, 0) == 0;
            }
            if (wanted) {
                out.push_back(c);
            }
        }
        return out;
    }

    RenderSystem::CRenderingManager* manager = nullptr;
};

} // namespace qztest
