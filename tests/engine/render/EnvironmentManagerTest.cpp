// Cameras and lights on the recording fake: arrays made fresh, the camera index checked, and
// the view a camera applies with the billboard matrix derived from it.

#include "engine/render/EnvironmentManager.h"
#include "tests/engine/render/RenderFixture.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using qztest::RenderTest;
using RenderSystem::g_BillboardMatrix;
using RenderSystem::g_EnvironmentManager;

// Drives the global camera and light manager through a recording device. The tests fill a camera's
// matrices by hand with LookAt, apply it by index, then read the device's call log, its view
// transform and the global billboard matrix. Both the manager and that matrix are shared state
// that outlives a single test, so a test that expects the identity or no change first applies a
// turned camera to make a leftover value visible. TearDown empties the manager before the base
// fixture shuts down.
class EnvironmentManagerTest : public RenderTest {
protected:
    void TearDown() override {
        g_EnvironmentManager.DestroyAll();
        RenderTest::TearDown();
    }
    // The camera's matrices as its user computes them.
    static void LookAt(CQZCamera* camera, D3DXVECTOR3 eye, D3DXVECTOR3 direction,
                       D3DXVECTOR3 up) {
        // The vectors are taken by value, so normalising them here leaves the case tables
        // untouched.
        D3DXVec3Normalize(&direction, &direction);
        D3DXVec3Normalize(&up, &up);
        camera->eye = eye;
        camera->direction = direction;
        camera->up = up;
        // The look-at call wants a point, not a direction. Eye (10, 20, -30) with direction (1, 0,
        // 1) normalises to about (0.707, 0, 0.707) and looks at (10.707, 20, -29.293).
        D3DXVECTOR3 at = eye + direction;
        D3DXMatrixLookAtLH(&camera->view, &eye, &at, &up);
        D3DXMatrixInverse(&camera->inverseView, nullptr, &camera->view);
    }
    static D3DXMATRIX Identity() {
        D3DXMATRIX m;
        D3DXMatrixIdentity(&m);
        return m;
    }
    static void ExpectMatrixNear(const D3DXMATRIX& got, const D3DXMATRIX& want,
                                 const char* what) {
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                EXPECT_NEAR(got.m[r][c], want.m[r][c], 1e-5f) << what << " [" << r << "][" << c
                                                              << "]";
            }
        }
    }
};

TEST_F(EnvironmentManagerTest, ApplyingACameraSetsTheViewAndDerivesTheBillboard) {
    struct Case {
        const char* name;
        D3DXVECTOR3 eye, direction, up;
    } cases[] = {
        {"the screen camera", {0, 0, -300}, {0, 0, 1}, {0, 1, 0}},
        {"turned and moved", {10, 20, -30}, {1, 0, 1}, {0, 1, 0}},
        {"tilted and rolled", {-5, 7, 3}, {0.3f, -0.4f, 1}, {0.2f, 1, 0}},
    };
    g_EnvironmentManager.CreateCameras(1);
    for (const Case& c : cases) {
        CQZCamera* camera = g_EnvironmentManager.GetCamera(0);
        LookAt(camera, c.eye, c.direction, c.up);
        // Drops the calls recorded so far, so that the list read next holds just what ApplyCamera
        // did.
        Calls();
        g_EnvironmentManager.ApplyCamera(0);
        // 2 is the value of D3DTS_VIEW.
        EXPECT_EQ(Calls({"SetTransform"}), (std::vector<std::string>{"SetTransform(2)"}))
            << c.name;
        D3DXMATRIX applied;
        g_pD3DDevice->GetTransform(D3DTS_VIEW, &applied);
        EXPECT_EQ(std::memcmp(&applied, &camera->view, sizeof applied), 0) << c.name;
        // The inverse rotation of the view, which for a rotation is its transpose, and no
        // translation.
        D3DXMATRIX want = Identity();
        // Only the 3x3 part is transposed; row 3 keeps the identity's zeros, so a camera position
        // leaking into the billboard would show.
        for (int r = 0; r < 3; ++r) {
            for (int col = 0; col < 3; ++col) {
                want.m[r][col] = camera->view.m[col][r];
            }
        }
        ExpectMatrixNear(g_BillboardMatrix, want, c.name);
    }
    // The screen camera only moves the eye back: its billboard is the identity.
    LookAt(g_EnvironmentManager.GetCamera(0), {0, 0, -300}, {0, 0, 1}, {0, 1, 0});
    // Here the view is the identity except for 300 in m[3][2], which the billboard must drop.
    g_EnvironmentManager.ApplyCamera(0);
    ExpectMatrixNear(g_BillboardMatrix, Identity(), "the screen camera");
}

TEST_F(EnvironmentManagerTest, TheBillboardComesFromTheViewNotTheStoredInverse) {
    g_EnvironmentManager.CreateCameras(1);
    CQZCamera* camera = g_EnvironmentManager.GetCamera(0);
    LookAt(camera, {0, 0, -10}, {1, 0, 0}, {0, 1, 0});
    // A stale inverse is ignored.
    D3DXMatrixIdentity(&camera->inverseView);
    g_EnvironmentManager.ApplyCamera(0);
    // The camera's right axis is up cross direction, (0, 0, -1), so view.m[2][0] is -1 and the
    // billboard holds it transposed at m[0][2]. The identity planted in inverseView would give 0
    // there.
    EXPECT_NEAR(g_BillboardMatrix.m[0][2], camera->view.m[2][0], 1e-6f);
    EXPECT_NEAR(std::abs(g_BillboardMatrix.m[0][2]), 1.0f, 1e-6f);
}

TEST_F(EnvironmentManagerTest, ASingularViewLeavesTheBillboardTheIdentity) {
    g_EnvironmentManager.CreateCameras(2);
    LookAt(g_EnvironmentManager.GetCamera(0), {1, 2, 3}, {1, 1, 0}, {0, 0, 1});
    // Leaves a turned billboard behind, so the identity expected below has to come from applying
    // camera 1.
    g_EnvironmentManager.ApplyCamera(0);
    // Camera 1 was never computed: its view is all zeros.
    g_EnvironmentManager.ApplyCamera(1);
    ExpectMatrixNear(g_BillboardMatrix, Identity(), "a view of zeros");
}

TEST_F(EnvironmentManagerTest, AnIndexPastTheCountNamesNoCamera) {
    for (std::uint32_t count : {0u, 2u}) {
        g_EnvironmentManager.CreateCameras(count);
        EXPECT_EQ(g_EnvironmentManager.GetCamera(count), nullptr) << count;
        // Read as a signed number this index is -1, which a signed comparison with the count would
        // let through.
        EXPECT_EQ(g_EnvironmentManager.GetCamera(0xFFFFFFFFu), nullptr) << count;
        if (count != 0) {
            LookAt(g_EnvironmentManager.GetCamera(count - 1), {0, 0, -1}, {1, 0, 0}, {0, 1, 0});
            g_EnvironmentManager.ApplyCamera(count - 1);
        }
        // For two cameras this is the turned billboard of the last valid camera, so a refused
        // index that reset it to the identity would be noticed. For none it is whatever was there
        // before.
        const D3DXMATRIX before = g_BillboardMatrix;
        Calls();
        g_EnvironmentManager.ApplyCamera(count);
        EXPECT_TRUE(Calls().empty()) << count;
        EXPECT_EQ(std::memcmp(&before, &g_BillboardMatrix, sizeof before), 0) << count;
    }
}

TEST_F(EnvironmentManagerTest, NewArraysAreFreshAndDestroyAllLeavesNone) {
    g_EnvironmentManager.CreateCameras(2);
    g_EnvironmentManager.CreateLights(1);
    LookAt(g_EnvironmentManager.GetCamera(1), {0, 0, -300}, {0, 0, 1}, {0, 1, 0});
    g_EnvironmentManager.GetCamera(1)->outOfDate = 1;
    // Created again with no DestroyAll between: the used camera 1 must be replaced, while the
    // light made earlier stays.
    g_EnvironmentManager.CreateCameras(2);
    EXPECT_EQ(g_EnvironmentManager.GetCameraCount(), 2u);
    for (std::uint32_t i = 0; i < 2; ++i) {
        const CQZCamera* camera = g_EnvironmentManager.GetCamera(i);
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->eye, D3DXVECTOR3(0, 0, 0)) << i;
        // LookAt had put 300 here, the negated dot product of direction (0, 0, 1) and eye (0, 0,
        // -300).
        EXPECT_EQ(camera->view.m[3][2], 0.0f) << i;
        EXPECT_EQ(camera->outOfDate, 0) << i;
    }
    EXPECT_EQ(g_EnvironmentManager.GetLightCount(), 1u);
    // TearDown calls this again on the emptied manager, so a repeated call has to be harmless.
    g_EnvironmentManager.DestroyAll();
    EXPECT_EQ(g_EnvironmentManager.GetCameraCount(), 0u);
    EXPECT_EQ(g_EnvironmentManager.GetLightCount(), 0u);
    EXPECT_EQ(g_EnvironmentManager.GetCamera(0), nullptr);
}

} // namespace
