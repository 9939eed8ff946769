/*
 * Keeps one node for each slot on screen plus one for the quick save, and fills each from its save
 * file. SetSaveDataInfo makes empty nodes; SetViewTop picks the first slot and, when that changes,
 * runs UpdateAll, which has each node read its file. A node's Update goes from file to date, to
 * the snap record, to an RGB buffer in memory and last to a texture. The buffer follows the
 * current snap size, while the texture is made once and then reused, so the upload clips to
 * whichever is smaller.
 */
#include "game/state/SaveDataManager.h"

#include "engine/core/QZSingleton.h"
#include "engine/file/AppFolder.h"
#include "engine/file/SaveData.h"
#include "engine/graphics/PixelAccess.h"
#include "engine/graphics/QZAppDeviceInfo.h"
#include "engine/graphics/QZDefoTexture.h"
#include "game/state/RgbRows.h"
#include "game/state/SaveGame.h"
#include "game/state/SnapImage.h"
#include "game/state/StateLog.h"
#include "platform/win32/FileSystem.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>

namespace {

// 0 by 0 while there is no snap instance; Update then keeps no pixels and CreateTexture makes
// nothing, yet the slot can still count as existing.
void CurrentSnapSize(int& width, int& height) {
    width = 0;
    height = 0;
    if (CSnapImage* snap = CQZSingleton<CSnapImage>::PeekInstance()) {
        snap->GetSize(width, height);
    }
}

} // namespace

// FreeThumbnail leaves the texture alone, so the handle has to be taken out of the manager here.
CSaveDataInfoNode::~CSaveDataInfoNode() {
    FreeThumbnail();
    g_TextureManager.Remove(&m_texture);
}

// The sizes go to 0 together with the pixels, since Update compares m_thumbnailBytes to decide
// whether the buffer can be reused.
void CSaveDataInfoNode::FreeThumbnail() {
    m_thumbnail.reset();
    m_thumbnailBytes = 0;
    m_thumbnailWidth = 0;
    m_thumbnailHeight = 0;
}

// Slot 123 gives 1, 2, 3 for i 0 to 2, and year 2024 gives 2, 0, 2, 4 for i 3 to 6. The first slot
// digit has no % 10, so slot 1234 gives 12, 3, 4. Division truncates toward zero, so the quick
// save's slot -1 gives 0, 0, -1.
std::int32_t CSaveDataInfoNode::GetDigit(int i) const {
    auto tens = [](int value) { return value / 10 % 10; };
    auto units = [](int value) { return value % 10; };
    switch (i) {
    case 0:
        return m_slot / 100;
    case 1:
        return tens(m_slot);
    case 2:
        return units(m_slot);
    case 3:
        return m_year / 1000 % 10;
    case 4:
        return m_year / 100 % 10;
    case 5:
        return tens(m_year);
    case 6:
        return units(m_year);
    case 7:
        return tens(m_month);
    case 8:
        return units(m_month);
    case 9:
        return tens(m_day);
    case 10:
        return units(m_day);
    case 11:
        return tens(m_hour);
    case 12:
        return units(m_hour);
    case 13:
        return tens(m_minute);
    case 14:
        return units(m_minute);
    case 15:
        return tens(m_second);
    case 16:
        return units(m_second);
    default:
        return 0;
    }
}

// An early return only clears m_exists: the thumbnail and texture of the slot read before stay in
// the node, so ask Exists() before showing them.
void CSaveDataInfoNode::Update(int slot) {
    m_slot = slot;
    const std::string path = GetSaveFilePath(slot);
    // The file layer's lookup, exact name first: never a pattern, which a '*' or '?' in a
    // script-made name would turn into other files.
    const qzplatform::HostPath host = qzplatform::HostPathFor(GetApplicationFolder(), path);
    // A directory of that name passes stat but not S_ISREG, and counts as no save.
    struct stat st {};
    if (host.status != qzplatform::PathStatus::Ok || stat(host.path.c_str(), &st) != 0 ||
        !S_ISREG(st.st_mode)) {
        m_exists = 0;
        return;
    }
    std::tm local{};
    const std::time_t written = st.st_mtime;
    // tm counts years from 1900 and months from 0: tm_year 124 with tm_mon 0 becomes 2024 and 1.
    if (localtime_r(&written, &local) != nullptr) {
        m_year = local.tm_year + 1900;
        m_month = local.tm_mon + 1;
        m_day = local.tm_mday;
        m_hour = local.tm_hour;
        m_minute = local.tm_min;
        m_second = local.tm_sec;
    }

    // Read into a temporary that makes no device resources, so nothing on screen changes.
    CSnapImage record;
    try {
        SaveDataLoader3::SaveData data;
        ReadSaveDataFile(path.c_str(), data);
        const SaveDataLoader3::DataNode* node = data.FindNode(CSaveDataKey("SnapImage", 0));
        if (node == nullptr) {
            m_exists = 0;
            return;
        }
        SaveDataLoader3::save_istream in;
        node->GetReader(in);
        record.Load(in, in.Get());
    } catch (const SaveDataLoader3::read_error&) {
        // The old thumbnail is still whole here, because the record was loaded into a local and
        // the copy has not begun.
        m_exists = 0;
        return;
    }

    // The current snap size, whatever size the record has: the overlap is copied, the rest
    // black.
    int width = 0;
    int height = 0;
    CurrentSnapSize(width, height);
    int recordWidth = 0;
    int recordHeight = 0;
    record.GetSize(recordWidth, recordHeight);
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * 3;
    // Only the byte count matters for reuse: 320 by 240 and 240 by 320 both need 230400 bytes and
    // share a buffer, with the width and height set afterwards. The old buffer is freed before the
    // new one is allocated.
    if (bytes != m_thumbnailBytes || !m_thumbnail) {
        FreeThumbnail();
        if (bytes != 0) {
            m_thumbnail = std::make_unique<unsigned char[]>(bytes);
        }
        m_thumbnailBytes = bytes;
    }
    m_thumbnailWidth = width;
    m_thumbnailHeight = height;
    if (bytes != 0) {
        const int copyWidth = std::min(width, recordWidth);
        const int copyHeight = std::min(height, recordHeight);
        // A reused buffer still holds the previous slot's picture, so what the copy won't cover
        // must be cleared. When the record covers everything, the clearing is skipped.
        if (copyWidth < width || copyHeight < height) {
            std::memset(m_thumbnail.get(), 0, bytes);
        }
        // Source and target rows have different lengths. A 160 by 120 record in a 320 by 240
        // thumbnail copies 480 bytes a row, stepping 480 in the record and 960 in the thumbnail.
        for (int y = 0; y < copyHeight; ++y) {
            std::memcpy(m_thumbnail.get() + std::size_t(y) * std::size_t(width) * 3,
                        record.GetPixels() + std::size_t(y) * std::size_t(recordWidth) * 3,
                        std::size_t(copyWidth) * 3);
        }
    }
    // Set before the texture work, whose failure leaves an existing slot without a fresh picture.
    m_exists = 1;

    if (!m_texture) {
        CreateTexture();
    }
    UploadThumbnail();
}

// On any failure m_quad keeps its earlier values. The format is the device's opaque one, which
// UploadThumbnail must be able to write.
void CSaveDataInfoNode::CreateTexture() {
    CQZAppDeviceInfo* info = CQZSingleton<CQZAppDeviceInfo>::PeekInstance();
    if (info == nullptr || m_thumbnailWidth == 0 || m_thumbnailHeight == 0 ||
        ::CreateTexture(&m_texture, info->m_opaqueTexture.m_format, UINT(m_thumbnailWidth),
                        UINT(m_thumbnailHeight), 0) == 0) {
        return;
    }
    const D3DSURFACE_DESC& desc = g_TextureManager.Get(m_texture)->GetDesc();
    const float width = static_cast<float>(m_thumbnailWidth);
    const float height = static_cast<float>(m_thumbnailHeight);
    // Direct3D 9 puts pixel centres on whole coordinates, so the half-pixel shift lines texels up
    // with pixels. The texture can be larger than asked for, so the far corner is a fraction of
    // its real size: 320 of 512 gives 0.625, 240 of 256 gives 0.9375.
    m_quad = {-0.5f,
              -0.5f,
              width - 0.5f,
              height - 0.5f,
              0.0f,
              0.0f,
              width / static_cast<float>(desc.Width),
              height / static_cast<float>(desc.Height)};
}

bool CSaveDataInfoNode::UploadThumbnail() {
    CQZDefoTexture* texture = g_TextureManager.Get(m_texture);
    if (texture == nullptr || texture->GetTexture() == nullptr || !m_thumbnail) {
        return false;
    }
    const D3DSURFACE_DESC& desc = texture->GetDesc();
    // Made before the lock, so that an unsupported format returns with nothing to unlock.
    std::unique_ptr<IPixelOperator> op(CreatePixelOperator(desc.Format));
    if (!op) {
        WriteStateLog("Save slot %d: no pixel access for the thumbnail's texture format\n", m_slot);
        return false;
    }
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->GetTexture()->LockRect(0, &locked, nullptr, 0))) {
        return false;
    }
    // Inside the texture, which may have been made at another snap size.
    const int width = std::min(m_thumbnailWidth, int(desc.Width));
    const int height = std::min(m_thumbnailHeight, int(desc.Height));
    // The stride of the full thumbnail row, not of the clipped width; otherwise clipped rows would
    // drift sideways.
    const std::size_t rowBytes = std::size_t(m_thumbnailWidth) * 3;
    // Handles the two 32-bit formats. For others it returns false before writing, and the pixel
    // operator does the whole picture. Neither branch returns early, so the unlock below is
    // reached.
    if (!WriteRgbRows(locked.pBits, locked.Pitch, desc.Format, width, height, m_thumbnail.get(),
                      rowBytes)) {
        op->SetBuffer(locked.pBits, locked.Pitch, int(desc.Width), int(desc.Height));
        op->SetRect(0, 0, width, height);
        op->BeginRow();
        for (int y = 0; y < height; ++y) {
            const unsigned char* pixel = m_thumbnail.get() + std::size_t(y) * rowBytes;
            for (int x = 0; x < width; ++x, pixel += 3) {
                op->WritePixel(pixel[0], pixel[1], pixel[2], 255);
            }
            op->NextRow();
        }
    }
    texture->GetTexture()->UnlockRect(0);
    return true;
}

// Destroys the nodes and with them their textures, so pointers from GetNode end here. The view top
// is kept.
void CSaveDataManager::Free() {
    m_nodes.clear();
    m_total = 0;
    m_visible = 0;
}

// The counts are checked before Free, so a refused layout leaves the old one standing. The new
// nodes are empty until UpdateAll runs, either directly or through a SetViewTop that changes the
// top.
bool CSaveDataManager::SetSaveDataInfo(int total, int visible) {
    if (total < 0 || visible < 0 || visible > kMaxVisibleSlots) {
        return false;
    }
    Free();
    m_total = total;
    m_visible = visible;
    m_nodes.reserve(std::size_t(visible));
    for (int i = 0; i < visible; ++i) {
        m_nodes.push_back(std::make_unique<CSaveDataInfoNode>());
    }
    return true;
}

void CSaveDataManager::UpdateAll() {
    // Without the max, a view top of -1 would make the first node read slot -1, which is the quick
    // save.
    const int top = std::max(m_viewTop, 0);
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        m_nodes[i]->Update(top + static_cast<int>(i));
    }
    UpdateQuickSave();
}

void CSaveDataManager::UpdateQuickSave() {
    m_quickSave.Update(-1);
}

// 0xFFFFFFFF is taken as -1 and becomes 0. With 100 slots and 10 visible, 95 is pulled back to 90.
// The sum is done in 64 bits, as a top near the int limit plus m_visible would overflow an int.
void CSaveDataManager::SetViewTop(std::uint32_t value) {
    std::int64_t top = static_cast<std::int32_t>(value);
    if (top < 0) {
        top = 0;
    }
    if (top + m_visible >= m_total) {
        top = std::max<std::int64_t>(std::int64_t(m_total) - m_visible, 0);
    }
    // m_viewTop starts at -1, so the first call differs even for slot 0 and reads the files.
    if (top != m_viewTop) {
        m_viewTop = static_cast<int>(top);
        UpdateAll();
    }
}

CSaveDataInfoNode* CSaveDataManager::GetNode(int index) {
    return index >= 0 && std::size_t(index) < m_nodes.size() ? m_nodes[std::size_t(index)].get()
                                                             : nullptr;
}

// Positions run in the same order as GetDigit's i. Being unsigned, a negative argument arrives as
// a huge number and fails the one comparison.
bool CSaveDataManager::SetDigitPlacement(std::uint32_t position, float x, float y, float z) {
    if (position >= kDigitPositions) {
        return false;
    }
    m_placements[position] = {x, y, z};
    return true;
}

bool CSaveDataManager::SetDigitPatternNumber(std::uint32_t digit, std::uint32_t pattern) {
    if (digit >= kDecimalDigits) {
        return false;
    }
    m_patterns[digit] = static_cast<std::int32_t>(pattern);
    return true;
}
