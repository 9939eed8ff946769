// D3DX's row-vector maths against hand-computed results.

#include "platform/d3d9/D3DX.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks the D3DX matrix, vector, plane and vertex-size helpers against literal values, with no
// device involved. A test builds its matrices, then compares all sixteen elements through
// ExpectMatrix, looks at single elements, or pushes a point through Transform. Vectors are rows
// that stand left of the matrix, so in a product the leftmost matrix acts first and translation
// sits in the fourth row. The tests share no state and can run in any order.
void ExpectMatrix(const D3DXMATRIX& m, const float (&want)[16], float eps = 1e-5f) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(m.m[i / 4][i % 4], want[i], eps) << "element " << i / 4 << "," << i % 4;
    }
}

// The point goes in as (x, y, z, 1), so translation counts, and w comes back undivided, which lets
// a caller check that it stays 1.
D3DXVECTOR4 Transform(float x, float y, float z, const D3DXMATRIX& m) {
    D3DXVECTOR3 v(x, y, z);
    D3DXVECTOR4 out;
    D3DXVec3Transform(&out, &v, &m);
    return out;
}

TEST(D3DXMath, OrthoOffCenterMapsTheScreenCornersAndDepthRange) {
    D3DXMATRIX m;
    // The bounds go left, right, bottom, top. Giving 600 as bottom and 0 as top turns y over, so
    // screen row 0 lands at +1. Depth 301 lies halfway between 1 and 601: (301 - 1) / 600 = 0.5.
    D3DXMatrixOrthoOffCenterLH(&m, 0, 800, 600, 0, 1, 601);
    struct Case {
        float x, y, z, wantX, wantY, wantZ;
    } cases[] = {{0, 0, 1, -1, 1, 0},
                 {800, 0, 601, 1, 1, 1},
                 {0, 600, 1, -1, -1, 0},
                 {800, 600, 301, 1, -1, 0.5f}};
    for (const Case& c : cases) {
        D3DXVECTOR4 v = Transform(c.x, c.y, c.z, m);
        EXPECT_NEAR(v.x, c.wantX, 1e-6f);
        EXPECT_NEAR(v.y, c.wantY, 1e-6f);
        EXPECT_NEAR(v.z, c.wantZ, 1e-6f);
        EXPECT_FLOAT_EQ(v.w, 1.0f);
    }
}

TEST(D3DXMath, OrthoCentredForms) {
    D3DXMATRIX lh, rh;
    D3DXMatrixOrthoLH(&lh, 800, 600, 1, 601);
    D3DXMatrixOrthoRH(&rh, 800, 600, 1, 601);
    const float wantLH[16] = {2.0f / 800, 0, 0,          0, 0, 2.0f / 600, 0,           0,
                              0,          0, 1.0f / 600, 0, 0, 0,          -1.0f / 600, 1};
    // Only the depth scale changes sign between the two hands. The offset is -1/600 in both, since
    // it places the near plane at 0 whichever way z runs.
    const float wantRH[16] = {2.0f / 800, 0, 0,           0, 0, 2.0f / 600, 0,           0,
                              0,          0, -1.0f / 600, 0, 0, 0,          -1.0f / 600, 1};
    ExpectMatrix(lh, wantLH);
    ExpectMatrix(rh, wantRH);
}

TEST(D3DXMath, LookAtLH) {
    D3DXVECTOR3 eye(0, 0, -10), at(0, 0, 0), up(0, 1, 0);
    D3DXMATRIX m;
    D3DXMatrixLookAtLH(&m, &eye, &at, &up);
    const float want[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1};
    ExpectMatrix(m, want);
    // Looking along +x from (1, 2, 3).
    D3DXVECTOR3 eye2(1, 2, 3), at2(2, 2, 3);
    D3DXMatrixLookAtLH(&m, &eye2, &at2, &up);
    // The view axes are the columns: z is (1, 0, 0), x is up cross z = (0, 0, -1), y stays (0, 1,
    // 0). The last row is minus the eye dotted with each axis: 3, -2, -1.
    const float want2[16] = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 3, -2, -1, 1};
    ExpectMatrix(m, want2);
}

TEST(D3DXMath, YawPitchRollIsRollThenPitchThenYaw) {
    D3DXMATRIX m, z, x, y;
    D3DXMatrixRotationYawPitchRoll(&m, 0.3f, 0.2f, 0.1f);
    D3DXMatrixRotationZ(&z, 0.1f);
    D3DXMatrixRotationX(&x, 0.2f);
    D3DXMatrixRotationY(&y, 0.3f);
    D3DXMATRIX product = z * x * y;
    float want[16];
    for (int i = 0; i < 16; ++i) {
        want[i] = product.m[i / 4][i % 4];
    }
    ExpectMatrix(m, want);
    // Hand-computed first row: (cy cr + sy sp sr, cp sr, -sy cr + cy sp sr).
    float cy = std::cos(0.3f), sy = std::sin(0.3f), cp = std::cos(0.2f), sp = std::sin(0.2f),
          cr = std::cos(0.1f), sr = std::sin(0.1f);
    EXPECT_NEAR(m._11, cy * cr + sy * sp * sr, 1e-6f);
    EXPECT_NEAR(m._12, cp * sr, 1e-6f);
    EXPECT_NEAR(m._13, -sy * cr + cy * sp * sr, 1e-6f);
    EXPECT_NEAR(m._32, -sp, 1e-6f);
}

TEST(D3DXMath, InverseRoundTripsAndRefusesASingularMatrix) {
    D3DXMATRIX a, b, m;
    D3DXMatrixRotationYawPitchRoll(&a, 0.7f, -0.4f, 1.1f);
    D3DXMatrixTranslation(&b, 3, -2, 5);
    m = a * b;
    // Doubling one element makes the upper 3x3 no longer a pure rotation, so an inverse that
    // merely transposed it would fail the round trip.
    m._11 *= 2.0f;
    D3DXMATRIX inverse, product;
    float det = 0;
    ASSERT_NE(D3DXMatrixInverse(&inverse, &det, &m), nullptr);
    EXPECT_NE(det, 0.0f);
    product = m * inverse;
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ExpectMatrix(product, identity, 1e-5f);

    // The second row is twice the first, so the determinant is 0. The nines are a marker showing
    // that a refused inverse leaves its output alone.
    D3DXMATRIX singular(1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1);
    D3DXMATRIX untouched(9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9);
    EXPECT_EQ(D3DXMatrixInverse(&untouched, nullptr, &singular), nullptr);
    EXPECT_EQ(untouched._11, 9.0f);
    D3DXMATRIX zero;
    EXPECT_EQ(D3DXMatrixInverse(&untouched, nullptr, &zero), nullptr);
}

TEST(D3DXMath, ScalingTranslationTransposeAndPlanes) {
    D3DXMATRIX s, t, st, tr;
    D3DXMatrixScaling(&s, 2, 3, 4);
    D3DXMatrixTranslation(&t, 10, 20, 30);
    // Scale first, then move: x = 1 * 2 + 10 = 12. The other order would give (1 + 10) * 2 = 22.
    st = s * t;
    D3DXVECTOR4 v = Transform(1, 1, 1, st);
    EXPECT_FLOAT_EQ(v.x, 12);
    EXPECT_FLOAT_EQ(v.y, 23);
    EXPECT_FLOAT_EQ(v.z, 34);
    D3DXMatrixTranspose(&tr, &st);
    EXPECT_FLOAT_EQ(tr._14, 10);
    EXPECT_FLOAT_EQ(tr._41, 0);

    D3DXPLANE p;
    D3DXVECTOR3 point(0, 5, 0), normal(0, 2, 0);
    D3DXPlaneFromPointNormal(&p, &point, &normal);
    // d is minus point dot normal, -(5 * 2), with the normal taken at its given length of 2.
    // Normalizing then divides d along with the normal, giving -5, and works with input and output
    // being the same plane.
    EXPECT_FLOAT_EQ(p.d, -10);
    D3DXPlaneNormalize(&p, &p);
    EXPECT_FLOAT_EQ(p.b, 1);
    EXPECT_FLOAT_EQ(p.d, -5);
}

TEST(D3DXMath, FvfVertexSizes) {
    // A size is the sum of its parts: 12 bytes for XYZ, 16 for XYZRHW, 12 for a normal, 4 for a
    // colour, point size or blend weight, and 8 for a texture set unless TEXCOORDSIZE overrides
    // that set. The two-set row is 12 + 4 + 16 = 32.
    struct Case {
        DWORD fvf;
        UINT size;
    } cases[] = {
        {D3DFVF_XYZ, 12},
        {D3DFVF_XYZ | D3DFVF_DIFFUSE, 16},
        {D3DFVF_XYZ | D3DFVF_TEX1, 20},
        {D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, 24},
        {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, 32},
        {D3DFVF_XYZRHW | D3DFVF_DIFFUSE, 20},
        {D3DFVF_XYZ | D3DFVF_PSIZE | D3DFVF_SPECULAR, 20},
        {D3DFVF_XYZB2, 20},
        {D3DFVF_XYZ | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE1(0) | D3DFVF_TEXCOORDSIZE4(1), 32},
        {D3DFVF_XYZ | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0), 24},
        {0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(D3DXGetFVFVertexSize(c.fvf), c.size) << std::hex << c.fvf;
    }
}

} // namespace
