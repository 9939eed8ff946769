// The text buffers of the novel screen on the recording fake, whose textures live in memory:
// indices, fonts, textures and their real sizes, and the message log's rows laid out into
// them.

#include "presentation/text/StringRendererManager.h"

#include "engine/graphics/QZAppDeviceInfo.h"
#include "engine/graphics/QZDefoTexture.h"
#include "game/novel/MessageLogManager.h"
#include "tests/engine/graphics/GraphicsFixture.h"
#include "tests/support/TestMain.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Tells only whether the singleton pointer is set, not which manager it points at.
const qztest::WatchedState kManagerWatch{"text buffer manager", [] {
    return CStringRendererManager::GetInstancePtr() != nullptr ? "published" : "none";
}};

// Three double-byte characters in six bytes, so a buffer that lays this text out whole counts 3,
// not 6.
const std::string kAiu = "\x82\xA0\x82\xA2\x82\xA4";

class TextBuffers : public qztest::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        StartDevice();
        CQZAppDeviceInfo* info = CQZSingleton<CQZAppDeviceInfo>::GetInstance();
        // The formats have to be chosen before the first AddBuffer: with the device info released,
        // as one test below does, a buffer gets no texture at all.
        ASSERT_EQ(info->ChooseFormats(D3DFMT_X8R8G8B8, 0), 1);
        ASSERT_EQ(info->m_alphaTexture.m_format, D3DFMT_A8R8G8B8);
        // Taken after the device has started and before any buffer exists, so the tests can expect
        // this number plus their own textures.
        textures = g_TextureManager.GetLiveCount();
    }
    void TearDown() override {
        // The manager is a fixture member and is destroyed only after TearDown has returned.
        // Clearing it here gives the buffers' textures back before the texture manager and the
        // device go down.
        manager.Clear();
        CQZSingleton<CQZAppDeviceInfo>::Release();
        g_TextureManager.ReleaseAll();
        GraphicsTest::TearDown();
    }
    // The sample game's message buffer.
    int AddMessageBuffer() {
        // Font height 24, an area of 720 x 96, cells of 24 and lines of 32, alignment 0 (left) and
        // fixed pitch. At that line height the area holds 96 / 32 = 3 lines.
        return manager.AddBuffer(24, kTextFaceGothic, 720, 96, 24, 32, 0, true);
    }
    static std::string FaceOf(CStringRenderTexture& buffer) {
        LOGFONTA lf{};
        // GetObjectA returns the number of bytes it stored. Anything but the full structure gives
        // an empty name, which then fails the caller's comparison.
        if (GetObjectA(buffer.GetFont().GetFont(), sizeof lf, &lf) != sizeof lf) {
            return "";
        }
        // The name is read with a bound of LF_FACESIZE, so a field without a terminating NUL is
        // not read past its end.
        return std::string(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
    }
    // Level 0 of the buffer's texture, A8R8G8B8 words row by row, with its width.
    static std::vector<std::uint32_t> Texels(const CStringRenderTexture& buffer, UINT* width) {
        return qztest::TextureWords(buffer.GetTexture(), width);
    }
    // The order matters. Text is laid out only between Begin and End, and the area is cleared
    // first so that no texels of the previous text stay beside the new ones.
    static void Lay(ITextBufferPort& buffer, const std::string& text) {
        buffer.Begin();
        buffer.ClearTexture();
        buffer.SetText(text, 255, 255, 255);
        buffer.End();
    }

    CStringRendererManager manager;
    std::size_t textures = 0;
};

TEST_F(TextBuffers, BuffersTakeTheNextIndexAndTheManagerIsPublished) {
    EXPECT_EQ(CStringRendererManager::GetInstancePtr(), &manager);
    EXPECT_EQ(AddMessageBuffer(), 0);
    EXPECT_EQ(manager.AddBuffer(24, kTextFaceGothic, 240, 32, 24, 32, 0, true), 1);
    EXPECT_EQ(manager.AddBuffer(20, kTextFaceMincho, 640, 24, 20, 24, 0, false), 2);
    EXPECT_EQ(manager.GetCount(), 3);
    EXPECT_EQ(g_TextureManager.GetLiveCount(), textures + 3);
    // With three buffers, 3 is the first index past the end. The two extremes catch index
    // arithmetic or a cast that would wrap into the valid range.
    for (int32_t bad : {-1, 3, INT32_MAX, INT32_MIN}) {
        EXPECT_EQ(manager.GetBuffer(bad), nullptr) << bad;
    }
    CStringRenderTexture* buffer = manager.GetTextBuffer(2);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(manager.GetBuffer(2), buffer);
    EXPECT_EQ(buffer->GetFontHeight(), 20.0f);
    EXPECT_EQ(buffer->GetAreaWidth(), 640.0f);
    EXPECT_EQ(buffer->GetAreaHeight(), 24.0f);
    // The texture is exactly as large as the area here because rounding to powers of two is not
    // switched on, unlike in TheTextureIsAtLeastTheArea.
    EXPECT_EQ(buffer->GetTextureWidth(), 640.0f);
    EXPECT_EQ(buffer->GetTextureHeight(), 24.0f);
    EXPECT_EQ(buffer->GetCellWidth(), 20.0f);
    EXPECT_EQ(buffer->GetLineHeight(), 24.0f);
    EXPECT_FALSE(buffer->IsFixedPitch());
    EXPECT_TRUE(manager.GetTextBuffer(0)->IsFixedPitch());
    EXPECT_EQ(buffer->GetRevealCount(), CStringRenderTexture::kRevealAll);
    EXPECT_EQ(buffer->GetCharCount(), 0u);
}

TEST_F(TextBuffers, TheFaceReachesTheFontAsGiven) {
    manager.AddBuffer(24, kTextFaceMincho, 64, 32, 24, 32, 0, true);
    manager.AddBuffer(24, kTextFaceGothic, 64, 32, 24, 32, 0, true);
    // The LOGFONT holds the name the font was created with, not the face the system picked for it,
    // so the comparison does not need the face to be installed. The names are compared byte for
    // byte.
    EXPECT_EQ(FaceOf(*manager.GetTextBuffer(0)), "\x82\x6C\x82\x72\x20\x96\xBE\x92\xA9");
    EXPECT_EQ(FaceOf(*manager.GetTextBuffer(1)),
              "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E");
}

TEST_F(TextBuffers, AlignmentsOutsideTheThreeStayLeft) {
    // The first three rows also fix which number means which side: 1 is right and 2 is centre. The
    // others lie just outside the range on both ends, and one further above it.
    const struct {
        int given;
        int32_t kept;
    } cases[] = {{0, kAlignLeft}, {1, kAlignRight}, {2, kAlignCenter}, {5, kAlignLeft},
                 {-1, kAlignLeft}, {3, kAlignLeft}};
    for (const auto& c : cases) {
        const int index = manager.AddBuffer(24, kTextFaceGothic, 64, 32, 24, 32, c.given, true);
        EXPECT_EQ(manager.GetTextBuffer(index)->GetAlignment(), c.kept) << c.given;
    }
}

TEST_F(TextBuffers, TheTextureIsAtLeastTheArea) {
    // Set before the buffer is made, since the texture gets its size at creation: 720 becomes 1024
    // and 96 becomes 128, while the area itself stays 720 wide.
    qzd3d9::Switches().roundTexturesToPow2 = true;
    AddMessageBuffer();
    const CStringRenderTexture& buffer = *manager.GetTextBuffer(0);
    EXPECT_EQ(buffer.GetAreaWidth(), 720.0f);
    EXPECT_EQ(buffer.GetTextureWidth(), 1024.0f);
    EXPECT_EQ(buffer.GetTextureHeight(), 128.0f);
    CQZDefoTexture* texture = g_TextureManager.Get(buffer.GetTexture());
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetDesc().Format, D3DFMT_A8R8G8B8);
}

// Sizes from the script that make no texture: the buffer keeps its index and shows nothing.
TEST_F(TextBuffers, AnAreaWithoutTextureIsNamedOnce) {
    // Each row fails by one side only: zero, negative, or above 8192.
    const int sizes[][2] = {{0, 32}, {64, -1}, {8193, 32}, {64, 9000}};
    for (const auto& size : sizes) {
        // Emptied on each pass, so the count below covers the creation and the layout of this one
        // buffer.
        ClearLog();
        const int index = manager.AddBuffer(24, kTextFaceGothic, size[0], size[1], 24, 32, 0, true);
        ITextBufferPort* buffer = manager.GetBuffer(index);
        ASSERT_NE(buffer, nullptr);
        Lay(*buffer, kAiu);
        EXPECT_EQ(buffer->GetCharCount(), 0u);
        const std::string log = LogText();
        // One newline means one message. If Lay complained again after AddBuffer had already done
        // so, there would be two.
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find("Text buffer " + std::to_string(index) + ": no glyph texture"),
                  std::string::npos)
            << log;
    }
    EXPECT_EQ(manager.GetCount(), 4);
    EXPECT_EQ(g_TextureManager.GetLiveCount(), textures);
}

// A texture the device cannot make (here: no formats chosen yet) is the same: one line, the
// index kept, nothing shown.
TEST_F(TextBuffers, ATextureThatCannotBeMadeIsNamedOnce) {
    // Drops the formats that SetUp chose. The area of 720 x 96 is a valid one, so only the
    // creation of the texture can fail here.
    CQZSingleton<CQZAppDeviceInfo>::Release();
    ClearLog();
    EXPECT_EQ(AddMessageBuffer(), 0);
    ITextBufferPort* buffer = manager.GetBuffer(0);
    ASSERT_NE(buffer, nullptr);
    Lay(*buffer, kAiu);
    EXPECT_EQ(buffer->GetCharCount(), 0u);
    // A default-constructed handle stands for no texture.
    EXPECT_EQ(manager.GetTextBuffer(0)->GetTexture(), Handle<_tagQZTexture>());
    const std::string log = LogText();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("Text buffer 0: no glyph texture for an area of 720 x 96"),
              std::string::npos)
        << log;
    EXPECT_EQ(g_TextureManager.GetLiveCount(), textures);
    // The next buffer takes the next index.
    EXPECT_EQ(AddMessageBuffer(), 1);
}

TEST_F(TextBuffers, ClearingAndMakingAgainLeavesNoTexture) {
    std::size_t afterOneRound = 0;
    for (int round = 0; round < 5; ++round) {
        // The first pass clears a manager that is still empty. On the later ones Clear has to give
        // back ten textures and start the indices at 0 again.
        manager.Clear();
        EXPECT_EQ(manager.GetCount(), 0);
        EXPECT_EQ(g_TextureManager.GetLiveCount(), textures);
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(AddMessageBuffer(), i);
        }
        // Laying text out in one of the ten shows that rendering leaves no additional texture
        // behind either.
        Lay(*manager.GetBuffer(0), kAiu);
        if (round == 0) {
            afterOneRound = g_TextureManager.GetLiveCount();
        }
        EXPECT_EQ(g_TextureManager.GetLiveCount(), afterOneRound) << round;
    }
    // Ties the figure to the baseline. Without this, a leak in the first round would go unnoticed,
    // as the rounds are only compared with each other.
    EXPECT_EQ(afterOneRound, textures + 10);
}

TEST_F(TextBuffers, TextIsRenderedIntoTheTexture) {
    AddMessageBuffer();
    CStringRenderTexture& buffer = *manager.GetTextBuffer(0);
    Lay(buffer, kAiu);
    ASSERT_EQ(buffer.GetCharCount(), 3u);
    EXPECT_FALSE(buffer.IsLocked());
    UINT width = 0;
    const std::vector<std::uint32_t> texels = Texels(buffer, &width);
    ASSERT_EQ(width, 720u);
    // Each glyph's rectangle holds white coverage somewhere, and nothing lies past the last.
    float last = 0.0f;
    for (const CRenderingCharInfo& info : buffer.GetChars()) {
        int opaque = 0;
        // Texture coordinates are fractions of the width. Adding 0.5 rounds to the nearest texel,
        // where plain truncation could lose a column when the product lands just below a whole
        // number.
        const UINT x0 = static_cast<UINT>(info.texture.left * width + 0.5f);
        const UINT x1 = static_cast<UINT>(info.texture.right * width + 0.5f);
        const UINT y1 = static_cast<UINT>(info.texture.bottom * 96 + 0.5f);
        // Starting at row 0 is right because three glyphs of at most 24 pixels share the first
        // packed row of a texture 720 wide.
        for (UINT y = 0; y < y1; ++y) {
            for (UINT x = x0; x < x1; ++x) {
                const std::uint32_t v = texels[y * width + x];
                if ((v >> 24) == 0xFF) {
                    ++opaque;
                    EXPECT_EQ(v & 0xFFFFFF, 0xFFFFFFu);
                }
            }
        }
        // A low bound on purpose: it asks that the glyph was drawn, not for a certain shape, which
        // depends on the installed font.
        EXPECT_GE(opaque, 10) << info.code;
        last = info.texture.right;
        // Full-width glyphs of a 24-pixel Gothic: inside their cell.
        EXPECT_GE(info.position.right - info.position.left, 10.0f) << info.code;
        EXPECT_LE(info.position.right - info.position.left, 24.0f) << info.code;
        EXPECT_GE(info.position.top, 0.0f) << info.code;
        EXPECT_LE(info.position.bottom, 26.0f) << info.code;
    }
    const UINT end = static_cast<UINT>(last * width + 0.5f);
    for (UINT y = 0; y < 96; ++y) {
        for (UINT x = end; x < width; ++x) {
            // The whole word has to be zero, colour as well as alpha.
            ASSERT_EQ(texels[y * width + x], 0u) << x << "," << y;
        }
    }
    // The next text starts from a cleared area.
    Lay(buffer, "a");
    const std::vector<std::uint32_t> again = Texels(buffer, &width);
    // One narrow glyph replaces three wide ones, so leftovers of the first text would show to the
    // right of this column.
    const UINT firstEnd = static_cast<UINT>(buffer.GetChars()[0].texture.right * width + 0.5f);
    for (UINT y = 0; y < 96; ++y) {
        for (UINT x = firstEnd; x < width; ++x) {
            ASSERT_EQ(again[y * width + x], 0u) << x << "," << y;
        }
    }
}

// The message log's rows share the buffers: each shows its entry whole and white.
TEST_F(TextBuffers, TheLogRowsLayTheirEntriesOut) {
    for (int i = 0; i < 4; ++i) {
        AddMessageBuffer();
    }
    CMessageLogManager log;
    log.SetTextBufferManagerPort(&manager);
    // Each row takes two buffers: the first gets the entry's text, the second its name.
    log.AddRow(0, 1);
    log.AddRow(2, 3);
    // One entry for two rows, so the second row has nothing to show. Buffer 1 later counts 2
    // characters, which is the first argument here; "yuki" would make 4.
    log.GetRing().Push().Set("\x82\xE4\x82\xAB", "yuki", kAiu, "");
    // Revealing nothing yet: the rows' Refresh reveals them all.
    for (int i = 0; i < 4; ++i) {
        manager.GetBuffer(i)->SetRevealCount(0);
    }
    log.Refresh();
    EXPECT_EQ(manager.GetBuffer(0)->GetCharCount(), 3u);
    EXPECT_EQ(manager.GetBuffer(0)->GetRevealCount(), CStringRenderTexture::kRevealAll);
    EXPECT_EQ(manager.GetBuffer(1)->GetCharCount(), 2u);
    EXPECT_EQ(manager.GetBuffer(1)->GetRevealCount(), CStringRenderTexture::kRevealAll);
    // The second row has no entry: emptied, its reveal count left.
    EXPECT_EQ(manager.GetBuffer(2)->GetCharCount(), 0u);
    EXPECT_EQ(manager.GetBuffer(2)->GetRevealCount(), 0u);
    UINT width = 0;
    bool white = false;
    for (std::uint32_t v : Texels(*manager.GetTextBuffer(0), &width)) {
        if ((v >> 24) != 0) {
            // Any texel with some coverage must be pure white, the soft edges included, because
            // coverage goes into alpha alone.
            EXPECT_EQ(v & 0xFFFFFF, 0xFFFFFFu);
            white = true;
        }
    }
    EXPECT_TRUE(white);
    // Unlike Refresh, which left the reveal count of the empty row at 0, this also sets all four
    // buffers back to revealing everything.
    log.ClearRowBuffers();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(manager.GetBuffer(i)->GetCharCount(), 0u) << i;
        EXPECT_EQ(manager.GetBuffer(i)->GetRevealCount(), CStringRenderTexture::kRevealAll) << i;
        for (std::uint32_t v : Texels(*manager.GetTextBuffer(i), &width)) {
            ASSERT_EQ(v, 0u) << i;
        }
    }
    log.SetTextBufferManagerPort(nullptr);
}

} // namespace
