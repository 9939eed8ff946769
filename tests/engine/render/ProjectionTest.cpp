// Orthographic projections on the recording fake: what each form maps where, its handedness,
// inverse and clip planes, and its one device call.

#include "engine/render/QZDefoProjection.h"
#include "tests/engine/render/RenderFixture.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using qztest::RenderTest;

// Checks orthographic projections by what they do to points rather than by comparing whole
// matrices. Most tests need no device: they call one of the four set functions on a
// CQZOrthoProjection, then read the matrix, inverse, handedness and clip planes that it left
// behind. A PointCase pairs a point in view space with its place in clip space, and is run
// forwards through the matrix and backwards through the inverse. The last test hands a projection
// to the global manager and applies it through its handle.
struct PointCase {
    D3DXVECTOR3 in;
    D3DXVECTOR3 out;
};

// The transform divides by w, which stays 1 for an orthographic matrix and its inverse, so the
// same helper serves both directions.
D3DXVECTOR3 Project(const D3DXVECTOR3& p, const D3DXMATRIX& m) {
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &p, &m);
    return out;
}

void ExpectNear(const D3DXVECTOR3& got, const D3DXVECTOR3& want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

// Zero on the plane and positive on the side its normal points to; with a unit normal it is the
// distance.
float PlaneAt(const D3DXPLANE& p, const D3DXVECTOR3& v) {
    return p.a * v.x + p.b * v.y + p.c * v.z + p.d;
}

// Direct3D clip space runs from -1 to 1 in x and y and from 0 to 1 in depth. With bottom 600 and
// top 0, y = 600 lands on -1 and y = 0 on 1. Depth 301 gives (301 - 1) / 600 = 0.5. The
// right-handed forms look down negative z, hence the points at -1 and -601.
TEST(OrthoProjection, EachFormMapsItsVolumeOntoClipSpace) {
    struct Case {
        const char* name;
        std::function<void(CQZOrthoProjection&)> set;
        int leftHanded;
        std::vector<PointCase> points;
    } cases[] = {
        {"off-centre LH over the screen, y down",
         [](CQZOrthoProjection& p) { p.SetOrthoOffCenterLH(0, 800, 600, 0, 1, 601); },
         1,
         {{{0, 600, 1}, {-1, -1, 0}},
          {{800, 0, 601}, {1, 1, 1}},
          {{400, 300, 301}, {0, 0, 0.5f}}}},
        {"off-centre RH",
         [](CQZOrthoProjection& p) { p.SetOrthoOffCenterRH(0, 800, 600, 0, 1, 601); },
         0,
         {{{0, 600, -1}, {-1, -1, 0}}, {{800, 0, -601}, {1, 1, 1}}}},
        {"centred LH",
         [](CQZOrthoProjection& p) { p.SetOrthoLH(1280, 720, 1, 601); },
         1,
         {{{-640, -360, 1}, {-1, -1, 0}}, {{640, 360, 601}, {1, 1, 1}}}},
        {"centred RH",
         [](CQZOrthoProjection& p) { p.SetOrthoRH(1280, 720, 1, 601); },
         0,
         {{{-640, -360, -1}, {-1, -1, 0}}, {{640, 360, -601}, {1, 1, 1}}}},
    };
    for (const Case& c : cases) {
        CQZOrthoProjection projection;
        c.set(projection);
        EXPECT_EQ(projection.IsLeftHanded(), c.leftHanded) << c.name;
        for (const PointCase& p : c.points) {
            ExpectNear(Project(p.in, projection.GetMatrix()), p.out, c.name);
            // The inverse takes clip space back.
            ExpectNear(Project(p.out, projection.GetInverse()), p.in, std::string(c.name) + " back");
        }
    }
}

TEST(OrthoProjection, TheRightHandedFormsScaleDepthByOneOverNearMinusFar) {
    CQZOrthoProjection centred;
    centred.SetOrthoRH(800, 600, 1, 601);
    // This is -1/600; a left-handed matrix would have +1/600. The sign is what turns z = -601 into
    // depth 1.
    EXPECT_FLOAT_EQ(centred.GetMatrix().m[2][2], 1.0f / (1.0f - 601.0f));
    CQZOrthoProjection offCentre;
    offCentre.SetOrthoOffCenterRH(0, 800, 600, 0, 1, 601);
    EXPECT_FLOAT_EQ(offCentre.GetMatrix().m[2][2], 1.0f / (1.0f - 601.0f));
}

TEST(OrthoProjection, TheCentredFormsKeepTheirListedPlanes) {
    for (bool leftHanded : {true, false}) {
        CQZOrthoProjection projection;
        if (leftHanded) {
            projection.SetOrthoLH(800, 600, 1, 601);
        } else {
            projection.SetOrthoRH(800, 600, 1, 601);
        }
        // The side planes stand at half the size, 800 / 2 = 400 and 600 / 2 = 300: for {1, 0, 0,
        // 400} the point x = -400 gives -400 + 400 = 0. Both hands are held to the same list, and
        // the halves are exact, so == will do.
        const D3DXPLANE want[kProjectionPlanes] = {{0, 0, 1, 1},    {0, 0, -1, 601},
                                                   {1, 0, 0, 400},  {-1, 0, 0, 400},
                                                   {0, -1, 0, 300}, {0, 1, 0, 300}};
        for (int i = 0; i < kProjectionPlanes; ++i) {
            const D3DXPLANE& got = projection.GetPlanes()[i];
            EXPECT_EQ(got.a, want[i].a) << "plane " << i;
            EXPECT_EQ(got.b, want[i].b) << "plane " << i;
            EXPECT_EQ(got.c, want[i].c) << "plane " << i;
            EXPECT_EQ(got.d, want[i].d) << "plane " << i;
        }
    }
}

TEST(OrthoProjection, TheOffCentreSidePlanesStandOnTheirEdgesFacingIn) {
    struct Case {
        // The first case has y growing downwards and the second upwards, so the inward normals of
        // the bottom and top planes must swap sign between them.
        float l, r, b, t;
    } cases[] = {{0, 800, 600, 0}, {-100, 300, 0, 50}};
    for (const Case& c : cases) {
        CQZOrthoProjection projection;
        projection.SetOrthoOffCenterLH(c.l, c.r, c.b, c.t, 1, 601);
        const D3DXPLANE* planes = projection.GetPlanes();
        const D3DXVECTOR3 centre((c.l + c.r) / 2, (c.b + c.t) / 2, 0);
        // One point midway along each edge, in the order left, right, bottom, top that kPlaneLeft
        // + i walks through below.
        const D3DXVECTOR3 edges[4] = {{c.l, centre.y, 0}, {c.r, centre.y, 0},
                                      {centre.x, c.b, 0}, {centre.x, c.t, 0}};
        for (int i = 0; i < 4; ++i) {
            const D3DXPLANE& p = planes[kPlaneLeft + i];
            EXPECT_NEAR(PlaneAt(p, edges[i]), 0.0f, 1e-4f) << "side " << i;
            // The centre must lie inside. In the second case the left plane is x + 100: 0 at the
            // edge x = -100 and 200 at the centre x = 100.
            EXPECT_GT(PlaneAt(p, centre), 0.0f) << "side " << i;
            EXPECT_NEAR(p.a * p.a + p.b * p.b + p.c * p.c, 1.0f, 1e-6f) << "side " << i;
        }
        // Near and far as the centred forms have them.
        EXPECT_EQ(planes[kPlaneNear].c, 1.0f);
        EXPECT_EQ(planes[kPlaneNear].d, 1.0f);
        EXPECT_EQ(planes[kPlaneFar].c, -1.0f);
        EXPECT_EQ(planes[kPlaneFar].d, 601.0f);
    }
}

class ProjectionOnDevice : public RenderTest {
protected:
    void TearDown() override {
        // The manager is global, so a projection left by a failed assertion is let go here, before
        // the base fixture shuts down.
        g_ProjectionManager.ReleaseAll();
        RenderTest::TearDown();
    }
};

TEST_F(ProjectionOnDevice, ApplyIsOneProjectionTransformByHandle) {
    // Handed over to the manager by Add; the test does not delete it, and reads it for the last
    // time before Remove.
    auto* made = new CQZOrthoProjection();
    made->SetOrthoOffCenterLH(0, 800, 600, 0, 1, 601);
    ProjectionHandle handle;
    ASSERT_TRUE(g_ProjectionManager.Add(made, &handle));
    Calls();
    g_ProjectionManager.Get(handle)->Apply();
    // 3 is the value of D3DTS_PROJECTION. The list is not filtered, so a second device call of
    // another kind would fail this too.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"SetTransform(3)"}));
    D3DXMATRIX applied;
    g_pD3DDevice->GetTransform(D3DTS_PROJECTION, &applied);
    EXPECT_EQ(std::memcmp(&applied, &made->GetMatrix(), sizeof applied), 0);
    EXPECT_EQ(g_ProjectionManager.Remove(&handle), 1);
    EXPECT_EQ(g_ProjectionManager.GetLiveCount(), 0u);
}

} // namespace
