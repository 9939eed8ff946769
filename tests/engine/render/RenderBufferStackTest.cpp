// The render-target stack on the recording fake: pairs restored last saved first, nothing on an
// empty stack, and every reference let go however an entry goes.

#include "engine/render/QZRenderBufferStack.h"
#include "tests/engine/render/RenderFixture.h"

#include <string>
#include <vector>

namespace {

using qztest::RenderTest;
using Lines = std::vector<std::string>;

// Exercises the stack that saves and restores the bound render target and depth surface. The
// fixture holds its own reference to the device's first pair and, through the made list, to the
// surfaces it creates, so the tests can tell the stack's references from their own. PushThree
// builds the common starting point and fills a, b, c and aDepth, which are null until it has run.
// The tests then pop, clear or destroy the stack and look at the call log, the bound surfaces and
// the reference counts.
class RenderBufferStackTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // Both getters add a reference, which TearDown gives back; the depth surface may be null.
        g_pD3DDevice->GetRenderTarget(0, &back);
        g_pD3DDevice->GetDepthStencilSurface(&backDepth);
    }
    void TearDown() override {
        // Back to the device's own pair before the targets go.
        g_pD3DDevice->SetRenderTarget(0, back);
        g_pD3DDevice->SetDepthStencilSurface(backDepth);
        back->Release();
        if (backDepth != nullptr) {
            backDepth->Release();
        }
        for (IDirect3DSurface9* s : made) {
            s->Release();
        }
        RenderTest::TearDown();
    }
    // A render target of that size; its texture lives as long as the surface is held.
    IDirect3DSurface9* Target(UINT size) {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(g_pD3DDevice->CreateTexture(size, size, 1, D3DUSAGE_RENDERTARGET,
                                              D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture,
                                              nullptr),
                  D3D_OK);
        IDirect3DSurface9* level = nullptr;
        texture->GetSurfaceLevel(0, &level);
        texture->Release();
        // The list takes over the reference that GetSurfaceLevel added.
        made.push_back(level);
        return level;
    }
    IDirect3DSurface9* Depth(UINT size) {
        IDirect3DSurface9* depth = nullptr;
        EXPECT_EQ(g_pD3DDevice->CreateDepthStencilSurface(size, size, D3DFMT_D16,
                                                          D3DMULTISAMPLE_NONE, 0, FALSE, &depth,
                                                          nullptr),
                  D3D_OK);
        made.push_back(depth);
        return depth;
    }
    // COM has no call that reads the count, but Release returns what is left, which after the
    // AddRef is the count from before.
    static ULONG Refs(IUnknown* object) {
        object->AddRef();
        return object->Release();
    }
    static IDirect3DSurface9* BoundDepth() {
        IDirect3DSurface9* depth = nullptr;
        g_pD3DDevice->GetDepthStencilSurface(&depth);
        if (depth != nullptr) {
            // The getter's reference is dropped at once, so the result is good for comparing while
            // someone else holds the surface.
            depth->Release();
        }
        return depth;
    }
    // Binds a, b, c in turn, pushing before each: three saved pairs, the back buffer's first.
    void PushThree(CQZRenderBufferStack& stack) {
        a = Target(64);
        b = Target(32);
        c = Target(16);
        aDepth = Depth(64);
        stack.Push();
        g_pD3DDevice->SetRenderTarget(0, a);
        g_pD3DDevice->SetDepthStencilSurface(aDepth);
        stack.Push();
        g_pD3DDevice->SetRenderTarget(0, b);
        // The second target is saved with no depth surface, so restoring that pair has to unbind
        // the depth and not leave aDepth in place.
        g_pD3DDevice->SetDepthStencilSurface(nullptr);
        stack.Push();
        // The third target is bound but not pushed; the saved pairs are the back buffer's, a with
        // aDepth, and b with none.
        g_pD3DDevice->SetRenderTarget(0, c);
        ASSERT_EQ(stack.GetSize(), 3u);
    }

    IDirect3DSurface9* back = nullptr;
    IDirect3DSurface9* backDepth = nullptr;
    IDirect3DSurface9 *a = nullptr, *b = nullptr, *c = nullptr, *aDepth = nullptr;
    std::vector<IDirect3DSurface9*> made;
};

TEST_F(RenderBufferStackTest, PopAllRestoresTheFirstSavedPairLast) {
    CQZRenderBufferStack stack;
    PushThree(stack);
    Calls();
    stack.PopAll();
    // The 16x16 target is not in the list, since it was bound and not saved. The pairs come back
    // as b, a and then the 800x600 back buffer.
    EXPECT_EQ(Calls({"SetRenderTarget"}),
              (Lines{"SetRenderTarget(0,32x32)", "SetRenderTarget(0,64x64)",
                     "SetRenderTarget(0,800x600)"}));
    EXPECT_EQ(stack.GetSize(), 0u);
    IDirect3DSurface9* bound = nullptr;
    g_pD3DDevice->GetRenderTarget(0, &bound);
    EXPECT_EQ(bound, back);
    // GetRenderTarget added a reference; keeping it would hold the surface beyond the test.
    bound->Release();
    EXPECT_EQ(BoundDepth(), backDepth);
}

TEST_F(RenderBufferStackTest, EachPopRestoresItsPairDepthIncluded) {
    CQZRenderBufferStack stack;
    PushThree(stack);
    // The reverse of the order in which PushThree saved them.
    const struct {
        IDirect3DSurface9* target;
        IDirect3DSurface9* depth;
    } want[] = {{b, nullptr}, {a, aDepth}, {back, backDepth}};
    for (const auto& w : want) {
        stack.Pop();
        IDirect3DSurface9* bound = nullptr;
        g_pD3DDevice->GetRenderTarget(0, &bound);
        EXPECT_EQ(bound, w.target);
        bound->Release();
        EXPECT_EQ(BoundDepth(), w.depth);
    }
}

TEST_F(RenderBufferStackTest, PopOnAnEmptyStackDoesNothing) {
    CQZRenderBufferStack stack;
    Calls();
    stack.Pop();
    stack.PopAll();
    // Unfiltered, so even a call that bound null would count.
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(stack.GetSize(), 0u);
}

TEST_F(RenderBufferStackTest, DroppedEntriesLetTheirSurfacesGoAndAStrictResetSucceeds) {
    // Taken with nothing pushed and the back buffer bound, the same state the device is put back
    // into before the comparison below.
    const ULONG backRefs = Refs(back);
    // Destructor needs no branch: the stack still has its three entries when the inner scope ends.
    enum class Drop { Clear, Destructor, Pop };
    for (Drop drop : {Drop::Clear, Drop::Destructor, Drop::Pop}) {
        {
            CQZRenderBufferStack stack;
            PushThree(stack);
            // One reference is the test's and one the stack's; the device has moved on to other
            // targets by now.
            EXPECT_EQ(Refs(a), 2u);
            if (drop == Drop::Clear) {
                stack.Clear();
                EXPECT_EQ(stack.GetSize(), 0u);
            } else if (drop == Drop::Pop) {
                stack.PopAll();
            }
        }
        // After Clear or the destructor the third target is still bound, and the device would keep
        // it alive.
        g_pD3DDevice->SetRenderTarget(0, back);
        g_pD3DDevice->SetDepthStencilSurface(backDepth);
        EXPECT_EQ(Refs(back), backRefs);
        // Only the test holds the targets now: once it lets them go, nothing of the default
        // pool is left.
        for (IDirect3DSurface9* s : {a, b, c, aDepth}) {
            EXPECT_EQ(Refs(s), 1u);
        }
        for (IDirect3DSurface9* s : made) {
            s->Release();
        }
        // Emptied so that neither TearDown nor the next round releases these surfaces again.
        made.clear();
        // With the switch on, Reset is held to Direct3D 9's rule that it fails while default-pool
        // resources remain, so a reference leaked by the stack shows up as an error.
        qzd3d9::Switches().strictReset = true;
        EXPECT_EQ(g_pD3DDevice->Reset(CurrentPresentParameters()), D3D_OK);
        qzd3d9::Switches().strictReset = false;
        back->Release();
        if (backDepth != nullptr) {
            backDepth->Release();
        }
        // The pair is fetched again after the reset, so the next round and TearDown work with the
        // surfaces the device has now.
        g_pD3DDevice->GetRenderTarget(0, &back);
        g_pD3DDevice->GetDepthStencilSurface(&backDepth);
    }
}

} // namespace
