// Drawing for real on the GL backend (llvmpipe under SDL's offscreen driver), read back
// through GetRenderTargetData and checked with probes.

#include "platform/d3d9/Backend.h"
#include "platform/d3d9/D3DX.h"
#include "tests/support/D3D9Support.h"
#include "tests/support/ImageFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using qztest::Hex;
using qztest::Near;
using qztest::Pixels;

// Matches D3DFVF_XYZ | D3DFVF_TEX1: three position floats, then one pair of texture coordinates,
// 20 bytes in all. The draw call passes sizeof as the stride, so a field added or moved here needs
// a different FVF code as well.
struct TexVertex {
    float x, y, z, u, v;
};
// Matches D3DFVF_XYZ | D3DFVF_DIFFUSE, 16 bytes. The colour is packed as 0xAARRGGBB, the same
// order the probes use, so a vertex colour can be compared with a pixel directly.
struct ColorVertex {
    float x, y, z;
    DWORD color;
};

// Expects the corners in the order top left, top right, bottom left, bottom right. Both triangles
// share the edge 1-2 and wind clockwise on screen, so a cull mode would treat both halves alike.
const WORD kQuadIndices[6] = {0, 1, 2, 2, 1, 3};

// GoogleTest builds a new fixture for each test, so render states, constants and bindings set in
// one test do not reach the next. Within a test they persist, which matters to the tests that loop
// over cases on the same device.
class GlDraw : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests can
        // use dev without checking it.
        ASSERT_NE(t.device, nullptr) << "no GL device";
        dev = t.device;
        D3DXMATRIX ortho;
        // One unit is one pixel with y pointing down: x = 0 maps to -1, x = 16 to -0.5 and x = 64
        // to 1, while y = 0 maps to the top. With near 0 and far 1, a vertex z is its depth
        // unchanged.
        D3DXMatrixOrthoOffCenterLH(&ortho, 0, 64, 64, 0, 0, 1);
        dev->SetTransform(D3DTS_PROJECTION, &ortho);
        D3DXMATRIX transposed;
        // D3DX matrices are laid out for row vectors. Transposed, each of c0 to c3 holds the four
        // coefficients of one output component, so a shader can form each component with a single
        // dot product. These registers serve the vertex shader tests, the transform above the
        // fixed-function ones.
        D3DXMatrixTranspose(&transposed, &ortho);
        dev->SetVertexShaderConstantF(0, &transposed.m[0][0], 4);
        // Direct3D starts with lighting on, which would compute a colour from lights and normals.
        // These vertices have no normals, and the tests expect their diffuse colour untouched.
        dev->SetRenderState(D3DRS_LIGHTING, FALSE);
        dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        // Opaque black is the background that the probes outside a shape compare against, and
        // depth 1.0 lets quads at any z below it pass the depth test.
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    }

    // An 8x8 texture whose texels are all different and opaque.
    IDirect3DTexture9* MakeCheckerTexture(D3DFORMAT format = D3DFMT_A8R8G8B8) {
        IDirect3DTexture9* texture = nullptr;
        // EXPECT rather than ASSERT, because GoogleTest's fatal assertions only compile in
        // functions returning void. The caller owns the returned reference and has to release it.
        EXPECT_EQ(dev->CreateTexture(8, 8, 1, 0, format, D3DPOOL_MANAGED, &texture, nullptr),
                  D3D_OK);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < 8; ++y) {
            // Pitch counts bytes and may be larger than the 32 bytes of eight texels, so the row
            // address is computed on a byte pointer before the cast.
            auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.pBits) +
                                                         y * locked.Pitch);
            for (UINT x = 0; x < 8; ++x) {
                row[x] = Texel(x, y);
            }
        }
        EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
        return texture;
    }
    // Red encodes the column and green the row. Texel(3, 5) has red 3 * 32 + 16 = 0x70, green 5 *
    // 32 + 16 = 0xB0 and blue 8 * 8 = 0x40, giving 0xFF70B040. For coordinates up to 7 the largest
    // channel is 240, so nothing carries into the next one. Neighbours differ by 32 in red or
    // green, far beyond a rounding tolerance, so a shift by one texel shows.
    static std::uint32_t Texel(UINT x, UINT y) {
        return 0xFF000000u | ((x * 32 + 16) << 16) | ((y * 32 + 16) << 8) | ((x + y) * 8);
    }

    // A quad drawn the Direct3D way: its corners at pixel edges minus half a pixel.
    void DrawTexturedQuad(float x, float y, float w, float h, float z = 0.0f) {
        // Direct3D 9 has pixel centres at whole coordinates. With x = 20 and w = 8 the quad runs
        // from 19.5 to 27.5 and covers pixels 20 to 27. At pixel 20, u is 0.5 / 8, the centre of
        // texel 0 in an 8 texel wide texture; without the offset the samples would fall on texel
        // borders.
        TexVertex v[4] = {{x - 0.5f, y - 0.5f, z, 0, 0},
                          {x + w - 0.5f, y - 0.5f, z, 1, 0},
                          {x - 0.5f, y + h - 0.5f, z, 0, 1},
                          {x + w - 0.5f, y + h - 0.5f, z, 1, 1}};
        dev->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
        // A failed ASSERT in a helper leaves only the helper. The calling test goes on and its
        // probes run against whatever is in the target.
        ASSERT_EQ(dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, kQuadIndices,
                                              D3DFMT_INDEX16, v, sizeof(TexVertex)),
                  D3D_OK);
    }

    // Takes whole pixel coordinates and covers columns x to x + w - 1 and rows y to y + h - 1. It
    // leaves the texture stages alone, so what reaches the target depends on the stage state or
    // shader the test has set.
    void DrawColorQuad(float x, float y, float w, float h, DWORD color, float z = 0.0f) {
        ColorVertex v[4] = {{x - 0.5f, y - 0.5f, z, color},
                            {x + w - 0.5f, y - 0.5f, z, color},
                            {x - 0.5f, y + h - 0.5f, z, color},
                            {x + w - 0.5f, y + h - 0.5f, z, color}};
        dev->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        ASSERT_EQ(dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, kQuadIndices,
                                              D3DFMT_INDEX16, v, sizeof(ColorVertex)),
                  D3D_OK);
    }

    // Loads compiled shader bytes and hands them over as a DWORD token stream. A failure is
    // recorded with the fixture's name but does not stop the test, so callers check the result for
    // null before binding it. The caller releases the shader.
    IDirect3DVertexShader9* VertexShader(const char* name) {
        std::vector<std::uint8_t> bytes = qztest::ShaderFixture(name);
        IDirect3DVertexShader9* shader = nullptr;
        EXPECT_EQ(dev->CreateVertexShader(reinterpret_cast<const DWORD*>(bytes.data()),
                                          static_cast<UINT>(bytes.size()), &shader),
                  D3D_OK)
            << name;
        return shader;
    }
    // Same contract as VertexShader: a null result has to be checked by the caller, and a shader
    // that was created is the caller's to release.
    IDirect3DPixelShader9* PixelShader(const char* name) {
        std::vector<std::uint8_t> bytes = qztest::ShaderFixture(name);
        IDirect3DPixelShader9* shader = nullptr;
        EXPECT_EQ(dev->CreatePixelShader(reinterpret_cast<const DWORD*>(bytes.data()),
                                         static_cast<UINT>(bytes.size()), &shader),
                  D3D_OK)
            << name;
        return shader;
    }

    // The 8x8 texture at (20, 12), texel for texel, black around it.
    void ExpectTexelExact(const Pixels& p) {
        // The loops below address pixels up to column 63, so a target of another width ends the
        // check before any pixel is read.
        ASSERT_EQ(p.width, 64u);
        int wrong = 0;
        for (UINT y = 0; y < 64; ++y) {
            for (UINT x = 0; x < 64; ++x) {
                // Every pixel of the target is compared, not just the quad, so a row or column too
                // many is caught as well as one missing.
                bool inside = x >= 20 && x < 28 && y >= 12 && y < 20;
                std::uint32_t want = inside ? Texel(x - 20, y - 12) : 0xFF000000u;
                if (!Near(p.At(x, y), want, 1)) {
                    // Prints the first four mismatches only, while the count goes on. The check
                    // after the loops fails the test with the total, even if it is just one.
                    if (++wrong < 5) {
                        ADD_FAILURE() << "(" << x << "," << y << ") " << Hex(p.At(x, y)) << " want "
                                      << Hex(want);
                    }
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }

    qztest::TestDevice t;
    // Borrowed from the test device in SetUp. The tests use it but never release it.
    IDirect3DDevice9* dev = nullptr;
};

TEST_F(GlDraw, TexturedQuadIsTexelExactByFixedFunction) {
    IDirect3DTexture9* texture = MakeCheckerTexture();
    dev->SetTexture(0, texture);
    // SELECTARG1 passes the first argument alone, which starts as the texture. The vertices carry
    // no colour, so nothing else can mix into the texels.
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    DrawTexturedQuad(20, 12, 8, 8);
    ExpectTexelExact(qztest::ReadBackBuffer(dev));
    dev->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(GlDraw, TexturedQuadIsTexelExactByTheAssembledVertexShader) {
    IDirect3DTexture9* texture = MakeCheckerTexture();
    IDirect3DVertexShader9* vs = VertexShader("textured_quad.vso");
    ASSERT_NE(vs, nullptr);
    // With a vertex shader bound the projection transform no longer applies; positions depend on
    // the transposed matrix SetUp put into c0 to c3. The same geometry must therefore land on the
    // same pixels as in the fixed-function test.
    dev->SetVertexShader(vs);
    dev->SetTexture(0, texture);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    DrawTexturedQuad(20, 12, 8, 8);
    ExpectTexelExact(qztest::ReadBackBuffer(dev));
    vs->Release();
    texture->Release();
}

TEST_F(GlDraw, LinearSamplingAtScaleOneIsTexelExactToo) {
    IDirect3DTexture9* texture = MakeCheckerTexture();
    dev->SetTexture(0, texture);
    dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    // At scale one each sample falls on a texel centre: pixel 20 gives 0.5 / 8 * 8 - 0.5 = 0, so
    // one texel has the full weight. With wrapping, a tiny rounding error at the border would mix
    // in the opposite edge; clamping repeats the border texel instead.
    dev->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    dev->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    DrawTexturedQuad(20, 12, 8, 8);
    ExpectTexelExact(qztest::ReadBackBuffer(dev));
    texture->Release();
}

TEST_F(GlDraw, UntexturedQuadShowsItsVertexColour) {
    DrawColorQuad(4, 4, 10, 6, 0xFF20C040);
    Pixels p = qztest::ReadBackBuffer(dev);
    // The quad covers columns 4 to 13 and rows 4 to 9. Two probes sit in opposite corners, the
    // other three one pixel beyond the right, bottom and left edges.
    EXPECT_TRUE(Near(p.At(4, 4), 0xFF20C040)) << Hex(p.At(4, 4));
    EXPECT_TRUE(Near(p.At(13, 9), 0xFF20C040)) << Hex(p.At(13, 9));
    EXPECT_EQ(p.At(14, 9), 0xFF000000u);
    EXPECT_EQ(p.At(13, 10), 0xFF000000u);
    EXPECT_EQ(p.At(3, 4), 0xFF000000u);
}

TEST_F(GlDraw, StageWithoutTextureModulatingItPassesTheVertexColour) {
    // MODULATE of TEXTURE and DIFFUSE with nothing bound: the UI polygons rely on it.
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    // If the missing texture read as black, the product would be black. The vertex colour comes
    // through only when that argument leaves the other unchanged.
    DrawColorQuad(0, 0, 8, 8, 0xFF8040C0);
    EXPECT_TRUE(Near(qztest::ReadBackBuffer(dev).At(3, 3), 0xFF8040C0));
}

TEST_F(GlDraw, StageWithoutTextureSelectingItPassesTheVertexColourAndAlpha) {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    DrawColorQuad(0, 0, 8, 8, 0x4000FF00);
    // The vertex alpha 0x40 is 64 / 255, about 0.25. Green becomes 255 * 0.25 = 64 = 0x40 and the
    // red behind it keeps 255 * 0.75 = 191 = 0xBF. An opaque white or black in place of the
    // texture would cover the red completely.
    EXPECT_TRUE(Near(qztest::ReadBackBuffer(dev).At(3, 3), 0xFFBF4000))
        << Hex(qztest::ReadBackBuffer(dev).At(3, 3));
}

TEST_F(GlDraw, TheDefaultStageWithoutTextureGivesTheVertexAlphaToTheAlphaTest) {
    // Stage 0 as the device starts: MODULATE(TEXTURE, CURRENT), alpha SELECTARG1(TEXTURE).
    dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    // LESS against 0x90 separates the two quads: 0x80 passes and 0xA0 is rejected. A constant
    // alpha of 1 for the missing texture would reject both, and a constant 0 would let both
    // through, so only the vertex alpha gives the expected pair.
    dev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_LESS);
    dev->SetRenderState(D3DRS_ALPHAREF, 0x90);
    DrawColorQuad(0, 0, 8, 8, 0x80FFFFFF);
    DrawColorQuad(16, 0, 8, 8, 0xA0FFFFFF);
    Pixels p = qztest::ReadBackBuffer(dev);
    EXPECT_TRUE(Near(p.At(3, 3), 0xFFFFFFFF)) << Hex(p.At(3, 3));
    EXPECT_EQ(p.At(19, 3), 0xFF000000u);
    // With a texture bound the stage reads it again.
    IDirect3DTexture9* texture = MakeCheckerTexture();
    dev->SetTexture(0, texture);
    // The vertex alpha 0x80 alone would pass the test. The texels have alpha 0xFF, which is not
    // less than 0x90, so the quad must vanish and the pixel stays black.
    DrawColorQuad(32, 0, 8, 8, 0x80FFFFFF);
    EXPECT_EQ(qztest::ReadBackBuffer(dev).At(35, 3), 0xFF000000u);
    dev->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(GlDraw, TargetsWithoutAlphaBlendWithADestinationAlphaOfOne) {
    struct Case {
        const char* name;
        D3DFORMAT format; // D3DFMT_UNKNOWN: the back buffer
        bool alphaIsOne;
    } cases[] = {{"back buffer", D3DFMT_UNKNOWN, true},
                 {"X8R8G8B8 texture", D3DFMT_X8R8G8B8, true},
                 {"A8R8G8B8 texture", D3DFMT_A8R8G8B8, false}};
    // Each case runs the same clear and two quads on another target, then asks through the blend
    // result, not through the stored alpha byte, what destination alpha the device sees.
    for (const Case& c : cases) {
        IDirect3DTexture9* texture = nullptr;
        IDirect3DSurface9* target = nullptr;
        if (c.format == D3DFMT_UNKNOWN) {
            // Both GetRenderTarget and GetSurfaceLevel add a reference, so target is released at
            // the end in either case. For the back buffer, target and back are then two references
            // to one surface, each released once.
            ASSERT_EQ(dev->GetRenderTarget(0, &target), D3D_OK);
        } else {
            ASSERT_EQ(dev->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, c.format,
                                         D3DPOOL_DEFAULT, &texture, nullptr),
                      D3D_OK);
            texture->GetSurfaceLevel(0, &target);
        }
        IDirect3DSurface9* back = nullptr;
        dev->GetRenderTarget(0, &back);
        dev->SetRenderTarget(0, target);
        // Only the colour target is put back at the end of a case, so depth stays unbound for the
        // remaining cases too.
        dev->SetDepthStencilSurface(nullptr);
        // The clear's and the first quad's alpha of 0 are what an opaque target never keeps.
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00FF0000, 1.0f, 0);
        // The first quad has to store its alpha of 0 as it is, so blending is off until it has
        // been drawn.
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        DrawColorQuad(8, 0, 8, 8, 0x000000FF);
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        // The result is source * Ad + destination * (1 - Ad). With Ad = 1 the green quad replaces
        // everything; with Ad = 0 it leaves no trace. It covers columns 0 to 15, so column 3 tests
        // the alpha left by the clear and column 11 the alpha written by the first quad.
        dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_DESTALPHA);
        dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVDESTALPHA);
        DrawColorQuad(0, 0, 16, 8, 0xFF00FF00);
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        Pixels p = qztest::ReadTarget(dev, target);
        // Alpha is masked off, since only the colour shows which factor the blend used. Where
        // alpha is stored, the cleared red remains at column 3 and the first quad's blue at column
        // 11.
        std::uint32_t rgb = c.alphaIsOne ? 0x00FF00u : 0xFF0000u;
        EXPECT_EQ(p.At(3, 3) & 0xFFFFFFu, rgb) << c.name << " " << Hex(p.At(3, 3));
        EXPECT_EQ(p.At(11, 3) & 0xFFFFFFu, c.alphaIsOne ? 0x00FF00u : 0x0000FFu)
            << c.name << " " << Hex(p.At(11, 3));
        // The back buffer is bound again before the references go, so the next case's
        // GetRenderTarget returns it and not this case's texture.
        dev->SetRenderTarget(0, back);
        back->Release();
        target->Release();
        if (texture != nullptr) {
            texture->Release();
        }
    }
}

// Quads whose edges lie on pixel centres, at pixel edges and in between cover what Direct3D
// 9's top-left rule covers, in rows and in columns alike.
TEST_F(GlDraw, EdgesOnPixelCentresCoverWhatTheTopLeftRuleCovers) {
    struct Case {
        // Vertex coordinates are used directly here, without the half-pixel offset. Pixel i is
        // covered when from <= i < to: 10 to 20 includes a centre exactly on the left edge but not
        // the one on the right, giving 10 to 19, while 30.5 to 40.5 gives 31 to 40.
        float from, to;
        UINT first, last;
    } cases[] = {{10.0f, 20.0f, 10, 19}, {30.5f, 40.5f, 31, 40}, {50.25f, 60.25f, 51, 60}};
    for (const Case& c : cases) {
        ColorVertex v[4] = {{c.from, c.from, 0, 0xFFFFFFFF},
                            {c.to, c.from, 0, 0xFFFFFFFF},
                            {c.from, c.to, 0, 0xFFFFFFFF},
                            {c.to, c.to, 0, 0xFFFFFFFF}};
        dev->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        ASSERT_EQ(dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, kQuadIndices,
                                              D3DFMT_INDEX16, v, sizeof(ColorVertex)),
                  D3D_OK);
    }
    Pixels p = qztest::ReadBackBuffer(dev);
    for (const Case& c : cases) {
        UINT mid = (c.first + c.last) / 2;
        // Looks two pixels past either end. Over the three cases that spans 8 to 62, which stays
        // inside the 64 pixel target, so first - 2 cannot wrap below zero.
        for (UINT i = c.first - 2; i <= c.last + 2; ++i) {
            bool inside = i >= c.first && i <= c.last;
            std::uint32_t want = inside ? 0xFFFFFFFFu : 0xFF000000u;
            EXPECT_EQ(p.At(i, mid), want) << "column " << i << " of [" << c.from << ", " << c.to
                                          << ")";
            EXPECT_EQ(p.At(mid, i), want) << "row " << i << " of [" << c.from << ", " << c.to
                                          << ")";
        }
    }
}

// A relative read of the constants a shader defines, next to a constant the program sets.
TEST_F(GlDraw, RelativeAddressingReadsTheShadersOwnConstantsBesideTheSetOnes) {
    IDirect3DVertexShader9* vs = VertexShader("indexed_defs.vso");
    ASSERT_NE(vs, nullptr);
    D3DXMATRIX ortho, transposed;
    D3DXMatrixOrthoOffCenterLH(&ortho, 0, 64, 64, 0, 0, 1);
    D3DXMatrixTranspose(&transposed, &ortho);
    dev->SetVertexShaderConstantF(8, &transposed.m[0][0], 4);
    float c12[4] = {0, 1, 0, 0};
    dev->SetVertexShaderConstantF(12, c12, 1);
    float c7[4] = {1, 0.5f, 1, 1};
    dev->SetVertexShaderConstantF(7, c7, 1);
    // The register file's c0-c3 are not what the shader reads: its DEFs are.
    float zeros[16] = {};
    dev->SetVertexShaderConstantF(0, zeros, 4);
    dev->SetVertexShader(vs);
    dev->SetFVF(D3DFVF_XYZ);
    // Passes on the colour the vertex shader outputs and nothing else; no texture takes part.
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    struct V {
        float x, y, z;
    };
    for (int k = 0; k < 4; ++k) {
        // Quad k covers columns 4 + 12k to 11 + 12k and rows 4 to 11, so the probe at 8 + 12k lies
        // well inside it. The z of the vertices carries the quad's number k, up to 3, rather than
        // a depth.
        float x = 4.0f + 12.0f * k - 0.5f, y = 3.5f;
        V v[4] = {{x, y, float(k)}, {x + 8, y, float(k)}, {x, y + 8, float(k)},
                  {x + 8, y + 8, float(k)}};
        ASSERT_EQ(dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, kQuadIndices,
                                              D3DFMT_INDEX16, v, sizeof(V)),
                  D3D_OK);
    }
    Pixels p = qztest::ReadBackBuffer(dev);
    const std::uint32_t want[4] = {0xFFFF0000, 0xFF008000, 0xFF0000FF, 0xFFFF8000};
    for (int k = 0; k < 4; ++k) {
        UINT x = 8 + 12 * k;
        EXPECT_TRUE(Near(p.At(x, 8), want[k], 2)) << k << ": " << Hex(p.At(x, 8));
    }
    dev->SetVertexShader(nullptr);
    vs->Release();
}

TEST_F(GlDraw, ShaderModelOnePixelShadersReadTheirConstantsClamped) {
    IDirect3DPixelShader9* ps = PixelShader("clamped11.pso");
    ASSERT_NE(ps, nullptr);
    // Clamped: (1 - 0.5, 0.25 + 0.25, 0.25 - 1); unclamped the red would saturate.
    float c[8] = {3.0f, 0.25f, 0.25f, 1.0f, -0.5f, 0.25f, -3.0f, 0.0f};
    // Two registers, four floats each. Pixel shader model 1 limits constants to -1 to 1, so 3
    // counts as 1 and -3 as -1. Blue comes to 0.25 - 1 = -0.75 and is written as 0, while red and
    // green are 0.5, hence 0xFF808000.
    dev->SetPixelShaderConstantF(0, c, 2);
    dev->SetPixelShader(ps);
    DrawColorQuad(0, 0, 8, 8, 0xFFFFFFFF);
    EXPECT_TRUE(Near(qztest::ReadBackBuffer(dev).At(3, 3), 0xFF808000))
        << Hex(qztest::ReadBackBuffer(dev).At(3, 3));
    dev->SetPixelShader(nullptr);
    ps->Release();
}

TEST_F(GlDraw, ShaderSamplerWithoutTextureReadsOpaqueBlack) {
    IDirect3DPixelShader9* ps = PixelShader("tinted.pso");
    ASSERT_NE(ps, nullptr);
    float tint[4] = {1, 1, 1, 1};
    dev->SetPixelShaderConstantF(0, tint, 1);
    // A white background tells a black quad from one that was not drawn at all. The probe at (9,
    // 9) is outside the quad and has to stay white.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
    dev->SetPixelShader(ps);
    DrawTexturedQuad(0, 0, 8, 8);
    Pixels p = qztest::ReadBackBuffer(dev);
    EXPECT_EQ(p.At(3, 3), 0xFF000000u);
    EXPECT_EQ(p.At(9, 9), 0xFFFFFFFFu);
    ps->Release();
}

TEST_F(GlDraw, TwoTexturePixelShaderMultipliesItsSamplers) {
    IDirect3DTexture9* a = MakeCheckerTexture();
    IDirect3DTexture9* b = nullptr;
    ASSERT_EQ(dev->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &b, nullptr),
              D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(b->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < 8; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.pBits) +
                                                     y * locked.Pitch);
        for (UINT x = 0; x < 8; ++x) {
            row[x] = 0xFF808080u;
        }
    }
    b->UnlockRect(0);
    IDirect3DPixelShader9* ps = PixelShader("two_textures.pso");
    ASSERT_NE(ps, nullptr);
    dev->SetPixelShader(ps);
    dev->SetTexture(0, a);
    dev->SetTexture(1, b);
    DrawTexturedQuad(20, 12, 8, 8);
    Pixels p = qztest::ReadBackBuffer(dev);
    // Pixel (23, 17) shows texel (3, 5), as the quad starts at (20, 12). Unequal coordinates keep
    // a swap of rows and columns from going unnoticed.
    std::uint32_t t = Texel(3, 5);
    // Multiplies by 128 / 255, the value of the second texture. For 0xFF70B040 the channels become
    // 112 * 128 / 255 = 56, 176 * 128 / 255 = 88 and 64 * 128 / 255 = 32, so the wanted pixel is
    // 0xFF385820. Integer division drops the fraction, so the comparison needs its tolerance.
    auto half = [](std::uint32_t c, int shift) { return ((((c >> shift) & 0xFF) * 128) / 255); };
    std::uint32_t want = 0xFF000000u | (half(t, 16) << 16) | (half(t, 8) << 8) | half(t, 0);
    EXPECT_TRUE(Near(p.At(23, 17), want)) << Hex(p.At(23, 17)) << " want " << Hex(want);
    dev->SetTexture(0, nullptr);
    dev->SetTexture(1, nullptr);
    ps->Release();
    a->Release();
    b->Release();
}

TEST_F(GlDraw, OpaqueRenderTargetBlendedOntoTheBackBufferStaysOpaque) {
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(dev->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                 &target, nullptr),
              D3D_OK);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, &level), D3D_OK);
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(dev->GetRenderTarget(0, &back), D3D_OK);
    // The X byte written as 0 must not make the target see-through.
    ASSERT_EQ(dev->SetRenderTarget(0, level), D3D_OK);
    dev->SetDepthStencilSurface(nullptr);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00FF0000, 1.0f, 0);
    // The texture has to stop being the render target before it is sampled, because Direct3D 9
    // does not define reading from a surface while drawing into it.
    ASSERT_EQ(dev->SetRenderTarget(0, back), D3D_OK);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    dev->SetTexture(0, target);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    // Source alpha comes from the texture. Read as 0 it would leave the blue back buffer visible;
    // read as 1 it covers it with the red of the clear.
    DrawTexturedQuad(0, 0, 64, 64);
    EXPECT_TRUE(Near(qztest::ReadBackBuffer(dev).At(30, 30), 0xFFFF0000))
        << Hex(qztest::ReadBackBuffer(dev).At(30, 30));
    dev->SetTexture(0, nullptr);
    level->Release();
    back->Release();
    target->Release();
}

// A file texture larger than its image, blended onto blue: the padding right of and below the
// image is transparent black, or opaque black where the format has no alpha; a later lock of
// the padding reaches the drawn texture too.
TEST_F(GlDraw, AFileTexturesPaddingDrawsTransparentBlackOrOpaqueWithoutAlpha) {
    // The expected values are final pixels after blending onto blue. Transparent padding therefore
    // appears as blue and opaque black padding as black. The second image texel is compared only
    // for the format without alpha.
    struct Case {
        D3DFORMAT format;
        std::uint32_t second, padding;
    } cases[] = {{D3DFMT_A8R8G8B8, 0xFF0000FFu, 0xFF0000FFu},
                 {D3DFMT_X8R8G8B8, 0xFF405060u, 0xFF000000u}};
    const std::string png = qztest::ImageFixture("rgba3x2.png");
    for (const Case& c : cases) {
        IDirect3DTexture9* texture = nullptr;
        // The texture is asked for at 8x4 and the filter is NONE, so the image is copied unscaled
        // into the top left corner. The texels from column 3 or row 2 onward are padding.
        ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(
                      dev, png.data(), UINT(png.size()), 8, 4, 1, 0, c.format, D3DPOOL_MANAGED,
                      D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0, nullptr, nullptr, &texture),
                  D3D_OK)
            << c.format;
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        dev->SetTexture(0, texture);
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        DrawTexturedQuad(20, 12, 8, 4);
        Pixels p = qztest::ReadBackBuffer(dev);
        ASSERT_EQ(p.width, 64u);
        EXPECT_TRUE(Near(p.At(20, 12), 0xFF102030u)) << c.format << " " << Hex(p.At(20, 12));
        // 0x70405060: see-through only where the format keeps alpha.
        if (c.format == D3DFMT_X8R8G8B8) {
            EXPECT_TRUE(Near(p.At(21, 12), c.second)) << c.format << " " << Hex(p.At(21, 12));
        }
        for (UINT y = 0; y < 4; ++y) {
            for (UINT x = 0; x < 8; ++x) {
                if (x >= 3 || y >= 2) {
                    EXPECT_TRUE(Near(p.At(20 + x, 12 + y), c.padding))
                        << c.format << " (" << x << "," << y << ") " << Hex(p.At(20 + x, 12 + y));
                }
            }
        }
        D3DLOCKED_RECT locked{};
        // The right and bottom of a RECT are exclusive, so this locks the single texel (7, 3).
        // pBits then points at that texel, not at the start of the texture, and four bytes are all
        // that may be written.
        RECT corner{7, 3, 8, 4};
        ASSERT_EQ(texture->LockRect(0, &locked, &corner, 0), D3D_OK);
        const std::uint32_t white = 0xFFFFFFFFu;
        std::memcpy(locked.pBits, &white, 4);
        ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
        // The texture, stage and blend states are still in place from the first draw, so any
        // difference comes from the lock. Texel (7, 3) appears at (27, 15). Its left neighbour and
        // the first image texel must be as before, which shows that the update touched nothing
        // else.
        DrawTexturedQuad(20, 12, 8, 4);
        p = qztest::ReadBackBuffer(dev);
        EXPECT_TRUE(Near(p.At(27, 15), 0xFFFFFFFFu)) << c.format << " " << Hex(p.At(27, 15));
        EXPECT_TRUE(Near(p.At(26, 15), c.padding)) << c.format << " " << Hex(p.At(26, 15));
        EXPECT_TRUE(Near(p.At(20, 12), 0xFF102030u)) << c.format << " " << Hex(p.At(20, 12));
        dev->SetTexture(0, nullptr);
        texture->Release();
    }
}

TEST_F(GlDraw, SetRenderTargetResetsTheViewportAndClearFillsIt) {
    D3DVIEWPORT9 small{2, 2, 4, 4, 0, 1};
    ASSERT_EQ(dev->SetViewport(&small), D3D_OK);
    IDirect3DSurface9* back = nullptr;
    dev->GetRenderTarget(0, &back);
    // Binding the target that is already bound must still reset the viewport to the whole surface.
    ASSERT_EQ(dev->SetRenderTarget(0, back), D3D_OK);
    D3DVIEWPORT9 vp{};
    dev->GetViewport(&vp);
    EXPECT_EQ(vp.X, 0u);
    EXPECT_EQ(vp.Width, 64u);
    EXPECT_EQ(vp.Height, 64u);
    // Clear is limited to the viewport. If the device still used the 4x4 one internally, the two
    // corner probes would stay black even though GetViewport reports 64.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    Pixels p = qztest::ReadBackBuffer(dev);
    EXPECT_EQ(p.At(0, 0), 0xFF00FF00u);
    EXPECT_EQ(p.At(63, 63), 0xFF00FF00u);
    back->Release();
}

TEST_F(GlDraw, ClearStaysInsideTheViewportAndIgnoresWriteMasks) {
    // Covers columns 8 to 23 and rows 4 to 11. The probes take its first and last pixel, then one
    // pixel beyond it to the left, right and bottom.
    D3DVIEWPORT9 small{8, 4, 16, 8, 0, 1};
    ASSERT_EQ(dev->SetViewport(&small), D3D_OK);
    // The write mask governs draws, not clears: with every channel masked the white must still
    // arrive.
    dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
    Pixels p = qztest::ReadBackBuffer(dev);
    EXPECT_EQ(p.At(8, 4), 0xFFFFFFFFu);
    EXPECT_EQ(p.At(23, 11), 0xFFFFFFFFu);
    EXPECT_EQ(p.At(7, 4), 0xFF000000u);
    EXPECT_EQ(p.At(24, 11), 0xFF000000u);
    EXPECT_EQ(p.At(8, 12), 0xFF000000u);
}

TEST_F(GlDraw, ClearOfTheDepthBufferWorksWithDepthWritesOff) {
    dev->SetRenderState(D3DRS_ZENABLE, TRUE);
    dev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    DrawColorQuad(0, 0, 16, 16, 0xFF0000FF, 0.2f);
    dev->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    // The first quad left depth 0.2 behind. The second, at 0.7, passes the depth test only if this
    // clear really stores 1.0 while depth writes are switched off; otherwise the pixel stays blue.
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
    DrawColorQuad(0, 0, 16, 16, 0xFFFF0000, 0.7f);
    EXPECT_TRUE(Near(qztest::ReadBackBuffer(dev).At(5, 5), 0xFFFF0000));
}

TEST_F(GlDraw, AlphaZeroTexelsWriteNoDepth) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(dev->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
              D3D_OK);
    D3DLOCKED_RECT locked{};
    texture->LockRect(0, &locked, nullptr, 0);
    for (UINT y = 0; y < 8; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.pBits) +
                                                     y * locked.Pitch);
        for (UINT x = 0; x < 8; ++x) {
            // The left half has alpha 0, the right half is opaque green. The transparent texels
            // are white so that they would be visible if the alpha test let them through.
            row[x] = x < 4 ? 0x00FFFFFFu : 0xFF00FF00u;
        }
    }
    texture->UnlockRect(0);
    dev->SetRenderState(D3DRS_ZENABLE, TRUE);
    dev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    dev->SetRenderState(D3DRS_ALPHAREF, 0);
    dev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    dev->SetTexture(0, texture);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    DrawTexturedQuad(0, 0, 8, 8, 0.3f);
    dev->SetTexture(0, nullptr);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    // Lies behind the textured quad, 0.5 against 0.3. It can show only where the first quad wrote
    // no depth: red at column 1, where the texels were rejected, and still green at column 6.
    DrawColorQuad(0, 0, 8, 8, 0xFFFF0000, 0.5f);
    Pixels p = qztest::ReadBackBuffer(dev);
    EXPECT_TRUE(Near(p.At(1, 4), 0xFFFF0000)) << Hex(p.At(1, 4));
    EXPECT_TRUE(Near(p.At(6, 4), 0xFF00FF00)) << Hex(p.At(6, 4));
    texture->Release();
}

TEST_F(GlDraw, CullModesFollowTheScreenWinding) {
    // Clockwise on screen (y down): culled by CW, drawn by CCW and NONE.
    ColorVertex cw[3] = {{0, 0, 0, 0xFFFFFFFF}, {16, 0, 0, 0xFFFFFFFF}, {0, 16, 0, 0xFFFFFFFF}};
    const WORD idx[3] = {0, 1, 2};
    struct Case {
        DWORD cull;
        bool drawn;
    } cases[] = {{D3DCULL_NONE, true}, {D3DCULL_CCW, true}, {D3DCULL_CW, false}};
    for (const Case& c : cases) {
        // Without a clear for each case, the white triangle of an earlier one would remain and
        // hide that the CW case draws nothing.
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        dev->SetRenderState(D3DRS_CULLMODE, c.cull);
        dev->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        ASSERT_EQ(dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, idx, D3DFMT_INDEX16, cw,
                                              sizeof(ColorVertex)),
                  D3D_OK);
        // Pixel (3, 3) is well inside the triangle, whose long edge runs where x + y = 16.
        EXPECT_EQ(qztest::ReadBackBuffer(dev).At(3, 3) == 0xFFFFFFFFu, c.drawn) << c.cull;
    }
}

TEST_F(GlDraw, RenderTargetLargerThanTheDepthSurfaceDrawsWhole) {
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(dev->CreateTexture(128, 128, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                 D3DPOOL_DEFAULT, &target, nullptr),
              D3D_OK);
    IDirect3DSurface9* level = nullptr;
    target->GetSurfaceLevel(0, &level);
    dev->SetRenderTarget(0, level);
    dev->SetRenderState(D3DRS_ZENABLE, TRUE);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    D3DXMATRIX ortho;
    // The projection from SetUp spans 64 units; this one keeps a unit equal to a pixel on the
    // larger target. The probe at (100, 100) lies outside the area of a 64x64 surface, so a draw
    // cut to that size would miss it.
    D3DXMatrixOrthoOffCenterLH(&ortho, 0, 128, 128, 0, 0, 1);
    dev->SetTransform(D3DTS_PROJECTION, &ortho);
    DrawColorQuad(0, 0, 128, 128, 0xFF00FFFF, 0.5f);
    Pixels p = qztest::ReadTarget(dev, level);
    EXPECT_TRUE(Near(p.At(100, 100), 0xFF00FFFF)) << Hex(p.At(100, 100));
    level->Release();
    target->Release();
}

TEST_F(GlDraw, RegisterFilesPersistAcrossDrawsAndPrograms) {
    IDirect3DVertexShader9* colour = VertexShader("colour.vso");
    IDirect3DVertexShader9* textured = VertexShader("textured_quad.vso");
    ASSERT_NE(colour, nullptr);
    ASSERT_NE(textured, nullptr);
    float green[4] = {0, 1, 0, 1};
    dev->SetVertexShaderConstantF(8, green, 1);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    dev->SetVertexShader(colour);
    DrawColorQuad(0, 0, 8, 8, 0xFFFFFFFF);
    // Another program in between, then the first again: c8 and c0-c3 were set only once.
    dev->SetVertexShader(textured);
    // Makes the device really switch programs between the two draws of the first shader. This
    // quad's own pixels are not checked.
    DrawColorQuad(16, 0, 8, 8, 0xFFFFFFFF);
    dev->SetVertexShader(colour);
    DrawColorQuad(32, 0, 8, 8, 0xFFFFFFFF);
    Pixels p = qztest::ReadBackBuffer(dev);
    // The vertices are white, so green can come only from c8. The quad at column 32 also shows
    // that the projection in c0 to c3 survived the change of program.
    EXPECT_TRUE(Near(p.At(4, 4), 0xFF00FF00)) << Hex(p.At(4, 4));
    EXPECT_TRUE(Near(p.At(36, 4), 0xFF00FF00)) << Hex(p.At(36, 4));
    dev->SetVertexShader(nullptr);
    colour->Release();
    textured->Release();
}

TEST_F(GlDraw, BatchShaderWithSplicedConstantTableDrawsTheQuadsItIsAsked) {
    IDirect3DVertexShader9* batch = VertexShader("batch.vso");
    ASSERT_NE(batch, nullptr);
    // 125 quads: vertex (u, v, k).
    struct V {
        float x, y, z;
    };
    std::vector<V> vertices;
    std::vector<WORD> indices;
    for (int k = 0; k < 125; ++k) {
        WORD base = static_cast<WORD>(vertices.size());
        vertices.push_back({0, 0, float(k)});
        vertices.push_back({1, 0, float(k)});
        vertices.push_back({0, 1, float(k)});
        vertices.push_back({1, 1, float(k)});
        for (WORD i : kQuadIndices) {
            // Quad k owns vertices 4k to 4k + 3 and indices 6k to 6k + 5. The highest index is
            // 499, which fits a WORD; the sum is computed as int, hence the cast.
            indices.push_back(static_cast<WORD>(base + i));
        }
    }
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(dev->CreateVertexBuffer(UINT(vertices.size() * sizeof(V)), 0, D3DFVF_XYZ,
                                      D3DPOOL_MANAGED, &vb, nullptr),
              D3D_OK);
    ASSERT_EQ(dev->CreateIndexBuffer(UINT(indices.size() * 2), 0, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                     &ib, nullptr),
              D3D_OK);
    void* data = nullptr;
    vb->Lock(0, 0, &data, 0);
    std::memcpy(data, vertices.data(), vertices.size() * sizeof(V));
    vb->Unlock();
    ib->Lock(0, 0, &data, 0);
    std::memcpy(data, indices.data(), indices.size() * 2);
    ib->Unlock();

    // The projection in the pixel space of the half-pixel convention.
    D3DXMATRIX ortho, shift, transposed;
    D3DXMatrixOrthoOffCenterLH(&ortho, 0, 64, 64, 0, 0, 1);
    D3DXMatrixTranslation(&shift, -0.5f, -0.5f, 0);
    // Row vectors multiply from the left, so shift * ortho moves by half a pixel first and
    // projects afterwards. The rectangles below can then be given in whole pixels, while the other
    // tests subtract the half from their vertices.
    shift *= ortho;
    D3DXMatrixTranspose(&transposed, &shift);
    dev->SetVertexShaderConstantF(0, &transposed.m[0][0], 4);
    float c4[4] = {0, 0, 0, 1};
    dev->SetVertexShaderConstantF(4, c4, 1);
    // The register file's c5 is not what the shader reads: its DEF is.
    float c5[4] = {0, 0, 0, 0};
    dev->SetVertexShaderConstantF(5, c5, 1);
    for (int k = 0; k < 125; ++k) {
        // Lays the quads out in a grid with a step of 7 and a size of 5x4, leaving gaps between
        // them. Quad 3 is at (23, 2) and quad 8 at (2, 9), the two places probed later for quads
        // that must not appear.
        float rect[4] = {float(2 + (k % 8) * 7), float(2 + (k / 8 % 8) * 7), 5, 4};
        float colour[4] = {1, 1, 1, 1};
        if (k == 0) {
            colour[1] = 0; // magenta; tinted by c5 (1, 0.5, 1, 1)
        }
        // The last quad gets a place and size of its own, so its probes cannot be satisfied by
        // another quad of the grid.
        if (k == 124) {
            rect[0] = 50, rect[1] = 56, rect[2] = 10, rect[3] = 6;
            colour[0] = 0;
        }
        // Quad k reads its rectangle from c(6 + 2k) and its colour from c(7 + 2k). Quad 124 ends
        // at c255, the last of the 256 registers, so a constant table that loses or shifts its end
        // shows up there.
        dev->SetVertexShaderConstantF(6 + 2 * k, rect, 1);
        dev->SetVertexShaderConstantF(7 + 2 * k, colour, 1);
    }
    dev->SetVertexShader(batch);
    dev->SetFVF(D3DFVF_XYZ);
    dev->SetStreamSource(0, vb, 0, sizeof(V));
    dev->SetIndices(ib);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    // Six triangles are quads 0 to 2. The second call starts at index 744, the first of quad 124,
    // and draws its two triangles. Both name the full range of 500 vertices.
    ASSERT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 500, 0, 6), D3D_OK);
    ASSERT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 500, 124 * 6, 2), D3D_OK);
    Pixels p = qztest::ReadBackBuffer(dev);
    // Quad 0 at (2, 2) 5x4, magenta tinted by the DEF: (1, 0, 1) * (1, 0.5, 1).
    EXPECT_TRUE(Near(p.At(2, 2), 0xFFFF00FF)) << Hex(p.At(2, 2));
    EXPECT_TRUE(Near(p.At(6, 5), 0xFFFF00FF)) << Hex(p.At(6, 5));
    EXPECT_EQ(p.At(7, 5), 0xFF000000u);
    EXPECT_EQ(p.At(6, 6), 0xFF000000u);
    EXPECT_EQ(p.At(1, 2), 0xFF000000u);
    // Quads 1 and 2, white tinted (1, 0.5, 1).
    EXPECT_TRUE(Near(p.At(9, 2), 0xFFFF80FF, 3)) << Hex(p.At(9, 2));
    EXPECT_TRUE(Near(p.At(20, 5), 0xFFFF80FF, 3)) << Hex(p.At(20, 5));
    // Quad 3 and the others were not drawn.
    EXPECT_EQ(p.At(23, 2), 0xFF000000u);
    EXPECT_EQ(p.At(2, 9), 0xFF000000u);
    // Quad 124 reads c254 and c255: (50, 56) 10x6 in cyan tinted.
    EXPECT_TRUE(Near(p.At(50, 56), 0xFF0080FF, 3)) << Hex(p.At(50, 56));
    EXPECT_TRUE(Near(p.At(59, 61), 0xFF0080FF, 3)) << Hex(p.At(59, 61));
    EXPECT_EQ(p.At(60, 61), 0xFF000000u);
    EXPECT_EQ(p.At(50, 62), 0xFF000000u);
    dev->SetVertexShader(nullptr);
    // Takes the buffers off the device before the test gives up its own references to them.
    dev->SetStreamSource(0, nullptr, 0, 0);
    dev->SetIndices(nullptr);
    batch->Release();
    vb->Release();
    ib->Release();
}

} // namespace
