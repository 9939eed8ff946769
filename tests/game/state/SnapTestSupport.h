#pragma once
// The snap image and the save slots on the real GL backend: a game folder with its log, an
// 800x600 device with the formats chosen as the start-up chooses them, and the snap image held
// by its singleton at 160x120. Pictures are drawn in virtual-screen coordinates after
// BeginRender and read back with probes.

#include "platform/d3d9/D3D9.h"
#include "tests/game/vm/VmTestSupport.h"
#include "tests/support/D3D9Support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

class CSnapImage;

namespace qztest {

class SnapDeviceTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static CSnapImage& Snap();
    // A rectangle of the 800x600 screen in one colour (0xRRGGBB), into the current target.
    void Fill(float left, float top, float right, float bottom, std::uint32_t rgb);
    // BeginRender, then the test pattern: the left half red, the right half green above and
    // blue below, a white square in the bottom-right corner.
    void DrawPattern();
    // The snap's pixel at (x, y) as 0xRRGGBB.
    std::uint32_t SnapPixel(int x, int y) const;
    // A fixture image copied into the game folder under the content name.
    void PutImage(const std::string& fixture, const std::string& name) const;

    ScopedGameFolder m_folder;
    TestWindow m_window{800, 600};
    IDirect3DDevice9* dev = nullptr;
};

// Each channel within the tolerance.
bool NearRgb(std::uint32_t a, std::uint32_t b, int tolerance = 2);

// The host path of a content name ('\\' separators) in the game folder.
std::string GameHostPath(const std::string& name);
// A "SnapImage" record of w x h whose pixel (x, y) is (x, y, blue), file flag 0, no name.
Bytes SnapRecord(int w, int h, std::uint8_t blue);

} // namespace qztest
