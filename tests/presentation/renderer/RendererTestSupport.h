#pragma once
// Render sources and renderers over the recording fake, with textures rounded up to powers of
// two as older devices make them: the rendering manager holds the novel scene's layers (0 to
// 4 of 256, layer 5 of 16) and the application's presets, and content is read from the
// fixture folder the build writes (QZ_RENDERER_FIXTURE_DIR):
//   picture.png  300x200, one colour (kPictureColour)
//   checker.png  4x4, one-texel cells of kCheckerA and kCheckerB, kCheckerA at the top left
//   mask.png     300x200, white with alpha rising from 0 at the left to 255 at the right
//   halves.png   64x32, the left half kHalfLeft, the right half kHalfRight
//   two.parts    part 0 drawn at (5, 7, 37, 39) from texels (0, 0, 32, 32); part 1 drawn at
//                (-16, -16, 16, 16) from texels (32, 0, 64, 32)
//   none.parts   no part
//   cut.parts    two.parts cut inside its first part

#include "presentation/renderer/RendererManager.h"
#include "presentation/source/RenderSourceManager.h"
#include "tests/engine/render/RenderFixture.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qztest {

constexpr std::uint32_t kPictureColour = 0x80C040;
constexpr std::uint32_t kCheckerA = 0xC03020;
constexpr std::uint32_t kCheckerB = 0x2040C0;
constexpr std::uint32_t kHalfLeft = 0xE06060;
constexpr std::uint32_t kHalfRight = 0x60C060;

// The sample game's meshes and shaders, from the folder the build puts them in, into the
// resource tables at the program's entries; false when one does not load.
bool LoadBuiltInTables();
// The tables emptied, their resources gone.
void ReleaseBuiltInTables();

// A vector's components, for comparisons that print them.
inline std::vector<float> Values(const D3DXVECTOR4& v) {
    return {v.x, v.y, v.z, v.w};
}
inline std::vector<float> Values(const D3DXVECTOR3& v) {
    return {v.x, v.y, v.z};
}

// Record bytes as built by the payload builder.
using Bytes = std::vector<unsigned char>;

class RendererTest : public RenderTest {
protected:
    // With the built-in tables, loaded on the fake.
    void SetUp() override;
    void TearDown() override;

    // Sources and renderers go before the device does.
    std::unique_ptr<RenderSource::CRenderSourceManager> sources;
    std::unique_ptr<CRendererManager> renderers;

    RenderSource::CSingleTexturePool& Singles() { return sources->GetSinglePool(); }
    RenderSource::CPartsTexturePool& Parts() { return sources->GetPartsPool(); }
    RenderSource::CRenderBufferPool& Buffers() { return sources->GetRenderBufferPool(); }
    // The handles layer `table` holds this frame, in submission order.
    std::vector<RenderSystem::RenderObjectHandle> Layer(std::uint32_t table) const;
    // The frame anew: the layers emptied.
    void NewFrame() const { manager->BeginFrame(); }
    // Lines of the log holding the text.
    size_t LogCount(const std::string& text) const;

    // A record that must be refused whole: read_error naming the reason.
    struct Refusal {
        const char* name;
        Bytes bytes;
        const char* reason;
    };
    // Each through `load` after the log is emptied: refused, with exactly one log line holding
    // `line`.
    void ExpectRefused(const std::vector<Refusal>& cases,
                       const std::function<void(QZLib::binary_istream&)>& load,
                       const std::string& line);
};

// The record's bytes as the writer left them.
Bytes RecordBytes(const QZLib::binary_ostream<256>& out);
// Reads bytes through a reader from a stream attached to them; the bytes it left unread.
template <class Read>
std::uint32_t ReadFrom(const Bytes& bytes, Read read) {
    QZLib::binary_istream in(bytes.data(), std::uint32_t(bytes.size()));
    read(in);
    return in.GetRemaining();
}

} // namespace qztest
