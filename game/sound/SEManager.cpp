#include "game/sound/SEManager.h"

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
    ++m_pending;
    m_volumeIndex = volumeIndex;
    m_maxVolumeIndex = maxVolumeIndex;
}

void CSEInfo::Stop() {
    if (QZXAudio2::SourceVoice* voice = GetVoice()) {
        voice->Stop();
    }
}

void CSEInfo::Update() {
    if (m_pending <= 0) {
        return;
    }
    // volume: only while the setting of m_volumeIndex is above 0; the voice's SetVolume with
    //         CConfigDataManager::GetVolume(m_volumeIndex, m_maxVolumeIndex, 1, 1)
    if (QZXAudio2::SourceVoice* voice = GetVoice()) {
        voice->Play(1);
    }
}

CSEManager::~CSEManager() {
    Free();
}

void CSEManager::Free() {
    m_channels.clear();
}

void CSEManager::Alloc(std::uint32_t n) {
    Free();
    m_channels.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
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
