#pragma once
// The voices' engine events: each voice keeps seven lists of plain functions, one per event,
// and the object it hands the engine forwards every event to them.

#include "platform/xaudio2/XAudio2.h"

#include <algorithm>
#include <vector>

namespace QZXAudio2 {

// Functions called in the order they were added. A list changes only on the main thread, and
// only while the engine holds no buffer that could raise its event.
template <class... Args>
class HookList {
public:
    using Hook = void (*)(Args...);

    void Add(Hook hook) { m_hooks.push_back(hook); }
    // The first entry of hook, if any.
    void Remove(Hook hook) {
        auto found = std::find(m_hooks.begin(), m_hooks.end(), hook);
        if (found != m_hooks.end()) {
            m_hooks.erase(found);
        }
    }
    void Call(Args... args) const {
        for (Hook hook : m_hooks) {
            hook(args...);
        }
    }
    std::size_t Size() const { return m_hooks.size(); }

private:
    std::vector<Hook> m_hooks;
};

class IVoiceCallback {
public:
    virtual ~IVoiceCallback() = default;
    virtual void OnStreamEnd() = 0;
    virtual void OnVoiceProcessingPassEnd() = 0;
    virtual void OnVoiceProcessingPassStart() = 0;
    virtual void OnBufferEnd(void* context) = 0;
    virtual void OnBufferStart(void* context) = 0;
    virtual void OnLoopEnd(void* context) = 0;
    virtual void OnVoiceError(void* context, HRESULT error) = 0;
};

class BaseVoiceCallback : public IVoiceCallback {
public:
    void OnStreamEnd() override { streamEnd.Call(); }
    void OnVoiceProcessingPassEnd() override { passEnd.Call(); }
    // The engine's byte count is not passed on.
    void OnVoiceProcessingPassStart() override { passStart.Call(); }
    void OnBufferEnd(void* context) override { bufferEnd.Call(context); }
    void OnBufferStart(void* context) override { bufferStart.Call(context); }
    void OnLoopEnd(void* context) override { loopEnd.Call(context); }
    void OnVoiceError(void* context, HRESULT error) override { voiceError.Call(context, error); }

    HookList<> streamEnd;
    HookList<> passEnd;
    HookList<> passStart;
    HookList<void*> bufferEnd;
    HookList<void*> bufferStart;
    HookList<void*> loopEnd;
    HookList<void*, HRESULT> voiceError;
};

// What the engine is given as the voice's callback: every event goes to the owner.
template <class T>
class XAudio2VoiceCallback : public IXAudio2VoiceCallback {
public:
    explicit XAudio2VoiceCallback(T* owner = nullptr) : m_owner(owner) {}
    XAudio2VoiceCallback(const XAudio2VoiceCallback&) = delete;
    XAudio2VoiceCallback& operator=(const XAudio2VoiceCallback&) = delete;

    void OnVoiceProcessingPassStart(UINT32) override { m_owner->OnVoiceProcessingPassStart(); }
    void OnVoiceProcessingPassEnd() override { m_owner->OnVoiceProcessingPassEnd(); }
    void OnStreamEnd() override { m_owner->OnStreamEnd(); }
    void OnBufferStart(void* context) override { m_owner->OnBufferStart(context); }
    void OnBufferEnd(void* context) override { m_owner->OnBufferEnd(context); }
    void OnLoopEnd(void* context) override { m_owner->OnLoopEnd(context); }
    void OnVoiceError(void* context, HRESULT error) override {
        m_owner->OnVoiceError(context, error);
    }

    virtual ~XAudio2VoiceCallback() = default;
    virtual void SetOwner(T* owner) { m_owner = owner; }

private:
    T* m_owner;
};

} // namespace QZXAudio2
