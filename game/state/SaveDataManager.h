#pragma once
// The save-slot directory the save and load screens show: how many slots the game offers, how
// many are shown at once, which slot the first one shown is, and for each shown slot and the
// quick save whether it holds a save, when it was written and its thumbnail. Held by
// CQZSingleton<CSaveDataManager>; set up by the system settings script, positioned at slot 0
// by the start-up.

#include "engine/core/QZHandleManager.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct _tagQZTexture;

// Where one digit of a slot's caption is drawn, relative to its button.
struct SaveDataDigitPlacement {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// One save slot as the screens show it.
class CSaveDataInfoNode {
public:
    CSaveDataInfoNode() = default;
    CSaveDataInfoNode(const CSaveDataInfoNode&) = delete;
    CSaveDataInfoNode& operator=(const CSaveDataInfoNode&) = delete;
    // The thumbnail and its texture.
    virtual ~CSaveDataInfoNode();
    // The thumbnail's pixels; the texture stays.
    virtual void FreeThumbnail();
    // The digits of the slot number, date and time: 0-2 the slot number (slot / 100 first, so
    // slots of 1000 and up give 10 or more), 3-6 the year, then two each for the month, day,
    // hour, minute and second; 0 for any other i.
    virtual std::int32_t GetDigit(int i) const;

    // Reads the slot's file (slot -1: the quick save): its last-write time, then its "SnapImage"
    // record into the thumbnail at the current snap size, the part the record does not cover
    // black. A missing file, or one that does not read or has no such record, does not exist;
    // a file that is there but does not read still gives its date.
    void Update(int slot);
    // The thumbnail into the texture, alpha 255. False, the texture as it was, when it cannot
    // be written.
    bool UploadThumbnail();

    bool Exists() const { return m_exists != 0; }
    int GetSlot() const { return m_slot; }
    int GetYear() const { return m_year; }
    int GetMonth() const { return m_month; }
    int GetDay() const { return m_day; }
    int GetHour() const { return m_hour; }
    int GetMinute() const { return m_minute; }
    int GetSecond() const { return m_second; }
    const unsigned char* GetThumbnail() const { return m_thumbnail.get(); }
    std::size_t GetThumbnailBytes() const { return m_thumbnailBytes; }
    Handle<_tagQZTexture> GetTexture() const { return m_texture; }
    // Left, top, right, bottom in pixels, then the texture coordinates of the same corners.
    const std::array<float, 8>& GetQuad() const { return m_quad; }

private:
    void CreateTexture();

    std::uint8_t m_exists = 0;
    int m_year = 0;
    int m_month = 0;
    int m_day = 0;
    int m_hour = 0;
    int m_minute = 0;
    int m_second = 0;
    std::unique_ptr<unsigned char[]> m_thumbnail;
    std::size_t m_thumbnailBytes = 0;
    int m_thumbnailWidth = 0;
    int m_thumbnailHeight = 0;
    Handle<_tagQZTexture> m_texture;
    std::array<float, 8> m_quad{};
    int m_slot = 0;
};

class CSaveDataManager {
public:
    // Digit positions of a slot: number (3), year (4), month, day, hour, minute, second (2 each).
    static constexpr std::uint32_t kDigitPositions = 17;
    static constexpr std::uint32_t kDecimalDigits = 10;
    // More slots than any screen shows; a content file asking for more is refused.
    static constexpr int kMaxVisibleSlots = 1024;

    CSaveDataManager() = default;
    CSaveDataManager(const CSaveDataManager&) = delete;
    CSaveDataManager& operator=(const CSaveDataManager&) = delete;
    virtual ~CSaveDataManager() = default;

    // No slot nodes: total and visible 0. The quick-save node stays.
    virtual void Free();
    // Free, then the new layout with visible empty nodes. False, with nothing changed, for a
    // negative count or more than kMaxVisibleSlots visible.
    virtual bool SetSaveDataInfo(int total, int visible);
    // Node i reads slot view top + i (slot i while the view was never positioned), then the
    // quick save.
    virtual void UpdateAll();
    virtual void UpdateQuickSave();

    // The view's first slot: value as a signed number, at least 0, and no further than
    // total - visible (0 when that is negative). Only a top that differs from the current one
    // is stored, and then every node is read again.
    void SetViewTop(std::uint32_t value);

    int GetTotal() const { return m_total; }
    int GetVisible() const { return m_visible; }
    // The slot shown first; -1 until the view is first positioned.
    int GetViewTop() const { return m_viewTop; }
    // Null for an index past the visible nodes.
    CSaveDataInfoNode* GetNode(int index);
    CSaveDataInfoNode& GetQuickSaveNode() { return m_quickSave; }

    // False, with nothing changed, for a position or digit past the tables.
    bool SetDigitPlacement(std::uint32_t position, float x, float y, float z);
    bool SetDigitPatternNumber(std::uint32_t digit, std::uint32_t pattern);
    const std::array<SaveDataDigitPlacement, kDigitPositions>& GetDigitPlacements() const {
        return m_placements;
    }
    const std::array<std::int32_t, kDecimalDigits>& GetDigitPatternNumbers() const {
        return m_patterns;
    }

private:
    std::vector<std::unique_ptr<CSaveDataInfoNode>> m_nodes;
    CSaveDataInfoNode m_quickSave;
    int m_total = 0;
    int m_visible = 0;
    int m_viewTop = -1;
    std::array<SaveDataDigitPlacement, kDigitPositions> m_placements{};
    std::array<std::int32_t, kDecimalDigits> m_patterns{};
};
