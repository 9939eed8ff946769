/*
 * Stores the player's settings and answers lookups on them, and moves the config records between
 * memory and the settings file. Most getters go through FindValue, which tells an absent index
 * from a stored 0; some then use the value as an index into a table filled at run time. The Load
 * methods read a whole record into locals before they touch the members, so a read that throws
 * changes nothing. LoadConfigFile has to run before SaveConfigFile will write.
 */
#include "game/state/ConfigDataManager.h"

#include "engine/core/QZSingleton.h"
#include "engine/file/QZFile.h"
#include "game/app/AppCommonInfo.h"

#include <exception>
#include <string>
#include <utility>

namespace {

// "CConfigDataManager::GetConfigValue :: 未登録のコンフィグインデックス%dでコンフィグ値を取得しよう
// とした", code page 932.
constexpr char kUnknownIndex[] =
    "CConfigDataManager::GetConfigValue :: "
    "\x96\xA2\x93\x6F\x98\x5E\x82\xCC\x83\x52\x83\x93\x83\x74\x83\x42\x83\x4F\x83\x43\x83\x93"
    "\x83\x66\x83\x62\x83\x4E\x83\x58%d\x82\xC5\x83\x52\x83\x93\x83\x74\x83\x42\x83\x4F\x92\x6C"
    "\x82\xF0\x8E\xE6\x93\xBE\x82\xB5\x82\xE6\x82\xA4\x82\xC6\x82\xB5\x82\xBD\n";

} // namespace

CCGShownFlagsManager::CCGShownFlagsManager() {
    Register("CGShown", 0);
}

void CCGShownFlagsManager::Save(SaveDataLoader3::save_ostream& out) {
    QZLib::WriteLE(out, static_cast<std::int32_t>(m_names.size()));
    for (const std::string& name : m_names) {
        QZLib::WriteCString(out, name);
    }
}

void CCGShownFlagsManager::Load(SaveDataLoader3::save_istream& in, std::int32_t) {
    // A count of 0 or below is taken as an empty list. A larger one is checked against the bytes
    // left before it sizes the vector, so a damaged count cannot ask for a huge allocation.
    const auto count = QZLib::ReadLE<std::int32_t>(in);
    // Each name takes at least its 0 byte.
    if (count > 0 && static_cast<std::uint32_t>(count) > in.GetRemaining()) {
        throw SaveDataLoader3::read_error("CGShown: " + std::to_string(count) + " names in " +
                                          std::to_string(in.GetRemaining()) + " bytes");
    }
    // Names go into a local list first: if ReadCString throws halfway, m_names has not been
    // touched.
    std::vector<std::string> names(count > 0 ? static_cast<std::size_t>(count) : 0);
    for (std::string& name : names) {
        QZLib::ReadCString(name, in);
    }
    for (std::string& name : names) {
        // Merges into the set, so names shown in this run before the load are kept and duplicates
        // collapse.
        m_names.insert(std::move(name));
    }
}

void CCGShownFlagsManager::Clear() {
    m_names.clear();
}

void CCGShownFlagsManager::Add(const std::string& name) {
    m_names.insert(name);
}

bool CCGShownFlagsManager::Contains(const std::string& name) const {
    return m_names.count(name) != 0;
}

CConfigDataManager::CConfigDataManager() {
    Register("Config", 0);
}

void CConfigDataManager::Save(SaveDataLoader3::save_ostream& out) {
    QZLib::WriteLE(out, static_cast<std::uint32_t>(m_values.size()));
    for (const auto& [index, value] : m_values) {
        QZLib::WriteLE(out, index);
        QZLib::WriteLE(out, value);
    }
    const CAppCommonInfo* common = CQZSingleton<CAppCommonInfo>::GetInstance();
    // The screen mode follows the pairs, so Load must read it last. Any mode other than exactly 1,
    // or no app data at all, is written as 0.
    QZLib::WriteLE(out, std::int32_t{common != nullptr && common->IsFullScreen() == 1 ? 1 : 0});
}

void CConfigDataManager::Load(SaveDataLoader3::save_istream& in, std::int32_t) {
    const auto count = QZLib::ReadLE<std::uint32_t>(in);
    const std::uint32_t left = in.GetRemaining();
    // The 4 bytes are the screen mode, 8 is one pair. Testing left < 4 first keeps the unsigned
    // subtraction from wrapping, and dividing the bytes avoids a count × 8 that could overflow.
    // With 20 bytes left, (20 - 4) / 8 allows 2 pairs.
    if (left < 4 || count > (left - 4) / 8) {
        throw SaveDataLoader3::read_error("Config: " + std::to_string(count) +
                                          " pairs and the screen mode in " + std::to_string(left) +
                                          " bytes");
    }
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs(count);
    for (auto& [index, value] : pairs) {
        index = QZLib::ReadLE<std::int32_t>(in);
        value = QZLib::ReadLE<std::int32_t>(in);
    }
    // Read before the first value is stored, because this is the last read that can throw.
    const auto screenMode = QZLib::ReadLE<std::int32_t>(in);
    for (const auto& [index, value] : pairs) {
        // Overwrites or inserts; an index the file does not hold keeps its present value.
        m_values[index] = value;
    }
    if (CAppCommonInfo* common = CQZSingleton<CAppCommonInfo>::GetInstance()) {
        common->SetScreenMode(screenMode == 1 ? 1 : 0);
    }
}

void CConfigDataManager::InitConfigValue(std::int32_t index, std::int32_t value) {
    // emplace leaves an existing entry alone, so a default given after the file was loaded does
    // not undo the player's choice.
    m_values.emplace(index, value);
}

void CConfigDataManager::SetConfigValue(std::int32_t index, std::int32_t value) {
    auto it = m_values.find(index);
    if (it != m_values.end()) {
        it->second = value;
    }
}

// Gives a pointer so that callers can tell an absent index from a stored 0. It points into the
// map's own node, which later insertions do not move.
const std::int32_t* CConfigDataManager::FindValue(std::int32_t index) {
    auto it = m_values.find(index);
    if (it != m_values.end()) {
        return &it->second;
    }
    if (m_loggedValues.First(index)) {
        WriteStateLog(kUnknownIndex, index);
    }
    return nullptr;
}

std::int32_t CConfigDataManager::GetConfigValue(std::int32_t index) {
    const std::int32_t* value = FindValue(index);
    return value != nullptr ? *value : 0;
}

float CConfigDataManager::GetMaxVolume(std::uint32_t index) {
    // The table is filled in order by AddMaxVolume, so an index is the position at which its
    // maximum was added.
    if (index < m_maxVolumes.size()) {
        return m_maxVolumes[index];
    }
    if (m_loggedMaxVolumes.First(index)) {
        WriteStateLog("CConfigDataManager::GetMaxVolume: entry %u beyond the %zu entries\n", index,
                      m_maxVolumes.size());
    }
    return 0.0f;
}

float CConfigDataManager::GetVolume(std::int32_t valueIndex, std::uint32_t maxIndex,
                                    std::uint32_t numerator, std::uint32_t denominator) {
    const std::int32_t* value = FindValue(valueIndex);
    // The value is looked up first, so an absent index is logged even when the denominator is 0.
    if (value == nullptr || denominator == 0) {
        return 0.0f;
    }
    const float maximum = GetMaxVolume(maxIndex);
    // Catches both a stored maximum of 0 and the 0 that GetMaxVolume gives beyond the table,
    // before the division below.
    if (maximum == 0.0f) {
        return 0.0f;
    }
    auto x = static_cast<float>(*value);
    if (denominator != 1) {
        // Worked in float, so nothing is lost to integer division: value 50 with 1 / 2 gives 25,
        // and over a maximum of 100 the result is 0.25. The result is not clamped; a value above
        // its maximum gives more than 1.
        x = x * static_cast<float>(numerator) / static_cast<float>(denominator);
    }
    return x / maximum;
}

bool CConfigDataManager::IsConfigOn(std::int32_t index) {
    const std::int32_t* value = FindValue(index);
    return value != nullptr && *value > 0;
}

bool CConfigDataManager::IsConfigOnWhen(std::int32_t index, std::int32_t condition) {
    const std::int32_t* when = FindValue(condition);
    // The condition is tested first; when it is absent or 0, index is not looked up and so not
    // logged either.
    return when != nullptr && *when != 0 && IsConfigOn(index);
}

bool CConfigDataManager::IsStopVoice() {
    const std::int32_t* value = FindValue(CFG_STOP_VOICE);
    // Exactly 1 counts here, unlike IsConfigOn, where any positive value does.
    return value != nullptr && *value == 1;
}

// The index is 64 bits wide so that both a signed config value and an unsigned script index fit
// unchanged: -1 stays negative and is refused, rather than turning into a large position. The
// getters on one table share one logged set, so an index reported by one of them is not reported
// again by the other.
std::uint32_t CConfigDataManager::TableEntry(const std::vector<std::uint32_t>& table,
                                             std::int64_t index, CLoggedIndices& logged,
                                             const char* what) {
    if (index >= 0 && static_cast<std::uint64_t>(index) < table.size()) {
        return table[static_cast<std::size_t>(index)];
    }
    if (logged.First(index)) {
        WriteStateLog("CConfigDataManager::%s: entry %lld beyond the %zu entries\n", what,
                      static_cast<long long>(index), table.size());
    }
    return 0;
}

std::uint32_t CConfigDataManager::SelectedEntry(const std::vector<std::uint32_t>& table,
                                                std::int32_t selector, CLoggedIndices& logged,
                                                const char* what) {
    const std::int32_t* value = FindValue(selector);
    // Two steps: the config value under selector is itself the position in the table. With a value
    // of 2 and a table of 10, 5, 1 the result is 1. An absent selector is logged by FindValue, a
    // value outside the table by TableEntry.
    return value != nullptr ? TableEntry(table, *value, logged, what) : 0;
}

std::uint32_t CConfigDataManager::GetIntervalRenderingText(std::uint32_t index) {
    return TableEntry(m_intervals, index, m_loggedIntervals, "GetIntervalRenderingText");
}

std::uint32_t CConfigDataManager::GetCharDrawInterval() {
    return SelectedEntry(m_intervals, CFG_CHAR_DRAW_INTERVAL, m_loggedIntervals,
                         "GetCharDrawInterval");
}

std::uint32_t CConfigDataManager::GetWaitFrameAutoSkipMode(std::uint32_t index) {
    return TableEntry(m_waits, index, m_loggedWaits, "GetWaitFrameAutoSkipMode");
}

std::uint32_t CConfigDataManager::GetAutoModeWait() {
    return SelectedEntry(m_waits, CFG_AUTOMODE_WAIT_FRAME, m_loggedWaits, "GetAutoModeWait");
}

bool SaveConfigFile() {
    CConfigDataManager* config = CQZSingleton<CConfigDataManager>::PeekInstance();
    // Before a load, memory may lack what the file holds, and writing then would replace the
    // player's stored settings and read flags.
    if (config == nullptr || !config->HasFileLoadRun()) {
        WriteStateLog("The settings were not loaded in this run; [%s] is left as it is\n",
                      kConfigFileName);
        return false;
    }
    SaveDataLoader3::SaveData data;
    try {
        // All records are gathered in memory first, so one that throws ends the save before the
        // file is touched.
        SaveRegisteredConfigObjects(data);
    } catch (const std::exception& e) {
        WriteStateLog("Failed to save the settings to [%s]: %s\n", kConfigFileName, e.what());
        return false;
    }
    // The replacing write logs its own failure and keeps the old file.
    return WriteSaveDataFile(kConfigFileName, data);
}

bool LoadConfigFile() {
    CConfigDataManager* config = CQZSingleton<CConfigDataManager>::GetInstance();
    if (config == nullptr) {
        return false;
    }
    // Set before the file is looked for: on a first run there is none, and SaveConfigFile must
    // still be allowed to create it.
    config->SetFileLoadRun();
    // A missing file gives false without a log line here, and the values already set stay in
    // force.
    if (!CheckPathExists(kConfigFileName, false)) {
        return false;
    }
    try {
        SaveDataLoader3::SaveData data;
        ReadSaveDataFile(kConfigFileName, data);
        LoadRegisteredConfigObjects(data);
    } catch (const std::exception& e) {
        WriteStateLog("Failed to load the settings: %s\n", e.what());
        return false;
    }
    return true;
}
