#pragma once
// The player's settings and the game's memory across plays, stored together in "cfg.cfg": the
// config values (an int32 table by config index, with the lookup tables that turn some of
// them into frame counts and volumes), the read flags and the CG-shown set. Held by
// CQZSingleton<CConfigDataManager>.
//
// Records: "Config" is u32 n, n × (i32 index, i32 value) by ascending index, then i32 screen
// mode (1 full screen, 0 windowed); "CGShown" is i32 n, then n names with their 0 bytes, in
// ascending byte order; "Readed" is the read flags' own.

#include "game/state/ReadedFlagManager.h"
#include "game/state/SavedObject.h"
#include "game/state/StateLog.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

// The config indices the system itself reads; the game's own settings start at
// USER_CFG_INDEX.
enum ComnConfigIndex : std::int32_t {
    CFG_VOLUME_BGM = 0,
    CFG_VOLUME_SE = 1,
    CFG_VOLUME_VOICE = 2,
    CFG_CHAR_DRAW_INTERVAL = 3,  // index into the character-interval table
    CFG_AUTOMODE_WAIT_FRAME = 4, // index into the auto-mode wait table
    CFG_ENABLE_FAST_SKIP = 5,    // 0: skipping stops at unread messages
    CFG_STOP_VOICE = 6,          // 1: the voice stops when the text advances
    USER_CFG_INDEX = 7,
};

class CCGShownFlagsManager : public ISavedObject<_tagConfigData> {
public:
    // Registers as ("CGShown", 0).
    CCGShownFlagsManager();

    void Save(SaveDataLoader3::save_ostream& out) override;
    // Adds every name read; names already there stay. All or nothing.
    void Load(SaveDataLoader3::save_istream& in, std::int32_t version) override;

    virtual void Clear();
    virtual void Add(const std::string& name);
    virtual bool Contains(const std::string& name) const;

    const std::set<std::string>& GetNames() const { return m_names; }

private:
    std::set<std::string> m_names;
};

class CConfigDataManager : public ISavedObject<_tagConfigData> {
public:
    // The read flags register "Readed", the CG set "CGShown", then this "Config".
    CConfigDataManager();

    void Save(SaveDataLoader3::save_ostream& out) override;
    // Stores every pair read (new indices become readable) and asks for the stored screen
    // mode: 1 is full screen, anything else windowed. All or nothing.
    void Load(SaveDataLoader3::save_istream& in, std::int32_t version) override;

    // Inserts only when the index is absent.
    virtual void InitConfigValue(std::int32_t index, std::int32_t value);
    // Changes only an index that is present.
    virtual void SetConfigValue(std::int32_t index, std::int32_t value);
    // Reads of an absent index give 0, insert nothing and log the index once.
    virtual std::int32_t GetConfigValue(std::int32_t index);
    bool HasConfigValue(std::int32_t index) const { return m_values.count(index) != 0; }

    virtual void InitMaxVolume() { m_maxVolumes.clear(); }
    virtual void AddMaxVolume(float value) { m_maxVolumes.push_back(value); }
    // 0 beyond the table, logged once per index.
    virtual float GetMaxVolume(std::uint32_t index);
    // value[valueIndex] × numerator ÷ denominator (skipped when the denominator is 1) ÷ max
    // volume [maxIndex]. 0 for an absent value, a denominator of 0, a maximum of 0 or one
    // beyond the table, so no infinity or NaN reaches a voice.
    virtual float GetVolume(std::int32_t valueIndex, std::uint32_t maxIndex,
                            std::uint32_t numerator, std::uint32_t denominator);
    // value > 0.
    virtual bool IsConfigOn(std::int32_t index);
    // value[condition] ≠ 0 and value[index] > 0.
    virtual bool IsConfigOnWhen(std::int32_t index, std::int32_t condition);
    // value[CFG_STOP_VOICE] = 1.
    virtual bool IsStopVoice();

    // The tables give 0 beyond their ends, logged once per index; the selectors give 0 also
    // for an absent or negative selecting value.
    virtual void AddIntervalRenderingText(std::uint32_t frames) { m_intervals.push_back(frames); }
    virtual void InitIntervalRenderingText() { m_intervals.clear(); }
    virtual std::uint32_t GetIntervalRenderingText(std::uint32_t index);
    // Character-interval table [value[CFG_CHAR_DRAW_INTERVAL]].
    virtual std::uint32_t GetCharDrawInterval();
    virtual void AddWaitFrameAutoSkipMode(std::uint32_t frames) { m_waits.push_back(frames); }
    virtual void InitWaitFrameAutoSkipMode() { m_waits.clear(); }
    virtual std::uint32_t GetWaitFrameAutoSkipMode(std::uint32_t index);
    // Auto-mode wait table [value[CFG_AUTOMODE_WAIT_FRAME]].
    virtual std::uint32_t GetAutoModeWait();

    CReadedFlagManager& GetReadedFlags() { return m_readed; }
    CCGShownFlagsManager& GetCGShownFlags() { return m_cgShown; }
    const std::map<std::int32_t, std::int32_t>& GetValues() const { return m_values; }

    // LoadConfigFile has run in this process, so the stored file may be written over.
    bool HasFileLoadRun() const { return m_fileLoadRun; }
    void SetFileLoadRun() { m_fileLoadRun = true; }

private:
    const std::int32_t* FindValue(std::int32_t index);
    std::uint32_t TableEntry(const std::vector<std::uint32_t>& table, std::int64_t index,
                             CLoggedIndices& logged, const char* what);
    std::uint32_t SelectedEntry(const std::vector<std::uint32_t>& table, std::int32_t selector,
                                CLoggedIndices& logged, const char* what);

    // Declared first: they register before the constructor's body does.
    CReadedFlagManager m_readed;
    CCGShownFlagsManager m_cgShown;
    std::map<std::int32_t, std::int32_t> m_values;
    std::vector<float> m_maxVolumes;
    std::vector<std::uint32_t> m_intervals;
    std::vector<std::uint32_t> m_waits;
    CLoggedIndices m_loggedValues;
    CLoggedIndices m_loggedMaxVolumes;
    CLoggedIndices m_loggedIntervals;
    CLoggedIndices m_loggedWaits;
    bool m_fileLoadRun = false;
};

// The settings file, in the program's folder.
constexpr char kConfigFileName[] = "cfg.cfg";

// Every config record into "cfg.cfg" through the replacing write. Only after LoadConfigFile has
// run in this process: otherwise one log line and the stored file stays as it is. False, with
// one log line and the old file kept, on any failure.
bool SaveConfigFile();
// Creates the config data first, so all three records are registered whatever ran before.
// When "cfg.cfg" exists as a file, reads it and loads every config record: before-load
// hooks, loads, after-load hooks. A damaged file stops where it fails (records loaded before
// keep what they read, no after-load hook runs) with one log line. True when the settings came
// from the file.
bool LoadConfigFile();
