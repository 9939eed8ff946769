/*
 * Saves and loads the log of shown lines and puts a scrolled window of it into the log dialog's
 * text buffers. Scrolling moves one offset, and RowEntry turns a row plus that offset into a log
 * entry. Drawing and the row voice lookups both go through RowEntry, so a row's text and voice
 * stay matched. Without a text buffer port, drawing does nothing.
 */
#include "game/novel/MessageLogManager.h"

#include "game/novel/NovelPorts.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t kWhite = 255;

void WriteText(QZLib::binary_ostream<256>& out, const std::string& text) {
    // Up to the first NUL, as it reads back.
    out.Write(text.c_str(), uint32_t(std::strlen(text.c_str())) + 1);
}

} // namespace

void CMessageLogManager::Write(QZLib::binary_ostream<256>& out) {
    QZLib::WriteLE(out, m_ring.GetSize());
    for (Ring::ReverseIterator it = m_ring.RBegin(); it != m_ring.REnd(); ++it) {
        WriteText(out, it->name);
        WriteText(out, it->key);
        WriteText(out, it->text);
        WriteText(out, it->voice);
    }
}

void CMessageLogManager::Read(QZLib::binary_istream& in, int /*version*/) {
    // A negative count passes the check below and loads as an empty log.
    const int32_t count = QZLib::ReadLE<int32_t>(in);
    // Each entry takes at least its four NULs.
    if (count > 0 && uint32_t(count) > in.GetRemaining() / 4) {
        throw QZLib::read_error("Log: " + std::to_string(count) + " entries cannot fit in " +
                                std::to_string(in.GetRemaining()) + " bytes");
    }
    // Only the newest entries stay: read into a ring of their own, oldest overwritten.
    const uint32_t total = count > 0 ? uint32_t(count) : 0;
    std::vector<LogInfo> kept(std::min<uint32_t>(total, kCapacity));
    for (uint32_t i = 0; i < total; ++i) {
        LogInfo& entry = kept[i % kCapacity];
        QZLib::ReadCString(entry.name, in);
        QZLib::ReadCString(entry.key, in);
        QZLib::ReadCString(entry.text, in);
        QZLib::ReadCString(entry.voice, in);
    }
    // The log is first touched here, after the last read that can throw.
    m_offset = 0;
    m_ring.Clear();
    // Oldest first, so the newest ends at logical index 0.
    const size_t oldest = total > kCapacity ? total % kCapacity : 0;
    for (size_t j = 0; j < kept.size(); ++j) {
        const LogInfo& entry = kept[(oldest + j) % kept.size()];
        m_ring.Push().Set(entry.name, entry.key, entry.text, entry.voice);
    }
}

int32_t CMessageLogManager::ScrollBy(int32_t delta) {
    // The furthest offset puts the oldest entry in the last row: 10 entries in 4 rows give 6.
    // Fewer entries than rows give 0.
    int64_t max = int64_t(m_ring.GetSize()) - int64_t(m_rows.size());
    if (max < 0) {
        max = 0;
    }
    // 64 bits keep an extreme delta from overflowing before it is held in range.
    int64_t next = int64_t(m_offset) + delta;
    int32_t result = 0;
    if (next > max) {
        next = max;
        result = 1;
    }
    if (next < 0) {
        next = 0;
        result = -1;
    }
    m_offset = int32_t(next);
    if (result == 0) {
        Refresh();
    }
    return result;
}

// Callers have already checked m_pBuffers; an index without a buffer is skipped.
void CMessageLogManager::ShowText(int32_t buffer, const std::string& text) {
    if (ITextBufferPort* port = m_pBuffers->GetBuffer(buffer)) {
        port->Begin();
        port->ClearTexture();
        port->SetText(text, kWhite, kWhite, kWhite);
        port->End();
        port->RevealAll();
    }
}

// Refresh passes false and leaves the reveal state alone; ClearRowBuffers passes true.
void CMessageLogManager::EmptyBuffer(int32_t buffer, bool reveal) {
    if (ITextBufferPort* port = m_pBuffers->GetBuffer(buffer)) {
        port->Begin();
        port->ClearTexture();
        port->End();
        if (reveal) {
            port->RevealAll();
        }
    }
}

void CMessageLogManager::Refresh() {
    if (m_pBuffers == nullptr) {
        return;
    }
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const auto& [textBuffer, nameBuffer] = m_rows[i];
        int32_t entry = RowEntry(int32_t(i));
        if (entry >= 0) {
            const LogInfo& info = m_ring.At(entry);
            ShowText(textBuffer, info.text);
            ShowText(nameBuffer, info.name);
        } else {
            EmptyBuffer(textBuffer, false);
            EmptyBuffer(nameBuffer, false);
        }
    }
}

int32_t CMessageLogManager::RowEntry(int32_t row) const {
    // With offset 6 and ten entries, row 3 is entry 9 and row 4 is outside.
    int64_t entry = int64_t(row) + m_offset;
    return entry >= 0 && entry < m_ring.GetSize() ? int32_t(entry) : -1;
}

bool CMessageLogManager::HasRowVoice(int32_t row) const {
    int32_t entry = RowEntry(row);
    return entry >= 0 && !m_ring.At(entry).voice.empty();
}

const std::string& CMessageLogManager::GetRowVoice(int32_t row) const {
    return HasRowVoice(row) ? m_ring.At(RowEntry(row)).voice : Empty();
}

// A line without a voice gives an empty key here, even if its entry has one.
const std::string& CMessageLogManager::GetRowKey(int32_t row) const {
    return HasRowVoice(row) ? m_ring.At(RowEntry(row)).key : Empty();
}

void CMessageLogManager::ClearRowBuffers() {
    if (m_pBuffers == nullptr) {
        return;
    }
    for (const auto& [textBuffer, nameBuffer] : m_rows) {
        EmptyBuffer(textBuffer, true);
        EmptyBuffer(nameBuffer, true);
    }
}
