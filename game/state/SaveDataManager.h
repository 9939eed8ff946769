#pragma once
// The save-slot directory the save and load screens show: how many slots the game offers, how
// many are shown at once, and where the digits of a slot's number, date and time go. Held by
// CQZSingleton<CSaveDataManager>; set up by the system settings script.

#include <array>
#include <cstdint>

// Where one digit of a slot's caption is drawn, relative to its button.
struct SaveDataDigitPlacement {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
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

    // No slots: total and visible 0.
    virtual void Free();
    // Free, then the new layout. False, with nothing changed, for a negative count or more
    // than kMaxVisibleSlots visible.
    virtual bool SetSaveDataInfo(int total, int visible);

    int GetTotal() const { return m_total; }
    int GetVisible() const { return m_visible; }
    // The slot shown first; -1 until the view is first positioned.
    int GetViewTop() const { return m_viewTop; }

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
    int m_total = 0;
    int m_visible = 0;
    int m_viewTop = -1;
    std::array<SaveDataDigitPlacement, kDigitPositions> m_placements{};
    std::array<std::int32_t, kDecimalDigits> m_patterns{};
};
