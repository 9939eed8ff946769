/*
 * Collects requests for one-shot sounds per channel and plays them together. Play and PlayBuffer
 * only raise a channel's request count; Update later starts the sound. Update does not reset the
 * count, so a frame has to run as ClearPending, requests, Update, or the same sound would start
 * again at each Update. The manager owns the channels, and each channel holds a handle to a voice
 * kept by the global voice manager.
 */
#include "game/sound/SEManager.h"

#include "game/sound/SoundSettings.h"
#include "game/state/StateLog.h"

#include <string>

CSEInfo::~CSEInfo() {
    QZXAudio2::g_SourceVoiceManager.Remove(&m_handle);
}

QZXAudio2::SourceVoice* CSEInfo::GetVoice() const {
    return QZXAudio2::g_SourceVoiceManager.Get(m_handle);
}

void CSEInfo::Clear() {
    QZXAudio2::g_SourceVoiceManager.Remove(&m_handle);
    m_fileName.clear();
    m_pending = 0;
}

bool CSEInfo::LoadFile(const std::string& name) {
    if (!QZXAudio2::ReplaceVoiceFromFile(&m_handle, name.c_str())) {
        return false;
    }
    m_fileName = name;
    return true;
}

void CSEInfo::ClearPending() {
    m_pending = 0;
}

void CSEInfo::Queue(std::uint32_t volumeIndex, std::uint32_t maxVolumeIndex) {
    // Three requests raise the count to 3 but still give one play, with the third request's
    // indices.
    ++m_pending;
    m_volumeIndex = volumeIndex;
    m_maxVolumeIndex = maxVolumeIndex;
}

void CSEInfo::Stop() {
    // Silences the voice but leaves the request count alone, so a request already queued still
    // plays at the next Update.
    if (QZXAudio2::SourceVoice* voice = GetVoice()) {
        voice->Stop();
    }
}

void CSEInfo::Update() {
    if (m_pending <= 0) {
        return;
    }
    const auto volumeIndex = static_cast<std::int32_t>(m_volumeIndex);
    if (!IsSoundSettingOn(volumeIndex)) {
        return;
    }
    if (QZXAudio2::SourceVoice* voice = GetVoice()) {
        // The factor 1 of 1 is full volume, leaving the level to the two indices.
        voice->SetVolume(GetSoundVolume(volumeIndex, m_maxVolumeIndex, 1, 1));
        voice->Play(1);
    }
}

// The request count is not part of the record, so a loaded channel starts with nothing queued.
void CSEInfo::Save(SaveDataLoader3::save_ostream& out) {
    QZLib::WriteCString(out, m_fileName);
    QZLib::WriteLE(out, m_volumeIndex);
    QZLib::WriteLE(out, m_maxVolumeIndex);
}

CSEInfo::Record CSEInfo::ReadRecord(SaveDataLoader3::save_istream& in) {
    Record r;
    QZLib::ReadCString(r.fileName, in);
    r.volumeIndex = QZLib::ReadLE<std::uint32_t>(in);
    r.maxVolumeIndex = QZLib::ReadLE<std::uint32_t>(in);
    return r;
}

void CSEInfo::Restore(const Record& record) {
    m_volumeIndex = record.volumeIndex;
    m_maxVolumeIndex = record.maxVolumeIndex;
    // An empty name leaves the channel's present voice and name in place, which is why Load clears
    // first and the manager restores into newly made channels.
    if (!record.fileName.empty()) {
        LoadFile(record.fileName);
    }
}

void CSEInfo::Load(SaveDataLoader3::save_istream& in, std::int32_t) {
    // Read before Clear, so a record that throws leaves the channel as it was.
    const Record record = ReadRecord(in);
    Clear();
    Restore(record);
}

CSEManager::CSEManager() {
    Register("SE", 0);
}

CSEManager::~CSEManager() {
    // Inside a destructor this virtual call runs this class's own Free, even when the object is of
    // a derived class.
    Free();
}

void CSEManager::Save(SaveDataLoader3::save_ostream& out) {
    QZLib::WriteLE(out, GetChannelCount());
    for (auto& channel : m_channels) {
        channel->Save(out);
    }
}

void CSEManager::Load(SaveDataLoader3::save_istream& in, std::int32_t) {
    const auto count = QZLib::ReadLE<std::uint32_t>(in);
    // Dividing the bytes left avoids a product that could wrap: 477218589 * 9 is 5 in 32 bits and
    // would pass. With 27 bytes left, at most 3 channels are accepted. The test also keeps reserve
    // from asking for a huge block.
    if (count > in.GetRemaining() / kMinChannelRecord || count > kMaxChannels) {
        throw SaveDataLoader3::read_error(
            "SE: " + std::to_string(count) + " channels do not fit the " +
            std::to_string(in.GetRemaining()) + " bytes left, or are more than " +
            std::to_string(kMaxChannels));
    }
    std::vector<CSEInfo::Record> records;
    records.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        records.push_back(CSEInfo::ReadRecord(in));
    }
    // Alloc refuses a count above kMaxChannels and keeps the old channels, so the check above must
    // come first for the indexing below to stay in range.
    Alloc(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        m_channels[i]->Restore(records[i]);
    }
}

void CSEManager::Free() {
    m_channels.clear();
}

void CSEManager::Alloc(std::uint32_t n) {
    // Tested before Free, so a refused count does not cost the channels already there.
    if (n > kMaxChannels) {
        WriteStateLog("CSEManager::Alloc: %u channels refused (at most %u)\n", n, kMaxChannels);
        return;
    }
    // Pointers obtained from GetChannel dangle after this.
    Free();
    m_channels.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        // Held by pointer because a channel can be neither copied nor moved, which a vector of the
        // objects themselves would need in order to grow.
        m_channels.push_back(std::make_unique<CSEInfo>());
    }
}

CSEInfo* CSEManager::GetChannel(std::uint32_t channel) const {
    return channel < m_channels.size() ? m_channels[channel].get() : nullptr;
}

void CSEManager::ClearPending() {
    for (auto& channel : m_channels) {
        channel->ClearPending();
    }
}

void CSEManager::Play(std::uint32_t channel, const std::string& name, std::uint32_t volumeIndex,
                      std::uint32_t maxVolumeIndex) {
    if (CSEInfo* info = GetChannel(channel)) {
        info->LoadFile(name);
        info->Queue(volumeIndex, maxVolumeIndex);
    }
}

// Together with PlayBuffer this splits Play in two: the file is loaded ahead of time, and later
// requests reuse the voice without loading it again.
void CSEManager::LoadBuffer(std::uint32_t channel, const std::string& name) {
    if (CSEInfo* info = GetChannel(channel)) {
        info->LoadFile(name);
    }
}

void CSEManager::PlayBuffer(std::uint32_t channel, std::uint32_t volumeIndex,
                            std::uint32_t maxVolumeIndex) {
    if (CSEInfo* info = GetChannel(channel)) {
        info->Queue(volumeIndex, maxVolumeIndex);
    }
}

void CSEManager::Stop(std::uint32_t channel) {
    if (CSEInfo* info = GetChannel(channel)) {
        info->Stop();
    }
}

void CSEManager::Update() {
    for (auto& channel : m_channels) {
        channel->Update();
    }
}

void CSEManager::StopAll() {
    for (auto& channel : m_channels) {
        channel->Stop();
    }
}
