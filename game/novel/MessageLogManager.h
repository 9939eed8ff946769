#pragma once
// The last 128 lines shown, newest first, with speaker, character key and voice, and the rows
// of the log dialog that show a window of them. Saved with every game as ("Log", 0).

#include "engine/core/QZLoopVector.h"
#include "engine/file/BinaryStream.h"
#include "game/state/SavedObject.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class ITextBufferManagerPort;

class CMessageLogManager : public ISavedObject<_tagSaveData> {
public:
    static constexpr int32_t kCapacity = 128;

    struct LogInfo {
        void Set(std::string_view name_, std::string_view key_, std::string_view text_,
                 std::string_view voice_) {
            name.assign(name_);
            key.assign(key_);
            text.assign(text_);
            voice.assign(voice_);
        }

        std::string name;
        std::string key;
        // Wrapped, as displayed.
        std::string text;
        // Empty when the line has none.
        std::string voice;
    };
    using Ring = CQZLoopVector<LogInfo, kCapacity>;

    CMessageLogManager() { Register("Log", 0); }

    // The "Log" record: the count, then each entry oldest first as four NUL-terminated
    // strings.
    void Write(QZLib::binary_ostream<256>& out);
    // All or nothing: a malformed or short record throws QZLib::read_error and leaves the log
    // as it was. A count above 128 keeps the newest 128.
    void Read(QZLib::binary_istream& in, int version);
    void Save(SaveDataLoader3::save_ostream& out) override { Write(out); }
    void Load(SaveDataLoader3::save_istream& in, int32_t version) override { Read(in, version); }

    // Entries by logical index, 0 the newest; outside the count "" and false.
    int32_t GetCount() const { return m_ring.GetSize(); }
    const std::string& GetName(int32_t i) const { return Valid(i) ? m_ring.At(i).name : Empty(); }
    const std::string& GetText(int32_t i) const { return Valid(i) ? m_ring.At(i).text : Empty(); }
    const std::string& GetVoice(int32_t i) const { return Valid(i) ? m_ring.At(i).voice : Empty(); }
    bool HasVoice(int32_t i) const { return Valid(i) && !m_ring.At(i).voice.empty(); }

    void ClearRows() { m_rows.clear(); }
    void AddRow(int32_t textBuffer, int32_t nameBuffer) {
        m_rows.emplace_back(textBuffer, nameBuffer);
    }
    size_t GetRowCount() const { return m_rows.size(); }
    void ResetScroll() {
        m_offset = 0;
        Refresh();
    }
    // 0 moved (and refreshed), 1 stopped at the oldest end, -1 stopped at the newest end.
    int32_t ScrollBy(int32_t delta);
    // Each row shows its entry from the offset on, whole and in white; rows past the entries
    // are emptied.
    void Refresh();
    // Rows count from the offset; a row outside the entries has no voice.
    bool HasRowVoice(int32_t row) const;
    // Empty, meaning no voice, unless HasRowVoice.
    const std::string& GetRowVoice(int32_t row) const;
    const std::string& GetRowKey(int32_t row) const;
    // Empties both buffers of every row.
    void ClearRowBuffers();

    // The log's own clear: offset and entries. Instruction 81 and the load sequence also
    // empty the row buffers; the novel scene's exit does not.
    void ClearEntries() {
        m_offset = 0;
        m_ring.Clear();
    }
    int32_t GetOffset() const { return m_offset; }
    // The novel system pushes each line shown and fills the entry it gets.
    Ring& GetRing() { return m_ring; }
    const Ring& GetRing() const { return m_ring; }

    void SetTextBufferManagerPort(ITextBufferManagerPort* port) { m_pBuffers = port; }
    ITextBufferManagerPort* GetTextBufferManagerPort() const { return m_pBuffers; }

private:
    static const std::string& Empty() {
        static const std::string empty;
        return empty;
    }
    bool Valid(int32_t i) const { return i >= 0 && i < m_ring.GetSize(); }
    // The logical index of a row, or -1 outside the entries.
    int32_t RowEntry(int32_t row) const;
    void ShowText(int32_t buffer, const std::string& text);
    void EmptyBuffer(int32_t buffer, bool reveal);

    Ring m_ring;
    int32_t m_offset = 0;
    // (text buffer, name buffer), first row first.
    std::vector<std::pair<int32_t, int32_t>> m_rows;
    ITextBufferManagerPort* m_pBuffers = nullptr;
};
